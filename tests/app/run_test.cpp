// The program run end to end without a screen: the demo project plays its frames and shuts down
// in order; a damaged project is refused with the loader's message and a failure status. And the
// report log of a run in a window names the screen it ran on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/midi/midi_synth.h"
#include "platform/text_codec.h"
#include "program_runner.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;

namespace {

class RunTest : public t4::test::ProgramRun {};

TEST_F(RunTest, HeadlessRunPlaysItsFramesAndEndsInOrder) {
  const fs::path shot = project.Path() / "shot.png";
  ASSERT_EQ(Run("--headless --frames 120 --screenshot '" + shot.string() + "'"), 0) << Stderr();
  const std::string log = Log();
  EXPECT_EQ(log.rfind("App : ver 902", 0), 0u) << log;
  EXPECT_NE(log.find("OS : "), std::string::npos);
  // Without a display there is no desktop to measure, but the font configuration names the
  // system font; the screen and the font end the machine lines.
  const std::vector<std::string> next = LogLinesAfter("HD Free : ", 2);
  ASSERT_EQ(next.size(), 2u) << log;
  int width = -1, height = -1, fontHeight = 0;
  unsigned charset = 0;
  char close = 0;
  EXPECT_EQ(std::sscanf(next[0].c_str(), "Display : (%d,%d%c", &width, &height, &close), 3) << next[0];
  EXPECT_EQ(close, ')') << next[0];
  // "System Font : <face> (0,-<height>) <charset>", with a face named.
  const size_t figures = next[1].rfind(" (0,-");
  ASSERT_NE(figures, std::string::npos) << next[1];
  EXPECT_GT(figures, std::string("System Font : ").size()) << next[1];
  EXPECT_EQ(next[1].rfind("System Font : ", 0), 0u) << next[1];
  EXPECT_EQ(std::sscanf(next[1].c_str() + figures, " (0,-%d) %u", &fontHeight, &charset), 2) << next[1];
  EXPECT_GT(fontHeight, 0) << next[1];
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_EQ(Stderr(), "");
}

// A relative --soundfont is the starting folder's, as any relative name on a command line is: the
// name stands in both folders, a usable soundfont in one and a damaged one in the other, and only
// a damaged one taken makes the first song report that it cannot load it. It is reached through
// the starting folder held open, also where no /proc is mounted (where the system lets the test
// hide it).
TEST_F(RunTest, ARelativeSoundfontIsTheStartingFolders) {
  const fs::path installed = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!fs::is_regular_file(installed)) GTEST_SKIP() << "no soundfont at " << installed;
  const std::string hideProc = "unshare -m sh -c 'mount -t tmpfs none /proc && exec \"$@\"' hide-proc ";
  // A sanitizer's run-time cannot start without /proc: such a build leaves that run out.
  const bool canHideProc = std::system(("unshare -m sh -c 'mount -t tmpfs none /proc && test ! -e /proc/self && exec "
                                        "\"$@\"' hide-proc '" +
                                        std::string(T4_PROGRAM) + "' --version > /dev/null 2>&1")
                                           .c_str()) == 0;
  t4::test::TempDir start;
  const struct {
    const char* good;  // the folder that holds the usable one
    bool loads;
    bool withoutProc;
  } cases[] = {{"start", true, false}, {"project", false, false}, {"start", true, true}, {"project", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("the usable soundfont in the ") + c.good + " folder" +
                 (c.withoutProc ? ", no /proc" : ""));
    // The cases with /proc come first and have run.
    if (c.withoutProc && !canHideProc) GTEST_SKIP() << "the program cannot run with /proc hidden here";
    const bool inStart = std::string(c.good) == "start";
    fs::copy_file(installed, (inStart ? start.Path() : project.Path()) / "font.sf2",
                  fs::copy_options::overwrite_existing);
    std::ofstream((inStart ? project.Path() : start.Path()) / "font.sf2", std::ios::trunc) << "not a soundfont";
    fs::remove(project.Path() / "Report_Game.txt");
    // The title's song starts within its first frames.
    ASSERT_EQ(Run("--headless --frames 60 --soundfont font.sf2",
                  (c.withoutProc ? hideProc : std::string()) + "env -C '" + start.Str() + "'"),
              0)
        << Stderr();
    EXPECT_EQ(Log().find("Midi SoundFont") == std::string::npos, c.loads) << Log();
  }
}

