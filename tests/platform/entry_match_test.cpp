#include "platform/entry_match.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "support/temp_dir.h"
#include "utf8_literal.h"

namespace t4::platform {
namespace {

namespace fs = std::filesystem;
using t4::test::Utf8;

// The folder held open for the lookups.
class Folder {
 public:
  explicit Folder(const fs::path& path) : m_fd(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~Folder() {
    if (m_fd >= 0) close(m_fd);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  int Fd() const { return m_fd; }

 private:
  int m_fd;
};

// Looks `game` up in the folder: the entry `stored` is found, or none when it is empty, with errno
// ENOENT.
void ExpectStoredEntry(const Folder& folder, const char* game, const std::string& stored) {
  SCOPED_TRACE(game);
  errno = 0;
  const std::optional<std::string> found = FindStoredEntry(folder.Fd(), game);
  if (stored.empty()) {
    EXPECT_EQ(found, std::nullopt);
    EXPECT_EQ(errno, ENOENT);
  } else {
    EXPECT_EQ(found, stored);
    EXPECT_TRUE(found && StoredNameMatches(*found, game));
  }
}

// Names as the disk may hold them: the game writes Shift-JIS (this file's plain literals); a copy
// made here stores UTF-8 (u8 literals), an unpacked archive the raw Shift-JIS bytes or NFD.
TEST(FindStoredEntry, FindsANameInEveryFormTheDiskMayHoldIt) {
  t4::test::TempDir dir;
  const std::string nfdStage = Utf8(u8"ステーシ\u3099１.stg4_001");  // ステージ１ decomposed
  const std::string nfdButtonUpper = Utf8(u8"ホ\u3099タン音.WAV");
  // 90 kana: 180 bytes in Shift-JIS, 270 in UTF-8, longer than a name may be here.
  std::string longName;
  for (int i = 0; i < 90; ++i) longName += "あ";
  for (const std::string& name : {
           std::string("ソード.wav"),  // raw Shift-JIS, 0x5C as the second byte of ソ
           nfdStage,
           nfdButtonUpper,               // ボタン音 decomposed
           std::string("ボタン音.Wav"),  // the same name raw, another case
           Utf8(u8"タイトル曲.mid"),
           std::string("曲.mid"),  // raw and UTF-8 side by side
           Utf8(u8"曲.mid"),
           std::string("\x83\x61.wav"),  // ャ raw: its second byte is an 'a'
           std::string("Jump.WAV"),
           longName,  // raw
       })
    dir.WriteFile(name, "x");
  Folder folder(dir.Path());
  ASSERT_GE(folder.Fd(), 0);

  struct Case {
    const char* game;
    std::string stored;  // empty: not found
  };
  const Case cases[] = {
      {"ソード.wav", "ソード.wav"},
      {"ソード.WAV", "ソード.wav"},
      {"ステージ１.stg4_001", nfdStage},
      {"ステージ１.STG4_001", nfdStage},
      {"タイトル曲.mid", Utf8(u8"タイトル曲.mid")},
      {"タイトル曲.MID", Utf8(u8"タイトル曲.mid")},
      // The UTF-8 spelling first among exact ones.
      {"曲.mid", Utf8(u8"曲.mid")},
      // Two matches but for case, in two forms: the smallest name in byte order (the raw one).
      {"ボタン音.wav", "ボタン音.Wav"},
      {"jump.wav", "Jump.WAV"},
      // Its UTF-8 spelling is too long to look up: the raw one is still found.
      {longName.c_str(), longName},
      // ア (83 41) is not ャ (83 61): a second byte is no letter to fold.
      {"ア.wav", ""},
      {"ステージ２.stg4_001", ""},
  };
  for (const Case& c : cases) ExpectStoredEntry(folder, c.game, c.stored);
}

// Unpacked by a decoder built on the JIS table (Python's shift_jis, iconv's SHIFT_JIS, convmv), eight
// characters get other code points than Windows' code page gives them; the game's name finds them
// in either, also decomposed or in another case.
TEST(FindStoredEntry, FindsNamesDecodedWithTheJisTable) {
  t4::test::TempDir dir;
  struct Case {
    const char* game;
    std::u8string stored;  // empty: not found
  };
  const Case cases[] = {
      {"決定～音.wav", u8"決定\u301C音.wav"},                      // 81 60
      {"ジャンプ－１.wav", u8"シ\u3099ャンフ\u309A\u2212１.wav"},  // 81 7C, decomposed
      {"カーソル∥.wav", u8"カーソル\u2016.WAV"},                   // 81 61, another case
      {"値￠.dat", u8"値\u00A2.dat"},                              // 81 91
      {"値￡.dat", u8"値\u00A3.dat"},                              // 81 92
      {"値￢.dat", u8"値\u00AC.dat"},                              // 81 CA
      {"区―切.dat", u8"区\u2014切.dat"},                           // 81 5C: a '\' as its second byte
      {"a~b.dat", u8"a\u203Eb.dat"},                               // iconv's overline for 7E
      // Both tables in one name, as a name copied by hand beside unpacked ones may be.
      {"混～－.dat", u8"混\uFF5E\u2212.dat"},
      // Where both spellings are stored, Windows' comes first.
      {"両～.dat", u8"両\uFF5E.dat"},
      {"a~c.dat", u8"a~c.dat"},
      // A JIS table character stands only for its own byte pair.
      {"決定－音.wav", u8""},
  };
  for (const Case& c : cases) {
    if (!c.stored.empty()) dir.WriteFile(Utf8(c.stored.c_str()), "x");
  }
  dir.WriteFile(Utf8(u8"両\u301C.dat"), "x");
  dir.WriteFile(Utf8(u8"a\u203Ec.dat"), "x");
  Folder folder(dir.Path());
  ASSERT_GE(folder.Fd(), 0);
  for (const Case& c : cases) ExpectStoredEntry(folder, c.game, c.stored.empty() ? "" : Utf8(c.stored.c_str()));
}

// Every load by a game name goes through the lookup, folder by folder; a failed open leaves errno
// saying why, for the load's line in the report log.
TEST(FindStoredEntry, GameNamesOpenThroughRawAndDecomposedFolders) {
  t4::test::TempDir dir;
  t4::test::ScopedCurrentDir cwd(dir.Path());
  dir.WriteFile(std::string("表示/") + Utf8(u8"ホ\u3099タン音.wav"), "button");  // 表 is 95 5C
  dir.WriteFile("data/ソ/Stage.dat", "stage");
  const std::string overlong = "data\\" + std::string(300, 'a') + ".wav";
  struct Case {
    const char* game;
    const char* contents;  // null: the open fails
    int error;
  };
  const Case cases[] = {
      {"表示\\ボタン音.wav", "button", 0},      // 表 is 95 5C: one component
      {"表示/ボタン音.WAV", "button", 0},       // case folded
      {"DATA\\ソ\\stage.dat", "stage", 0},      // ソ is 83 5C
      {"表示\\ボタン.wav", nullptr, ENOENT},    // no such file
      {"ない\\ボタン音.wav", nullptr, ENOENT},  // no such folder
      {"bad\x81", nullptr, EILSEQ},             // no Shift-JIS text
      {"", nullptr, ENOENT},                    // an empty sound or song name of the database
      {overlong.c_str(), nullptr, ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game);
    errno = 0;
    FILE* fp = OpenFile(c.game, "rb");
    if (!c.contents) {
      EXPECT_EQ(fp, nullptr);
      EXPECT_EQ(errno, c.error);
      continue;
    }
    ASSERT_NE(fp, nullptr);
    char buffer[16] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof(buffer) - 1, fp), std::strlen(c.contents));
    std::fclose(fp);
    EXPECT_STREQ(buffer, c.contents);
    EXPECT_TRUE(FileExists(c.game));
  }
}

}  // namespace
}  // namespace t4::platform
