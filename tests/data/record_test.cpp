#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/report_log.h"
#include "data/data_file.h"
#include "data/palette.h"
#include "data/record.h"
#include "data/stage.h"
#include "platform/files.h"
#include "data_test_util.h"
#include "support/file_size_limit.h"
#include "support/patience.h"
#include "support/scoped_value.h"
#include "support/temp_dir.h"

using t4::test::LeWriter;
using t4::test::LoadBody;
using t4::test::SaveBody;

namespace {

// A record with every member width, an array, a member dropped at 500, one added at 600 and an
// unregistered list.
class cTestRecord : public cRecord {
 public:
  cTestRecord() {
    UseLayout(DATA_VERSION);
    Clear();
  }
  void Register(int v) override {
    ClearMemberTables();
    AddMember1(&m_cByte, 1);
    AddMember2(&m_sShort, 1);
    AddMember4(m_nArray, 3);
    if (v < 500) AddMember4(&g_nDummyMember, 1);
    if (v >= 600) AddMember8(&m_dLate, 1);
    AddString(&m_strA);
    if (v >= 600) AddString(&m_strB);
  }

  int8_t m_cByte = 0;
  int16_t m_sShort = 0;
  int32_t m_nArray[3] = {0, 0, 0};
  double m_dLate = 0;
  std::string m_strA;
  std::string m_strB;
  cSafeVector<int32_t> m_List;
};

// A kind derived from another, with one more member at the end.
class cLongerRecord : public cTestRecord {
 public:
  cLongerRecord() { UseLayout(DATA_VERSION); }
  void Register(int v) override {
    cTestRecord::Register(v);
    AddMember4(&m_nExtra, 1);
  }
  int32_t m_nExtra = 0x01020304;
};

cTestRecord Filled() {
  cTestRecord r;
  r.m_cByte = -5;
  r.m_sShort = 0x1234;
  r.m_nArray[0] = 1;
  r.m_nArray[1] = -2;
  r.m_nArray[2] = 0x7FFFFFFF;
  r.m_dLate = 2.5;
  r.m_strA = "ab";
  r.m_strB = "";
  r.m_List = {7, 8};
  return r;
}

void ExpectSameMembers(const cTestRecord& a, const cTestRecord& b) {
  EXPECT_EQ(a.m_cByte, b.m_cByte);
  EXPECT_EQ(a.m_sShort, b.m_sShort);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.m_nArray[i], b.m_nArray[i]);
  EXPECT_EQ(a.m_dLate, b.m_dLate);
  EXPECT_EQ(a.m_strA, b.m_strA);
  EXPECT_EQ(a.m_strB, b.m_strB);
}

TEST(RecordBase, SavesTheDocumentedBytesAndReadsThemBackIdentically) {
  t4::test::TempDir dir;
  std::string path = (dir.Path() / "r.dat").string();
  cTestRecord original = Filled();
  ASSERT_EQ(original.SaveToFile(path.c_str()), 1);

  std::string expected = LeWriter()
                             .I32(902)
                             .I32(4)
                             .U8(0xFB)
                             .I16(0x1234)
                             .I32(1)
                             .I32(-2)
                             .I32(0x7FFFFFFF)
                             .F64(2.5)
                             .I32(2)
                             .Raw(std::string("\x03\x00\x00\x00"
                                              "ab\0",
                                              7))
                             .Raw(std::string("\x01\x00\x00\x00", 4))
                             .Bytes();
  EXPECT_EQ(dir.ReadFile("r.dat"), expected);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  cTestRecord loaded;
  ASSERT_EQ(loaded.LoadFromFile(path.c_str()), 1);
  ExpectSameMembers(loaded, original);
  ASSERT_EQ(loaded.SaveToFile(path.c_str()), 1);
  EXPECT_EQ(dir.ReadFile("r.dat"), expected);
}