// A --soundfont that cannot be opened (not there, or a folder) is said on stderr and in the report
// log, in English with English=1, and the installed soundfont plays instead: the first song loads.
TEST_F(RunTest, ASoundfontThatCannotBeOpenedIsSaidAndTheInstalledOnePlays) {
  const std::string installed = fs::is_regular_file(t4::platform::SOUNDFONT_LARGE)   ? t4::platform::SOUNDFONT_LARGE
                                : fs::is_regular_file(t4::platform::SOUNDFONT_SMALL) ? t4::platform::SOUNDFONT_SMALL
                                                                                     : "";
  if (installed.empty()) GTEST_SKIP() << "no soundfont is installed";
  const std::string ini = Read("System.ini");
  const std::string missing = (project.Path() / "missing.sf2").string();
  const std::string folder = (project.Path() / "folder.sf2").string();
  fs::create_directory(folder);
  const struct {
    const std::string& font;
    bool english;
    std::string said;
  } cases[] = {
      // Each reason and each language once.
      {missing, false,
       "Midi SoundFont " + missing + " を開けません（見つかりません）。代わりに " + installed + " を使います"},
      {folder, true,
       "Midi SoundFont " + folder + " cannot be opened (not a plain file); " + installed + " plays instead"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    std::ofstream(project.Path() / "System.ini", std::ios::trunc) << (c.english ? "English=1\r\n" : "") << ini;
    fs::remove(project.Path() / "Report_Game.txt");
    // The title's song starts within its first frames.
    ASSERT_EQ(Run("--headless --frames 60 --soundfont '" + c.font + "'"), 0) << Stderr();
    EXPECT_NE(Log().find("\r\n" + c.said + "\r\n"), std::string::npos) << Log();
    EXPECT_NE(Stderr().find("tarnwick4: " + t4::platform::Cp932ToUtf8Lossy(c.said) + "\n"), std::string::npos)
        << Stderr();
    EXPECT_EQ(Log().find("を読み込めません"), std::string::npos) << "the installed soundfont did not load\n" << Log();
  }
}

// A user_data link is named in the report log. One into another game's folder (which an archive
// may bring) stops the start before anything is read or written there; one to a plain folder of
// the player's holds the saves.
TEST_F(RunTest, AUserDataLinkIntoAnotherGameStopsTheStartAndOneToAPlainFolderHoldsTheSaves) {
  t4::test::TempDir elsewhere;
  elsewhere.WriteFile("othergame/data/System.dat", "theirs");
  elsewhere.WriteFile("othergame/user_data/Window.dat", "their window");
  fs::create_directories(elsewhere.Path() / "saves");
  const struct {
    const char* target;
    int status;
  } cases[] = {{"othergame/user_data", 1}, {"saves", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    fs::remove_all(project.Path() / "user_data");
    fs::remove(project.Path() / "Report_Game.txt");
    fs::create_directory_symlink(elsewhere.Path() / c.target, project.Path() / "user_data");
    ASSERT_EQ(Run("--headless --frames 5"), c.status) << Stderr();
    EXPECT_NE(Log().find("user_data は " + (elsewhere.Path() / c.target).string() + " へのリンクです"),
              std::string::npos)
        << Log();
    EXPECT_EQ(Log().find("ほかのゲームのフォルダです") != std::string::npos, c.status != 0) << Log();
  }
  EXPECT_EQ(elsewhere.ReadFile("othergame/user_data/Window.dat"), "their window");
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.Path() / "othergame/user_data"), fs::directory_iterator()),
            1);
  EXPECT_TRUE(fs::is_regular_file(elsewhere.Path() / "saves/Window.dat"));
  EXPECT_TRUE(fs::is_directory(elsewhere.Path() / "saves/story"));
}

