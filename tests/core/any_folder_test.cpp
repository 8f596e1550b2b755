// A game in a folder of any name: the folder is held as the system names it, the report log and
// the files the game writes land in it, and nothing reaches a folder whose name the game's code
// page would give back in another spelling.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/path_helpers.h"
#include "core/report_log.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using t4::platform::SystemPath;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The project folder held for one test, let go at its end; the current folder is the temporary
// folder's root, never the game's.
class AnyFolder : public ::testing::Test {
 protected:
  AnyFolder() : m_cwd(m_dir.Path()) {}
  ~AnyFolder() override { t4::platform::ReleaseProjectFolder(); }
  void Hold(const fs::path& game) { ASSERT_TRUE(t4::platform::HoldProjectFolder(SystemPath(game.string()))); }
  // The player's folder, which a link in the game's surroundings leads to: it must stay empty.
  fs::path Player() const { return m_dir.Path() / "player"; }

  t4::test::TempDir m_dir;
  t4::test::ScopedCurrentDir m_cwd;
};

TEST_F(AnyFolder, EveryKindOfNameKeepsTheGamesFilesInItsOwnFolder) {
  struct Case {
    const char* what;
    std::string game;     // relative to the temporary folder
    std::string respelt;  // a folder the name would become through the code page: a link to the player's
  };
  const Case cases[] = {
      {"accented letter", U8(u8"Café"), ""},
      {"wave dash, whose code-page form reads back as the full-width tilde", U8(u8"ゲーム〜体験版"),
       U8(u8"ゲーム～体験版")},
      {"a home folder of another script", U8(u8"home/Müller/ゲーム"), ""},
      {"a backslash in the name, beside a folder whose entry is a link", "g\\p", "g/p"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_dir.Path() / "home");
    fs::remove_all(Player());
    fs::create_directories(Player());
    const fs::path game = m_dir.Path() / c.game;
    fs::create_directories(game / "user_data");
    if (!c.respelt.empty()) {
      fs::create_directories((m_dir.Path() / c.respelt).parent_path());
      fs::create_directory_symlink(Player(), m_dir.Path() / c.respelt);
    }
    Hold(game);

    ASSERT_EQ(InitReportLog(SystemPath("Report_Game.txt")), 1);
    EXPECT_EQ(WriteReportLog("App : ver %d", 902), 1);
    FILE* fp = t4::platform::OpenFile("user_data\\Option.dat", "wb");
    ASSERT_NE(fp, nullptr);
    std::fputs("options", fp);
    std::fclose(fp);
    EXPECT_TRUE(t4::platform::CreateDirectory("user_data\\rpl4"));
    EXPECT_TRUE(t4::platform::FileExists("USER_DATA\\option.dat"));

    EXPECT_EQ(t4::test::ReadFile(game / "Report_Game.txt"), "App : ver 902\r\n");
    EXPECT_EQ(t4::test::ReadFile(game / "user_data" / "Option.dat"), "options");
    EXPECT_TRUE(fs::is_directory(game / "user_data" / "rpl4"));
    EXPECT_TRUE(fs::is_empty(Player()));
    EXPECT_FALSE(fs::exists(m_dir.Path() / "Report_Game.txt"));

    // The game's own absolute form of the folder is never made up from a spelling that leads
    // elsewhere: it is refused, and a relative name stays as it is.
    ASSERT_EQ(chdir(game.c_str()), 0);
    char name[MAX_PATH] = "user_data\\x.rpl4_902";
    EXPECT_EQ(t4::platform::GetCurrentDirectory(), std::nullopt);
    EXPECT_EQ(MakeAbsolutePath(name), 0);
    EXPECT_STREQ(name, "user_data\\x.rpl4_902");
    ASSERT_EQ(chdir(m_dir.Path().c_str()), 0);
    t4::platform::ReleaseProjectFolder();
  }
}