TEST(RecordBase, StringsAreCutAtNulAndLoseCarriageReturns) {
  cTestRecord r;
  r.m_strA = std::string("x\0y", 3);
  std::string body = SaveBody(r);
  EXPECT_EQ(r.m_strA, "x");  // the text in memory is cut too

  // Long texts (code, messages) pass whole, with no fixed-size buffer on the way.
  cTestRecord longText;
  longText.m_strA.assign(70000, 'c');
  longText.m_strA.back() = 'z';
  cTestRecord longLoaded;
  ASSERT_EQ(LoadBody(longLoaded, 902, SaveBody(longText)), 1);
  EXPECT_EQ(longLoaded.m_strA, longText.m_strA);

  cTestRecord crlf;
  std::string stored =
      t4::test::LayoutBody({{1, 1, 0}, {2, 1, 0}, {4, 3, 0}, {8, 1, 0}}, 902, {}, {"a\r\nb", ""}).Bytes();
  ASSERT_EQ(LoadBody(crlf, 902, stored), 1);
  EXPECT_EQ(crlf.m_strA, "a\nb");

  {
    t4::test::ScopedValue<int32_t> keepCR(g_bStripCR, 0);
    ASSERT_EQ(LoadBody(crlf, 902, stored), 1);
  }
  EXPECT_EQ(crlf.m_strA, "a\r\nb");
}

TEST(RecordBase, OlderLayoutsLeaveLaterMembersAndConsumeDroppedOnes) {
  struct Case {
    int version;
    bool hasDummy;
  };
  for (Case c : {Case{499, true}, Case{500, false}}) {
    SCOPED_TRACE(c.version);
    LeWriter body;
    body.I32(c.hasDummy ? 4 : 3).U8(9).I16(-3).I32(4).I32(5).I32(6);
    if (c.hasDummy) body.I32(0x55555555);
    body.I32(1).Str("old");

    cTestRecord r = Filled();
    bool consumed = false;
    ASSERT_EQ(LoadBody(r, c.version, body.Bytes(), &consumed), 1);
    EXPECT_TRUE(consumed);
    EXPECT_EQ(r.m_cByte, 9);
    EXPECT_EQ(r.m_nArray[2], 6);
    EXPECT_EQ(r.m_dLate, 2.5);  // not in the file: kept
    EXPECT_EQ(r.m_strA, "old");
    // The tables describe the current layout again: the next save writes all of it.
    EXPECT_EQ(r.GetMemberCount(), 4);
  }
}

TEST(RecordBase, ClearCopyAndAssignment) {
  cTestRecord r = Filled();
  r.Clear();
  EXPECT_EQ(r.m_nArray[1], 0);
  EXPECT_EQ(r.m_nArray[2], 0);
  EXPECT_EQ(r.m_strA, "");
  EXPECT_EQ(r.m_List.size(), 2u);  // lists are not registered

  cTestRecord dst;
  dst.m_List = {1};
  dst.CopyMembersFrom(Filled());
  ExpectSameMembers(dst, Filled());
  EXPECT_EQ(dst.m_List.size(), 1u);

  cTestRecord src = Filled();
  cTestRecord assigned;
  assigned = src;
  assigned.m_nArray[0] = 99;
  assigned.m_strA = "changed";
  EXPECT_EQ(src.m_nArray[0], 1);
  cTestRecord expected = Filled();
  expected.m_nArray[0] = 99;
  expected.m_strA = "changed";
  EXPECT_EQ(SaveBody(assigned), SaveBody(expected));
}

TEST(RecordBase, RecordsOfAKindShareTablesThatNoneOfThemChanges) {
  // Each kind has its own tables, whichever kind asks first.
  cTestRecord plain;
  cLongerRecord longer;
  EXPECT_EQ(plain.GetMemberCount(), 4);
  EXPECT_EQ(longer.GetMemberCount(), 5);
  EXPECT_EQ(SaveBody(longer).substr(0, 4), std::string("\x05\x00\x00\x00", 4));

  // Tables built for an old version on one record stay that record's: its copies take them, the
  // other records and new ones keep the current layout, and its own next use brings it back.
  cTestRecord old = Filled();
  old.Register(499);
  EXPECT_EQ(old.GetMemberCount(), 4);
  EXPECT_EQ(old.GetStringCount(), 1);
  cTestRecord oldCopy = old;
  EXPECT_EQ(oldCopy.GetStringCount(), 1);
  EXPECT_EQ(plain.GetStringCount(), 2);
  EXPECT_EQ(cTestRecord().GetStringCount(), 2);
  cTestRecord filled = Filled();
  EXPECT_EQ(SaveBody(old), SaveBody(filled));
  EXPECT_EQ(old.GetStringCount(), 2);

  // A record loading an old file does not change the layout the others use meanwhile.
  LeWriter body;
  body.I32(4).U8(9).I16(-3).I32(4).I32(5).I32(6).I32(0x55555555).I32(1).Str("old");
  ASSERT_EQ(LoadBody(plain, 499, body.Bytes()), 1);
  cLongerRecord fresh;
  EXPECT_EQ(SaveBody(longer), SaveBody(fresh));
  EXPECT_EQ(cTestRecord().GetMemberBytes(), 1 + 2 + 12 + 8);
}

