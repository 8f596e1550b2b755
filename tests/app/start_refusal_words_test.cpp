// What the program says when it refuses to start: with English=1 in System.ini, the refusals of a
// lock that cannot be used and of a user_data link into another game's folder are English (in
// Japanese mode they stay as they were), and a report log that cannot be made is named with its
// folder and the reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/text_codec.h"
#include "program_runner.h"

using t4::test::ProgramRun;

namespace {

namespace fs = std::filesystem;

class StartRefusalWords : public ProgramRun {
 protected:
  // Sets System.ini's English switch (the demo's file otherwise as it came).
  void SetEnglish(bool english) {
    if (m_ini.empty()) m_ini = Read("System.ini");
    std::ofstream(project.Path() / "System.ini", std::ios::trunc) << (english ? "English=1\r\n" : "") << m_ini;
  }
  std::string m_ini;
};

TEST_F(StartRefusalWords, InEnglishModeTheLockAndTheLinkRefusalsAreEnglish) {
  const fs::path other = project.Path().parent_path() / (project.Path().filename().string() + "-other");
  struct Case {
    const char* what;
    std::string env;
    std::function<void()> plant;
    std::string english;   // the box's echo on stderr in English mode
    std::string japanese;  // and in Japanese mode (in the game's code page here, in UTF-8 there)
  };
  const Case cases[] = {
      {"a file where the lock folder should be",
       "env TARNWICK4_LOCK_DIR='" + project.Path().string() + "/in-the-way/x'",
       [&] { std::ofstream(project.Path() / "in-the-way") << "x"; },
       "Second copy: The file that keeps a second copy of the game from starting could not be created.",
       "二重起動: 二重起動の確認に使うファイルを作成できませんでした。"},
      {"a user_data link into another game's folder", "",
       [&] {
         fs::create_directories(other / "data");
         std::ofstream(other / "data" / "System.dat") << "theirs";
         fs::create_directories(other / "user_data");
         fs::remove_all(project.Path() / "user_data");
         fs::create_directory_symlink(other / "user_data", project.Path() / "user_data");
       },
       "Error: The \"user_data\" link leads into " + fs::weakly_canonical(other).string() + ", another game's folder.",
       "エラー: 「user_data」のリンク先 "},
  };
  for (const Case& c : cases) {
    c.plant();
    const std::string japanese = t4::platform::Cp932ToUtf8Lossy(c.japanese);
    for (const bool english : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (english ? ", English" : ", Japanese"));
      SetEnglish(english);
      EXPECT_EQ(Run("--headless --frames 5", c.env), 1) << Stderr();
      EXPECT_NE(Stderr().find(english ? c.english : japanese), std::string::npos) << Stderr();
      EXPECT_EQ(Stderr().find(english ? japanese : c.english), std::string::npos) << Stderr();
    }
    fs::remove_all(other);
  }
}

TEST_F(StartRefusalWords, AReportLogThatCannotBeMadeIsNamedWithItsFolderAndWhy) {
  // A folder at the log's name: no file can be made there, whoever runs the program.
  fs::remove(project.Path() / "Report_Game.txt");
  fs::create_directory(project.Path() / "Report_Game.txt");
  EXPECT_EQ(Run("--headless --frames 5"), 1);
  EXPECT_NE(Stderr().find("tarnwick4: cannot create the report log Report_Game.txt in the folder " +
                          fs::canonical(project.Path()).string() + " (" + std::strerror(EISDIR) + ")"),
            std::string::npos)
      << Stderr();
}

}  // namespace