TEST_F(AnyFolder, TheLogAndTheFilesFollowTheFolderWhenItIsRenamedDuringTheRun) {
  const fs::path game = m_dir.Path() / U8(u8"Café");
  fs::create_directories(game / "user_data");
  Hold(game);
  ASSERT_EQ(InitReportLog(SystemPath("Report_Game.txt")), 1);
  EXPECT_EQ(WriteReportLog("before"), 1);
  const fs::path renamed = m_dir.Path() / "renamed";
  fs::rename(game, renamed);
  // Something else now stands at the old name, with a log of its own.
  m_dir.WriteFile(U8(u8"Café/Report_Game.txt"), "not the game's\r\n");
  EXPECT_EQ(WriteReportLog("after"), 1);
  FILE* fp = t4::platform::OpenFile("user_data\\Option.dat", "wb");
  ASSERT_NE(fp, nullptr);
  std::fclose(fp);
  EXPECT_EQ(t4::test::ReadFile(renamed / "Report_Game.txt"), "before\r\nafter\r\n");
  EXPECT_TRUE(fs::exists(renamed / "user_data" / "Option.dat"));
  EXPECT_EQ(t4::test::ReadFile(game / "Report_Game.txt"), "not the game's\r\n");
  EXPECT_FALSE(fs::exists(game / "user_data"));
}

TEST_F(AnyFolder, ANameTheCodePageCannotSpellIsGivenAStandInThatOpensIt) {
  const fs::path game = m_dir.Path() / U8(u8"ゲーム〜体験版");
  m_dir.WriteFile(U8(u8"ゲーム〜体験版/data/stg4/Café〜.stg4_902"), "stage");
  m_dir.WriteFile(U8(u8"ゲーム〜体験版/data/stg4/タイトル.stg4_902"), "title");
  // A backslash in a name, beside the folder and file it would name in the game's spelling.
  m_dir.WriteFile(U8(u8"ゲーム〜体験版/data/stg4/a\\b.stg4_902"), "backslash");
  m_dir.WriteFile(U8(u8"ゲーム〜体験版/data/stg4/a/b.stg4_902"), "other");
  fs::create_directory_symlink(game, m_dir.Path() / "link");
  Hold(game);
  struct Case {
    std::string system;  // as the command line gives it
    std::string game;    // the game's name for it (Shift-JIS)
    std::string text;
  };
  const std::string standIn = "data\\stg4\\Caf??.stg4_902";
  const Case cases[] = {
      {U8(u8"data/stg4/Café〜.stg4_902"), standIn, "stage"},
      {(game / U8(u8"data/stg4/Café〜.stg4_902")).string(), standIn, "stage"},
      // Through a link that leads into the project, the name is still the project's own.
      {(m_dir.Path() / U8(u8"link/data/stg4/Café〜.stg4_902")).string(), standIn, "stage"},
      {U8(u8"data/stg4/タイトル.stg4_902"), "data\\stg4\\\x83\x5e\x83\x43\x83\x67\x83\x8b.stg4_902", "title"},
      {"data/stg4/a\\b.stg4_902", "data\\stg4\\a?b.stg4_902", "backslash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    const std::string name = t4::platform::GameNameOf(SystemPath(c.system));
    EXPECT_EQ(name, c.game);
    FILE* fp = t4::platform::OpenFile(name, "rb");
    ASSERT_NE(fp, nullptr);
    char buffer[16] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, fp), c.text.size());
    std::fclose(fp);
    EXPECT_EQ(std::string(buffer), c.text);
  }
  // A path outside the project keeps its place, absolute.
  EXPECT_EQ(t4::platform::GameNameOf(SystemPath("/tmp/x.png")), "\\tmp\\x.png");
}

// Two names may share one stand-in: it then opens neither, and a file written by it is a new one,
// never the other player's file of the two.
TEST_F(AnyFolder, AStandInThatSeveralNamesShareNamesNoneOfThem) {
  const fs::path game = m_dir.Path() / "game";
  const std::string acute = U8(u8"user_data/rpl4/Café.rpl4_902");
  const std::string grave = U8(u8"user_data/rpl4/Cafè.rpl4_902");
  m_dir.WriteFile("game/" + acute, "acute");
  m_dir.WriteFile("game/" + grave, "grave");
  Hold(game);
  const std::string standIn = "user_data\\rpl4\\Caf?.rpl4_902";
  EXPECT_EQ(t4::platform::GameNameOf(SystemPath(acute)), standIn);
  EXPECT_EQ(t4::platform::OpenFile(standIn, "rb"), nullptr);
  FILE* fp = t4::platform::OpenFile(standIn, "wb");
  ASSERT_NE(fp, nullptr);
  std::fputs("saved", fp);
  std::fclose(fp);
  EXPECT_EQ(t4::test::ReadFile(game / acute), "acute");
  EXPECT_EQ(t4::test::ReadFile(game / grave), "grave");
}

}  // namespace