TEST(RecordBase, RecordsMadeOnSeveralThreadsAtOnceGetTheirKindsLayouts) {
  // Every thread makes records of both kinds, one of them loading old bodies meanwhile; each
  // record must come out with its own kind's current tables.
  LeWriter oldBody;
  oldBody.I32(4).U8(9).I16(-3).I32(4).I32(5).I32(6).I32(0x55555555).I32(1).Str("old");
  const std::string old = oldBody.Bytes();
  cTestRecord fresh;
  const std::string plainBytes = SaveBody(fresh);
  std::vector<int> wrong(6, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        cLongerRecord longer;
        cTestRecord plain;
        if (t == 0 && LoadBody(plain, 499, old) != 1) ++wrong[t];
        if (longer.GetMemberCount() != 5 || plain.GetMemberCount() != 4 || plain.GetStringCount() != 2) ++wrong[t];
        if (t != 0 && SaveBody(plain) != plainBytes) ++wrong[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int count : wrong) EXPECT_EQ(count, 0);
}

TEST(DataFile, NewerFilesAreRefusedBeforeTheBody) {
  t4::test::ScopedRestore<int32_t> tooNew(g_bFileTooNew), fileVersion(g_nFileVersion);
  t4::test::TempDir dir;
  for (uint32_t version : {903u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(version);
    // The body is garbage: it must never be looked at.
    auto path = dir.WriteFile("new.dat", LeWriter().I32(version).I32(-1).Bytes()).string();
    cTestRecord r = Filled();
    g_bFileTooNew = 0;
    EXPECT_EQ(r.LoadFromFile(path.c_str()), 0);
    EXPECT_EQ(g_bFileTooNew, 1);
    EXPECT_EQ(g_nFileVersion, static_cast<int32_t>(version));
    ExpectSameMembers(r, Filled());
  }
  cTestRecord r;
  auto good = dir.WriteFile("good.dat", LeWriter().I32(902).Raw(SaveBody(r)).Bytes()).string();
  EXPECT_EQ(r.LoadFromFile(good.c_str()), 1);
  EXPECT_EQ(g_bFileTooNew, 0);
}

// A save is judged while the game goes on (a write through a user_data link that was pointed
// elsewhere during play): the judge reads with its own file version and stage palette, and the game
// loading or playing on another thread reads with its own, whatever either opens meanwhile.
TEST(DataFile, AJudgedFileAndALoadOnAnotherThreadEachReadWithTheirOwnVersionAndPalette) {
  t4::test::TempDir dir;
  LeWriter oldBody;
  oldBody.I32(499).I32(4).U8(9).I16(-3).I32(4).I32(5).I32(6).I32(0x55555555).I32(1).Str("old");
  const std::string oldPath = dir.WriteFile("old.dat", oldBody.Bytes()).string();
  cTestRecord current = Filled();
  const std::string currentPath =
      dir.WriteFile("current.dat", LeWriter().I32(DATA_VERSION).Raw(SaveBody(current)).Bytes()).string();
  cPalette& installed = GetStagePalette();

  std::atomic<int> step{0};  // 1: the judge is reading; 2: the game has loaded
  const auto waitFor = [&step](int wanted, const char* what) {
    return t4::test::WaitFor(60, 1, [&] { return step.load() >= wanted; }) ? std::string() : std::string(what);
  };
  const auto advance = [&step](int to) { step = to; };
  bool judged = false;
  std::string judgeSaw;
  std::thread judge([&] {
    FILE* fp = std::fopen(oldPath.c_str(), "rb");
    if (!fp) {
      judgeSaw = "the old file could not be opened";
      advance(1);
      return;
    }
    judged = ReadsWholeDataFile(fp, 1 << 16, [&](FILE* stream) {
      // As a replay's stage does while it loads.
      cStage stage;
      const cStagePaletteScope scope(stage);
      advance(1);
      judgeSaw += waitFor(2, "the game's load did not end within 60 s");
      if (g_nFileVersion != 499) judgeSaw += " the judge's version became another thread's;";
      if (&GetStagePalette() != &stage.m_Palette) judgeSaw += " the judge's stage palette changed;";
      cTestRecord r;
      return r.Load(stream) != 0;
    });
    CloseDataFile(fp);
  });
  const std::string judging = waitFor(1, "the judge did not start reading within 60 s");
  EXPECT_EQ(judging, "");
  // The game's own reading meanwhile: the version of its own file and the installed palette.
  t4::test::ScopedRestore<int32_t> fileVersion(g_nFileVersion);
  EXPECT_EQ(&GetStagePalette(), &installed) << "the game reads the stage palette of the judge's replay";
  cTestRecord loaded;
  EXPECT_EQ(loaded.LoadFromFile(currentPath.c_str()), 1);
  ExpectSameMembers(loaded, Filled());
  advance(2);
  judge.join();
  EXPECT_TRUE(judged) << judgeSaw;
  EXPECT_EQ(judgeSaw, "");
  EXPECT_EQ(&GetStagePalette(), &installed);
}

// A judge only asks whether a file reads: what it finds wrong is nobody's to hear of, and no
// close is asked for (another program's file with a save's name, read at the start or at a save).
// The loads after it on the same thread are the game's own, and say what they find again.
TEST(DataFile, AJudgesReadIsQuietAndTheNextLoadIsNot) {
  t4::test::TempDir dir;
  const auto members = [] { return LeWriter().U8(1).I16(2).I32(3).I32(4).I32(5).F64(6); };
  const struct {
    const char* what;
    std::string body;
  } damaged[] = {
      {"a surplus member", LeWriter().I32(5).Append(members()).I32(7).I32(0).Bytes()},
      {"a surplus text", LeWriter().I32(4).Append(members()).I32(3).Str("a").Str("b").Str("c").Bytes()},
      {"a body that ends early", LeWriter().I32(4).U8(1).Bytes()},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(InitReportLog(t4::platform::SystemPath((dir.Path() / "Report_Game.txt").string())));
    const std::string path = dir.WriteFile("x.dat", LeWriter().I32(DATA_VERSION).Raw(c.body).Bytes()).string();
    FILE* fp = std::fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    EXPECT_FALSE(ReadsWholeDataFile(fp, 1 << 16, [](FILE* stream) { return cTestRecord().Load(stream) != 0; }));
    CloseDataFile(fp);
    EXPECT_EQ(dir.ReadFile("Report_Game.txt"), "") << "the judge's read was heard";
    cTestRecord loaded;
    EXPECT_EQ(loaded.LoadFromFile(path.c_str()), 0);
    EXPECT_NE(dir.ReadFile("Report_Game.txt").find("x.dat"), std::string::npos)
        << "the game's load after the judge's said nothing of its damaged file";
  }
}

TEST(DataFile, MissingOrHeaderlessFilesFailWithoutTouchingTheFlags) {
  t4::test::ScopedRestore<int32_t> tooNew(g_bFileTooNew), fileVersion(g_nFileVersion);
  t4::test::TempDir dir;
  auto shortPath = dir.WriteFile("short.dat", "\x86\x03").string();
  std::string missing = (dir.Path() / "none.dat").string();
  for (const std::string& path : {missing, shortPath}) {
    g_bFileTooNew = 1;
    g_nFileVersion = 123;
    cTestRecord r;
    EXPECT_EQ(r.LoadFromFile(path.c_str()), 0);
    EXPECT_EQ(g_bFileTooNew, 1);
    EXPECT_EQ(g_nFileVersion, 123);
  }
}

TEST(DataFile, DamagedBodiesFailCleanly) {
  auto members = [] { return LeWriter().U8(1).I16(2).I32(3).I32(4).I32(5).F64(6); };
  struct Case {
    const char* name;
    std::string body;
    int expected;
  };
  const Case cases[] = {
      {"ends inside a member", LeWriter().I32(4).U8(1).I16(2).Bytes(), 0},
      {"ends before the string count", LeWriter().I32(4).Append(members()).Bytes(), 0},
      {"negative member count", LeWriter().I32(-1).Bytes(), 0},
      {"huge member count", LeWriter().I32(INT_MAX).Append(members()).Bytes(), 0},
      {"surplus member", LeWriter().I32(5).Append(members()).I32(7).I32(0).Bytes(), 0},
      {"negative string count", LeWriter().I32(4).Append(members()).I32(-2).Bytes(), 0},
      {"huge string count", LeWriter().I32(4).Append(members()).I32(INT_MAX).Bytes(), 0},
      {"surplus string", LeWriter().I32(4).Append(members()).I32(3).Str("a").Str("b").Str("c").Bytes(), 0},
      {"negative length", LeWriter().I32(4).Append(members()).I32(1).I32(-5).Bytes(), 0},
      {"huge length", LeWriter().I32(4).Append(members()).I32(1).I32(INT_MAX).Raw("abc").Bytes(), 0},
      {"length one past the end", LeWriter().I32(4).Append(members()).I32(1).I32(4).Raw("ab").Bytes(), 0},
      {"length zero is an empty text", LeWriter().I32(4).Append(members()).I32(1).I32(0).Bytes(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cTestRecord r;
    r.m_strA = "before";
    EXPECT_EQ(LoadBody(r, 902, c.body), c.expected);
    EXPECT_EQ(r.GetMemberCount(), 4);  // usable, current layout
    if (c.expected) {
      EXPECT_EQ(r.m_strA, "");
    }
  }
}

TEST(DataFile, SaveReplacesTheFileOnlyWhenComplete) {
  t4::test::TempDir dir;
  auto path = dir.WriteFile("keep.dat", "old").string();
  // The temporary file cannot be made: the save fails and the old file stays.
  std::filesystem::create_directory(path + ".tmp");
  cTestRecord r = Filled();
  EXPECT_EQ(r.SaveToFile(path.c_str()), 0);
  EXPECT_EQ(dir.ReadFile("keep.dat"), "old");
  std::filesystem::remove(path + ".tmp");

  std::string inMissingFolder = (dir.Path() / "no" / "such.dat").string();
  EXPECT_EQ(r.SaveToFile(inMissingFolder.c_str()), 0);

  EXPECT_EQ(r.SaveToFile(path.c_str()), 1);
  EXPECT_EQ(dir.ReadFile("keep.dat").substr(0, 4), std::string("\x86\x03\x00\x00", 4));
}

TEST(DataFile, FailedWriteKeepsTheOldFileAndReportsFailure) {
  // The disk "fills up" 16 bytes into the new file: a long text fails in the write itself (larger
  // than the stream buffer), a short record only when the buffer is flushed at close.
  struct Case {
    const char* name;
    size_t textBytes;
  };
  const Case cases[] = {{"write", 1 << 16}, {"flush at close", 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t4::test::TempDir dir;
    const std::string old = "the old file, whole";
    auto path = dir.WriteFile("keep.dat", old).string();
    cTestRecord r = Filled();
    r.m_strA.assign(c.textBytes, 'x');
    {
      t4::test::ScopedFileSizeLimit full(16);
      ASSERT_TRUE(full.Active());
      EXPECT_EQ(r.SaveToFile(path.c_str()), 0);
    }
    EXPECT_EQ(dir.ReadFile("keep.dat"), old);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // With room again the same save goes through.
    EXPECT_EQ(r.SaveToFile(path.c_str()), 1);
    EXPECT_EQ(dir.ReadFile("keep.dat"), std::string("\x86\x03\x00\x00", 4) + SaveBody(r));
  }
}

}  // namespace
