// What the program says when it refuses to start: with English=1 in System.ini, the refusals of a
// lock that cannot be used, of a user_data link into another game's or another program's folder
// or to a folder that does not exist, and of a user_data that is a file, are English (in Japanese
// mode they stay as they were), a report log that cannot be made is named with its folder and the
// reason, in a box too, and a user_data the player may not enter or write is refused with the
// system's reason in either language. The program's own lines about player settings it cannot use, files it cannot open
// and a soundfont it cannot load are English there too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/text_codec.h"
#include "program_runner.h"
#include "support/temp_dir.h"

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
  // The command that makes the program another user than root (root may enter and write any
  // folder); empty where the tests do not run as root, or where setpriv cannot do it here.
  static std::string PlayerOtherThanRoot() {
    const std::string asUser = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    if (geteuid() != 0 || std::system((asUser + "true > /dev/null 2>&1").c_str()) != 0) return "";
    return asUser;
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

// A game started from a file manager shows no stderr: a report log that cannot be made (a game
// unpacked by another user, a folder in the log's place) is said in a box too, in the language
// System.ini asks for, with the folder and what to do.
TEST_F(StartRefusalWords, AReportLogThatCannotBeMadeIsNamedWithItsFolderAndWhyInABox) {
  const std::string folder = fs::canonical(project.Path()).string();
  const bool root = geteuid() == 0;
  const std::string asUser = PlayerOtherThanRoot();
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string env;
    int error;
  };
  const Case cases[] = {
      // A folder at the log's name: no file can be made there, whoever runs the program.
      {"a folder at the log's name", [&] { fs::create_directory(project.Path() / "Report_Game.txt"); }, "", EISDIR},
      // The game's folder is root's, the player another user.
      {"a game folder of another user's", [] {}, asUser, EACCES},
  };
  for (const Case& c : cases) {
    if (c.error == EACCES && (!root || asUser.empty())) continue;
    fs::remove_all(project.Path() / "Report_Game.txt");
    c.plant();
    for (const bool english : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (english ? ", English" : ", Japanese"));
      SetEnglish(english);
      EXPECT_EQ(Run("--headless --frames 5", c.env), 1);
      const std::string said = Stderr();
      EXPECT_NE(said.find("tarnwick4: cannot create the report log Report_Game.txt in the folder " + folder + " (" +
                          std::strerror(c.error) + ")"),
                std::string::npos)
          << said;
      const std::string box =
          english ? "Error: The report log Report_Game.txt cannot be made in the game's folder " + folder + " ("
                  : t4::platform::Cp932ToUtf8Lossy("エラー: ゲームのフォルダ " + folder +
                                                   " に記録ファイル Report_Game.txt を作れません（");
      const std::string cure = english
                                   ? "Copy the game's folder into a folder of your own and start it from there."
                                   : t4::platform::Cp932ToUtf8Lossy(
                                         "ゲームのフォルダを自分のフォルダにコピーして、そこから起動してください。");
      EXPECT_NE(said.find(box), std::string::npos) << said;
      EXPECT_NE(said.find(cure), std::string::npos) << said;
    }
  }
}

}  // namespace

