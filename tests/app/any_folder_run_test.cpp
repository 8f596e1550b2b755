// The program plays a game kept in a folder of any name: one the game's code page cannot spell,
// or spells back as a neighbouring folder that is a link to the player's own. The game starts,
// copies its default data, test-plays a stage named on the command line, logs, saves and takes
// its lock and screenshot in its own folder; nothing reaches the neighbour.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/owned_child.h"
#include "support/patience.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class AnyFolderRun : public ::testing::Test {
 protected:
  // Runs the program on `game` with the lock in the game's folder; the exit status, -1 when it
  // did not end.
  int Run(const fs::path& game, const std::string& args) {
    const std::string dir = game.string();
    const std::string command = "TARNWICK4_LOCK_DIR='" + dir + "' exec '" + std::string(T4_PROGRAM) + "' " + args +
                                " '" + dir + "' 2> '" + (m_dir.Path() / "stderr.txt").string() +
                                "' > /dev/null < /dev/null";
    const int status = t4::test::RunShell(command, 120 * t4::test::Patience());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Stderr() const { return m_dir.ReadFile("stderr.txt"); }

  t4::test::TempDir m_dir;
};

TEST_F(AnyFolderRun, AGameInAFolderOfAnyNamePlaysAndKeepsToItsFolder) {
  struct Case {
    const char* what;
    std::string game;     // below the temporary folder
    std::string respelt;  // the neighbour the code page would make of it, a link to the player's
  };
  const Case cases[] = {
      {"accented letter", U8(u8"Café"), ""},
      {"wave dash", U8(u8"ゲーム〜体験版"), U8(u8"ゲーム～体験版")},
      {"home folder of another script", U8(u8"home/Müller/game"), ""},
      {"backslash in the name", "g\\p", "g/p"},
  };
  const fs::path player = m_dir.Path() / "player";
  fs::create_directories(player);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path game = m_dir.Path() / c.game;
    fs::create_directories(game.parent_path());
    fs::copy(T4_DEMO_DIR, game, fs::copy_options::recursive);
    if (!c.respelt.empty()) {
      fs::create_directories((m_dir.Path() / c.respelt).parent_path());
      fs::create_directory_symlink(player, m_dir.Path() / c.respelt);
    }
    // No data yet: the first start copies it from default/.
    fs::remove_all(game / "default");
    fs::rename(game / "data", game / "default");

    const fs::path shot = game / "shot.png";
    ASSERT_EQ(Run(game, "--headless --frames 120 --screenshot '" + shot.string() + "'"), 0) << Stderr();
    // Only the question whether to make the default data (answered by its default, yes).
    EXPECT_EQ(Stderr().find("tarnwick4:"), std::string::npos) << Stderr();
    const std::string log = t4::test::ReadFile(game / "Report_Game.txt");
    EXPECT_EQ(log.rfind("App : ver 902\r\n", 0), 0u) << log;
    EXPECT_TRUE(fs::is_regular_file(game / "data" / "System.dat"));
    EXPECT_TRUE(fs::is_regular_file(game / "user_data" / "Window.dat"));  // the settings of its close
    EXPECT_TRUE(fs::is_regular_file(shot));

    // A test play of a stage named by its full path, through the folder's own name.
    const fs::path stage = game / "data" / "stg4" / "demo3-1.stg4_001";
    ASSERT_TRUE(fs::exists(stage));
    fs::remove(shot);
    ASSERT_EQ(
        Run(game, "--headless --frames 120 --test-play '" + stage.string() + "' --screenshot '" + shot.string() + "'"),
        0)
        << Stderr();
    EXPECT_TRUE(fs::is_regular_file(shot));
    const std::string testLog = t4::test::ReadFile(game / "Report_Game.txt");
    EXPECT_EQ(testLog.find("demo3-1"), std::string::npos) << testLog;  // no failure names the stage

    EXPECT_TRUE(fs::is_empty(player));
    EXPECT_FALSE(fs::exists(m_dir.Path() / "Report_Game.txt"));
  }
}

}  // namespace
