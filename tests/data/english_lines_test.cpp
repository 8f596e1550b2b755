// The data files' own lines follow the game's English setting: why a file could not be read, a
// value replaced, a file not written. The words of the failed read itself stay as they are.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "core/report_log.h"
#include "data/data_file.h"
#include "data/record.h"
#include "support/le_writer.h"
#include "support/line_language.h"
#include "support/temp_dir.h"

using t4::test::LeWriter;

namespace {

// One setting with a default, and one text.
class cSettingRecord : public cRecord {
 public:
  cSettingRecord() {
    UseLayout(DATA_VERSION);
    Clear();
  }
  // Clears the member tables first, so calling Register again rebuilds the list instead of growing
  // it. The double's name and default 1.5 appear in the replaced-value line.
  void Register(int) override {
    ClearMemberTables();
    AddDouble(&m_dSpeed, 1.5, "m_dSpeed");
    AddString(&m_strName);
  }
  double m_dSpeed = 0;
  std::string m_strName;
};

class EnglishLines : public ::testing::Test {
 protected:
  // Reads x.dat (header, then `body`) into a setting record.
  void Read(const std::string& body) {
    dir.WriteFile("x.dat", LeWriter().I32(DATA_VERSION).Raw(body).Bytes());
    FILE* fp = OpenDataFileForRead("x.dat");
    // An open that fails on the header has already written its line, so there is nothing left to
    // read.
    if (!fp) return;
    cSettingRecord record;
    record.Load(fp);
    CloseDataFile(fp);
  }
  t4::test::TempDir dir;
  t4::test::ScopedCurrentDir here{dir.Path()};
};

TEST_F(EnglishLines, ReasonsReplacedValuesAndFailedWritesFollowTheLanguage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string english;
    std::string japanese;
    bool onStderr = false;
  };
  // Positions count from the file's start: 4 header bytes and a 4-byte count put the double at
  // byte 8. With only "abc" after the count, the file ends at 11. In the third case the text
  // length is the int32 at 20..24.
  const Case cases[] = {
      {"a member count past the end", [&] { Read(LeWriter().I32(1000).Bytes()); },
       "x.dat の読み込みに失敗しました！（a count is not valid, at byte 8）",
       "x.dat の読み込みに失敗しました！（件数が不正です、位置 8）"},
      {"a file that ends inside a member", [&] { Read(LeWriter().I32(1).Raw("abc").Bytes()); },
       "x.dat の読み込みに失敗しました！（the file ends early, at byte 11）",
       "x.dat の読み込みに失敗しました！（ファイルが途中で終わっています、位置 11）"},
      {"a text longer than the file", [&] { Read(LeWriter().I32(1).F64(2).I32(1).I32(1000).Bytes()); },
       "x.dat の読み込みに失敗しました！（a text's length is not valid, at byte 24）",
       "x.dat の読み込みに失敗しました！（文字列の長さが不正です、位置 24）"},
      {"a file without its header",
       [&] {
         dir.WriteFile("y.dat", "ab");
         EXPECT_EQ(OpenDataFileForRead("y.dat"), nullptr);
       },
       "y.dat の読み込みに失敗しました！（it has no header）",
       "y.dat の読み込みに失敗しました！（ヘッダーがありません）"},
      {"a header that cannot be read (a folder read as a stream)",
       [&] {
         std::filesystem::create_directory(dir.Path() / "z.dat");
         // A folder opened this way gives a valid descriptor whose reads fail, so
         // BeginDataFileRead cannot read a header and reports it as missing.
         const int fd = open((dir.Path() / "z.dat").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
         ASSERT_GE(fd, 0);
         FILE* fp = fdopen(fd, "rb");
         ASSERT_NE(fp, nullptr);
         EXPECT_EQ(BeginDataFileRead(fp, "z.dat"), nullptr);
         std::fclose(fp);
       },
       "z.dat の読み込みに失敗しました！（it has no header）",
       "z.dat の読み込みに失敗しました！（ヘッダーがありません）"},
      {"a setting that is no number", [&] { Read(LeWriter().I32(1).F64(nan).I32(0).Bytes()); },
       "x.dat: a value is not valid (m_dSpeed is not a finite number, at byte 8); the default 1.5 is used",
       "x.dat の数値が不正です！（m_dSpeed が有限の実数ではありません、位置 8）既定値 1.5 を使います"},
      {"a file whose folder is missing", [] { EXPECT_EQ(OpenDataFileForWrite("missing\\w.dat"), nullptr); },
       "missing\\w.dat could not be written (No such file or directory)",
       "missing\\w.dat の書き込みに失敗しました！（フォルダがありません）", true},
  };
  for (const Case& c : cases) {
    for (const bool english : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (english ? ", English" : ", Japanese"));
      // The log must start empty on each pass; otherwise the check below would find the Japanese
      // line left by the previous pass.
      ASSERT_TRUE(InitReportLog(t4::platform::SystemPath((dir.Path() / "Report_Game.txt").string())));
      const t4::test::ScopedLineLanguage language(english);
      testing::internal::CaptureStderr();
      c.act();
      const std::string err = testing::internal::GetCapturedStderr();
      const std::string log = dir.ReadFile("Report_Game.txt");
      const std::string& line = english ? c.english : c.japanese;
      EXPECT_NE(log.find(line + "\r\n"), std::string::npos) << log;
      // Neither language's line may appear alongside the other's.
      EXPECT_EQ(log.find(english ? c.japanese : c.english), std::string::npos) << log;
      // stderr is UTF-8; a line in English is the same there.
      if (c.onStderr && english) {
        // Only failed writes are also printed to stderr, with the program's prefix.
        EXPECT_NE(err.find("tarnwick4: " + line + "\n"), std::string::npos) << err;
      }
    }
  }
}

}  // namespace