// A game unpacked from an archive may bring a user_data link into another program's folder: the
// start stops with the reason, and nothing at all is written there. A player who moved user_data,
// as the program left it, elsewhere and linked it plays on with the saves there.
TEST_F(RunTest, AUserDataLinkToAnotherProgramsFolderStopsTheStartAndWritesNothingThere) {
  t4::test::TempDir elsewhere;
  elsewhere.WriteFile("someapp/Window.dat", "another program's window, 32 by");
  elsewhere.WriteFile("someapp/settings.ini", "theirs");
  // The player's saves, as a first start left them, moved elsewhere.
  ASSERT_EQ(Run("--headless --frames 5"), 0) << Stderr();
  ASSERT_TRUE(fs::is_directory(project.Path() / "user_data" / "rpl4"));
  fs::rename(project.Path() / "user_data", elsewhere.Path() / "moved");
  const std::string someapp = fs::canonical(elsewhere.Path() / "someapp").string();
  const struct {
    const char* what;
    const char* folder;
    int status;
    std::string said;  // in the report log
  } cases[] = {
      {"another program's folder", "someapp", 1,
       // Its Window.dat, 32 bytes as this game's, holds no window placement: it is named first.
       "「user_data」のリンク先 " + someapp + " には、このゲームのセーブではない Window.dat があります。"},
      {"the player's saves moved elsewhere", "moved", 0, "user_data は "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(project.Path() / "user_data");
    fs::remove(project.Path() / "Report_Game.txt");
    // As an archive keeps it: relative, from the game's folder.
    fs::create_directory_symlink(fs::relative(elsewhere.Path() / c.folder, project.Path()),
                                 project.Path() / "user_data");
    const std::string before = t4::test::ListTree(elsewhere.Path() / "someapp");
    ASSERT_EQ(Run("--headless --frames 5"), c.status) << Stderr();
    EXPECT_NE(Log().find(c.said), std::string::npos) << Log();
    EXPECT_EQ(Log().find("起動を中止") != std::string::npos, c.status != 0) << Log();
    EXPECT_EQ(t4::test::ListTree(elsewhere.Path() / "someapp"), before);
  }
  EXPECT_TRUE(fs::is_regular_file(elsewhere.Path() / "moved" / "Window.dat"));
}

// A game unpacked from an archive may bring user_data as a link to the author's own save folder,
// which the player's machine does not have: kept as a link, or unpacked as a file that holds the
// link's text. Either way no save could be written: the start stops and says what user_data is and
// what to do, and nothing is made where the link points, not even the folders on its way.
TEST_F(RunTest, AUserDataThatCanHoldNoSavesStopsTheStartAndMakesNothingWhereItPoints) {
  t4::test::TempDir elsewhere;
  fs::create_directories(elsewhere.Path() / "author");
  // As an archive keeps it: relative, from the game's folder, two folders deep where none exists.
  const std::string link = fs::relative(elsewhere.Path() / "author", project.Path()).string() + "/config/saves";
  const std::string named = fs::canonical(elsewhere.Path() / "author").string() + "/config/saves";
  const struct {
    const char* what;
    bool asFile;
    std::string said;  // in the report log
  } cases[] = {
      {"a link to a folder that does not exist", false,
       "「user_data」はフォルダ " + named + " へのリンクですが、そのフォルダがありません。"},
      {"the link unpacked as a file", true, "「user_data」はフォルダではなく、ファイルです。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(project.Path() / "user_data");
    fs::remove(project.Path() / "Report_Game.txt");
    if (c.asFile)
      std::ofstream(project.Path() / "user_data", std::ios::binary) << link;
    else
      fs::create_directory_symlink(link, project.Path() / "user_data");
    const std::string before = t4::test::ListTree(elsewhere.Path());
    ASSERT_EQ(Run("--headless --frames 5"), 1) << Stderr();
    EXPECT_NE(Log().find(c.said), std::string::npos) << Log();
    EXPECT_NE(Log().find("起動を中止"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("作成できませんでした"), std::string::npos) << Log();
    EXPECT_EQ(t4::test::ListTree(elsewhere.Path()), before);
    EXPECT_EQ(fs::is_symlink(project.Path() / "user_data"), !c.asFile);
  }
  EXPECT_EQ(Read("user_data"), link);
}

// Played as an ordinary user (root plays as another user for the test): the window placement saved
// at the close keeps the file's mode, and a file the player may not write is kept as it is.
TEST_F(RunTest, AsAnOrdinaryUserTheCloseKeepsWindowDatsModeAndAReadOnlyOneIsKept) {
  const bool root = geteuid() == 0;
  const std::string asUser = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  if (root && std::system((asUser + "true > /dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "setpriv cannot play as another user here";
  const fs::path window = project.Path() / "user_data" / "Window.dat";
  for (const mode_t mode : {0600, 0444}) {
    SCOPED_TRACE(mode);
    fs::create_directories(window.parent_path());
    std::ofstream(window, std::ios::binary | std::ios::trunc) << "old placement";
    ASSERT_EQ(chmod(window.c_str(), mode), 0);
    if (root) {
      ASSERT_EQ(std::system(("chown -R 65534:65534 '" + project.Str() + "'").c_str()), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat(window.c_str(), &before), 0);
    ASSERT_EQ(Run("--headless --frames 5", asUser), 0) << Stderr();
    struct stat after {};
    ASSERT_EQ(stat(window.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    const bool kept = mode == 0444;
    EXPECT_EQ(Read("user_data/Window.dat") == "old placement", kept);
    if (kept) {
      EXPECT_EQ(after.st_ino, before.st_ino);
    }
    EXPECT_EQ(Log().find("user_data\\Window.dat の書き込みに失敗しました！") != std::string::npos, kept) << Log();
    ASSERT_EQ(chmod(window.c_str(), 0600), 0);
  }
}

TEST_F(RunTest, DamagedSystemDatFailsWithTheLoadersMessage) {
  std::ofstream(project.Path() / "data" / "System.dat", std::ios::binary | std::ios::trunc) << "\x86\x03\0\0garbage";
  EXPECT_EQ(Run("--headless --frames 10"), 1);
  EXPECT_NE(Log().find("System.dat の読み込みに失敗"), std::string::npos) << Log();
  EXPECT_NE(Stderr().find("System.dat"), std::string::npos) << Stderr();
}

TEST_F(RunTest, DamagedPlayerSettingsAreLoggedOnceAndTheDefaultsUsed) {
  const fs::path userData = project.Path() / "user_data";
  const auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(userData / name, std::ios::binary) << bytes;
  };
  // Option.dat's header and member count, then its first member.
  const std::string optionStart("\x86\x03\0\0\x04\0\0\0\x05\0\0\0", 12);
  const char* unreadable = "を読み込めないため、初期設定を使います";
  const char* refused = "は壊れているか、実行ファイル(.exe)より上位のバージョンのファイルのため、初期設定を使います";
  struct Case {
    const char* name;
    const char* damaged;  // the file's game path; null: none (the files are missing)
    const char* said;     // what its one line says after the path
    std::function<void()> damage;
  };
  const Case cases[] = {
      {"first start", nullptr, nullptr, [] {}},
      {"Option.dat a folder", "user_data\\Option.dat", unreadable,
       [&] { fs::create_directories(userData / "Option.dat"); }},
      {"KeyConfig.dat cut", "user_data\\KeyConfig.dat", unreadable,
       [&] { write("KeyConfig.dat", std::string(50, '\x08')); }},
      {"Option.dat random bytes", "user_data\\Option.dat", refused,
       [&] { write("Option.dat", "\x93\x5c\xe1\x07\x2a\xf0\x11\x8d\x40\x66\xbe\x01\x7f\x33\xc8\x95"); }},
      {"Option.dat of a newer version", "user_data\\Option.dat", refused,
       [&] { write("Option.dat", "\x87" + optionStart.substr(1)); }},
      {"Option.dat cut", "user_data\\Option.dat", "の読み込みに失敗しました！（",
       [&] { write("Option.dat", optionStart); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(userData / "Option.dat");
    fs::remove_all(userData / "KeyConfig.dat");
    fs::create_directories(userData);
    c.damage();
    ASSERT_EQ(Run("--headless --frames 5"), 0) << Stderr();
    const std::string log = Log();
    for (const char* file : {"user_data\\Option.dat", "user_data\\KeyConfig.dat"}) {
      size_t lines = 0;
      for (size_t at = log.find(file); at != std::string::npos; at = log.find(file, at + 1)) ++lines;
      const bool named = c.damaged && std::string(c.damaged) == file;
      EXPECT_EQ(lines, named ? 1u : 0u) << file << "\n" << log;
      if (named) {
        EXPECT_NE(log.find(std::string("\r\n") + file + " " + c.said), std::string::npos) << log;
      }
    }
  }
}

// In a sanitizer build the run keeps the leak check on, with the suppressions of the test
// command: the libraries a window loads must not end it with 1 (elsewhere the settings do nothing).
TEST_F(RunTest, AWindowRunReportsTheScreenOfItsServerAndEndsWithZeroUnderTheLeakCheck) {
  if (std::system("command -v Xvfb > /dev/null") != 0) GTEST_SKIP() << "Xvfb is not installed";
  t4::test::Xvfb x(1024, 768);
  ASSERT_FALSE(x.Display().empty()) << x.Status();
  ASSERT_EQ(Run("--window --frames 30", "env DISPLAY=" + x.Display() +
                                            " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1 "
                                            "LSAN_OPTIONS=suppressions='" T4_LSAN_SUPPRESSIONS "'"),
            0)
      << Stderr();
  EXPECT_NE(Log().find("\r\nDisplay : (1024,768)\r\nSystem Font : "), std::string::npos) << Log();
}

}  // namespace