namespace {

// A user_data the player may not enter (its folder or one above it of mode 000, or another user's
// 0700) or may not write (an empty folder of mode 0555, a user_data folder of another user's) holds
// no saves: the start stops with the system's reason and the cure, the folder named whole, in
// either language, and nothing is made there. A user_data folder, which the player may move aside
// in the game's folder, is offered that cure too, which the player takes alone. Played as another
// user than root.
TEST_F(StartRefusalWords, AUserDataThePlayerMayNotEnterOrWriteStopsTheStartSayingWhy) {
  // Root plays as another user; an ordinary user plays as themself, where the folders of mode 000
  // and 0555 are theirs (another user's folders need root to be made).
  const bool root = geteuid() == 0;
  const std::string asUser = PlayerOtherThanRoot();
  if (root && asUser.empty()) GTEST_SKIP() << "the tests cannot play as another user than root here";
  t4::test::TempDir elsewhere;
  // What is there, as far as the user who runs the tests may look.
  const auto Listed = [&elsewhere] {
    std::string listed;
    for (const auto& entry :
         fs::recursive_directory_iterator(elsewhere.Path(), fs::directory_options::skip_permission_denied))
      listed += entry.path().string() + "\n";
    return listed;
  };
  const std::string there = fs::canonical(elsewhere.Path()).string();
  const std::string game = fs::canonical(project.Path()).string();
  // A link as an archive keeps it: relative, from the game's folder.
  const auto LinkTo = [&](const std::string& below) {
    fs::create_directory_symlink(fs::relative(elsewhere.Path(), project.Path()) / below, project.Path() / "user_data");
  };
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string english, japanese;  // the box's echo on stderr
    std::string englishCure, japaneseCure;
    bool anotherUsers = false;  // made only by root
    // The user_data folder that the player may move aside, which the box then also offers; the
    // cure is taken as the player would take it, and the game starts.
    bool aside = false;
  };
  const std::string asideEn =
      "Or move it aside (rename \"user_data\" to \"user_data.old\", say): the next start "
      "makes a new one.";
  const std::string asideJa =
      "または、「user_data」の名前を（たとえば「user_data.old」に）変えてください。次の起動で新しい「user_data」が"
      "作られます。";
  const std::string enterEn =
      "Change the owner or the mode of that folder and of the folders above it so that the user "
      "who plays the game may enter it";
  const std::string enterJa = "そのフォルダとその上のフォルダの持ち主か権限を直して";
  const std::string writeEn =
      "Change the owner or the mode of that folder so that the user who plays the game may "
      "write in it";
  const std::string writeJa = "そのフォルダの持ち主か権限を直して、ゲームを遊ぶユーザーが書き込めるように";
  // A link to secret/saves, where `folder` (one of the two) has the mode `mode`.
  const auto NotEntered = [&](const fs::path& folder, fs::perms mode) {
    fs::create_directories(elsewhere.Path() / "secret" / "saves");
    fs::permissions(folder, mode);
    LinkTo("secret/saves");
  };
  const std::string notEnteredEn = "Error: \"user_data\" is a link to " + there +
                                   "/secret/saves, which cannot be entered (entering it is not permitted).";
  const std::string notEnteredJa =
      "エラー: 「user_data」のリンク先 " + there + "/secret/saves に入れません（入る権限がありません）。";
  const Case cases[] = {
      {"a link to a folder of mode 000", [&] { NotEntered(elsewhere.Path() / "secret" / "saves", fs::perms::none); },
       notEnteredEn, notEnteredJa, enterEn, enterJa},
      {"a link through another user's folder of mode 0700",
       [&] { NotEntered(elsewhere.Path() / "secret", fs::perms::owner_all); }, notEnteredEn, notEnteredJa, enterEn,
       enterJa, true},
      {"a link to an empty folder of mode 0555",
       [&] {
         fs::create_directories(elsewhere.Path() / "saves");
         if (root) {
           ASSERT_EQ(chown((elsewhere.Path() / "saves").c_str(), 65534, 65534), 0);
         }
         fs::permissions(elsewhere.Path() / "saves", fs::perms::owner_read | fs::perms::owner_exec |
                                                         fs::perms::group_read | fs::perms::group_exec |
                                                         fs::perms::others_read | fs::perms::others_exec);
         LinkTo("saves");
       },
       "Error: \"user_data\" is a link to " + there + "/saves, where nothing can be written (" + std::strerror(EACCES) +
           ").",
       "エラー: 「user_data」のリンク先 " + there + "/saves に書き込めません（書き込みが許可されていません）。",
       writeEn, writeJa},
      {"a user_data folder of another user's",
       [&] {
         fs::create_directories(project.Path() / "user_data");
         ASSERT_EQ(chown((project.Path() / "user_data").c_str(), 0, 0), 0);
       },
       "Error: Nothing can be written in the \"user_data\" folder " + game + "/user_data (" + std::strerror(EACCES) +
           ").",
       "エラー: 「user_data」フォルダ " + game + "/user_data に書き込めません（書き込みが許可されていません）。",
       writeEn, writeJa, true, true},
      {"a user_data folder of mode 0555",
       [&] {
         fs::create_directories(project.Path() / "user_data");
         if (root) {
           ASSERT_EQ(chown((project.Path() / "user_data").c_str(), 65534, 65534), 0);
         }
         fs::permissions(project.Path() / "user_data", fs::perms::owner_read | fs::perms::owner_exec |
                                                           fs::perms::group_read | fs::perms::group_exec |
                                                           fs::perms::others_read | fs::perms::others_exec);
       },
       "Error: Nothing can be written in the \"user_data\" folder " + game + "/user_data (" + std::strerror(EACCES) +
           ").",
       "エラー: 「user_data」フォルダ " + game + "/user_data に書き込めません（書き込みが許可されていません）。",
       writeEn, writeJa, false, true},
  };
  for (const Case& c : cases) {
    if (c.anotherUsers && !root) continue;
    fs::remove_all(project.Path() / "user_data");
    if (root) {
      ASSERT_EQ(std::system(("chown -R 65534:65534 '" + project.Str() + "'").c_str()), 0);
    }
    c.plant();
    const std::string before = Listed();
    for (const bool english : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (english ? ", English" : ", Japanese"));
      SetEnglish(english);
      EXPECT_EQ(Run("--headless --frames 5", asUser), 1) << Stderr();
      const std::string said = Stderr();
      EXPECT_NE(said.find(english ? c.english : t4::platform::Cp932ToUtf8Lossy(c.japanese)), std::string::npos) << said;
      EXPECT_NE(said.find(english ? c.englishCure : t4::platform::Cp932ToUtf8Lossy(c.japaneseCure)), std::string::npos)
          << said;
      EXPECT_EQ(said.find(english ? "another game's folder" : t4::platform::Cp932ToUtf8Lossy("ほかのゲーム")),
                std::string::npos)
          << said;
      EXPECT_EQ(said.find(english ? asideEn : t4::platform::Cp932ToUtf8Lossy(asideJa)) != std::string::npos, c.aside)
          << said;
      EXPECT_EQ(Listed(), before);
    }
    if (c.aside) {
      const fs::path aside = project.Path() / "user_data.old";
      ASSERT_EQ(std::system(
                    (asUser + "mv '" + (project.Path() / "user_data").string() + "' '" + aside.string() + "'").c_str()),
                0);
      EXPECT_EQ(Run("--headless --frames 5", asUser), 0) << Stderr();
      EXPECT_TRUE(fs::is_directory(project.Path() / "user_data" / "story"));
      EXPECT_TRUE(fs::is_empty(aside));
      fs::remove_all(aside);
    }
    fs::remove_all(project.Path() / "user_data");
    // The folders a case took the rights of, each above the next: an ordinary user cannot look
    // into one of mode 000 before it is given back.
    for (const char* folder : {"secret", "secret/saves", "saves"}) {
      std::error_code ec;
      fs::permissions(elsewhere.Path() / folder, fs::perms::owner_all, ec);
    }
    fs::remove_all(elsewhere.Path() / "secret");
    fs::remove_all(elsewhere.Path() / "saves");
  }
}

}  // namespace
