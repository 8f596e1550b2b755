// What the program says when it refuses to start: with English=1 in System.ini, the refusals of a
// lock that cannot be used, of a user_data link into another game's or another program's folder
// or to a folder that does not exist, and of a user_data that is a file, are English (in Japanese
// mode they stay as they were), and a report log that cannot be made is named with its folder and
// the reason. The program's own lines about player settings it cannot use, files it cannot open
// and a soundfont it cannot load are English there too.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/text_codec.h"
#include "program_runner.h"

using t4::test::ProgramRun;

namespace {

namespace fs = std::filesystem;

class StartRefusalWords : public ProgramRun {
 protected:
  // Sets System.ini's English switch and the `extra` lines (the demo's file otherwise as it came).
  void SetEnglish(bool english, const std::string& extra = "") {
    if (m_ini.empty()) m_ini = Read("System.ini");
    std::ofstream(project.Path() / "System.ini", std::ios::trunc) << (english ? "English=1\r\n" : "") << extra << m_ini;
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
      {"a user_data link into another program's folder", "",
       [&] {
         fs::create_directories(other);
         std::ofstream(other / "settings.ini") << "theirs";
         fs::remove_all(project.Path() / "user_data");
         fs::create_directory_symlink(other, project.Path() / "user_data");
       },
       "Error: The \"user_data\" link leads to " + fs::weakly_canonical(other).string() +
           ", which holds settings.ini, not one of this game's saves.",
       "エラー: 「user_data」のリンク先 " + fs::weakly_canonical(other).string() +
           " には、このゲームのセーブではない settings.ini があります。"},
      {"a user_data link to a folder that does not exist", "",
       [&] {
         fs::remove_all(project.Path() / "user_data");
         fs::create_directory_symlink(fs::path("..") / other.filename() / "saves", project.Path() / "user_data");
       },
       "Error: \"user_data\" is a link to " + fs::weakly_canonical(other).string() +
           "/saves, a folder that does not exist.",
       "エラー: 「user_data」はフォルダ " + fs::weakly_canonical(other).string() +
           "/saves へのリンクですが、そのフォルダがありません。"},
      {"user_data a file", "",
       [&] {
         fs::remove_all(project.Path() / "user_data");
         std::ofstream(project.Path() / "user_data") << "../saves";
       },
       "Error: \"user_data\" is a file, not a folder.", "エラー: 「user_data」はフォルダではなく、ファイルです。"},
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

TEST_F(StartRefusalWords, InEnglishModeTheProgramsOwnLogLinesAreEnglish) {
  const fs::path userData = project.Path() / "user_data";
  const auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(userData / name, std::ios::binary) << bytes;
  };
  struct Line {
    std::string english;  // in the report log in English mode
    std::string japanese;
  };
  // A file that opens but holds no soundfont: the title's song cannot be played with it.
  const std::string notAFont = (project.Path() / "not-a-font.sf2").string();
  std::ofstream(notAFont) << "not a soundfont";
  // Two runs in each language: damages that go together, then the one that needs Option.dat too.
  struct Case {
    const char* what;
    std::string ini;      // lines for System.ini
    std::string options;  // more command-line options
    std::function<void()> damage;
    std::vector<Line> lines;
  };
  const Case cases[] = {
      {"Option.dat a folder, KeyConfig.dat cut, a free stage that is not there, a sound cut short, a folder at "
       "Window.dat's place",
       "FreeStage=gone.stg4_902\r\n",
       "",
       [&] {
         fs::create_directories(userData / "Option.dat");
         write("KeyConfig.dat", std::string(50, '\x08'));
         fs::resize_file(project.Path() / "wave" / "coin.wav",
                         fs::file_size(project.Path() / "wave" / "coin.wav") - 64);
         fs::create_directories(userData / "Window.dat" / "in-the-way");
       },
       {{"user_data\\Option.dat cannot be read; the default settings are used",
         "user_data\\Option.dat を読み込めないため、初期設定を使います"},
        {"user_data\\KeyConfig.dat cannot be read; the default settings are used",
         "user_data\\KeyConfig.dat を読み込めないため、初期設定を使います"},
        {"「gone.stg4_902」の読み込みに失敗しました！（not found: looked for as UTF-8 in NFC and NFD and as Shift-JIS, "
         "with Latin letters in either case）",
         "「gone.stg4_902」の読み込みに失敗しました！（見つかりません。UTF-8 の NFC・NFD と Shift-JIS "
         "の名前を、英字の大文字小文字を区別せずに探しました）"},
        {"Wav wave\\coin.wav Init the file is cut short", "Wav wave\\coin.wav Init ファイルが途中で切れている"},
        {"user_data\\Window.dat could not be written (Is a directory)",
         "user_data\\Window.dat の書き込みに失敗しました！（同じ名前のフォルダがあります）"}}},
      {"Option.dat random bytes, a soundfont that is none",
       "",
       " --soundfont '" + notAFont + "'",
       [&] { write("Option.dat", "\x93\x5c\xe1\x07\x2a\xf0\x11\x8d\x40\x66\xbe\x01\x7f\x33\xc8\x95"); },
       {{"user_data\\Option.dat is damaged or comes from a newer version of the program; the default settings are used",
         "user_data\\Option.dat "
         "は壊れているか、実行ファイル(.exe)より上位のバージョンのファイルのため、初期設定を使います"},
        {"Midi SoundFont " + notAFont + " cannot be loaded", "Midi SoundFont " + notAFont + " を読み込めません"}}},
  };
  for (const Case& c : cases) {
    fs::remove_all(userData);
    fs::create_directories(userData);
    c.damage();
    for (const bool english : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (english ? ", English" : ", Japanese"));
      SetEnglish(english, c.ini);
      fs::remove(project.Path() / "Report_Game.txt");
      ASSERT_EQ(Run("--headless --frames 5" + c.options), 0) << Stderr();
      const std::string log = Read("Report_Game.txt");
      for (const Line& line : c.lines) {
        EXPECT_NE(log.find("\r\n" + (english ? line.english : line.japanese) + "\r\n"), std::string::npos) << log;
        EXPECT_EQ(log.find(english ? line.japanese : line.english), std::string::npos) << log;
      }
    }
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
