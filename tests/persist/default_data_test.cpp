#include "persist/default_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/report_log.h"
#include "persist/project_layout.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "support/line_language.h"
#include "support/temp_dir.h"

namespace t4::test {
namespace {

namespace fs = std::filesystem;

class DefaultDataTest : public ::testing::Test {
 protected:
  DefaultDataTest() : m_cwd(m_dir.Path()) {}
  void SetUp() override {
    ASSERT_TRUE(InitReportLog(t4::platform::SystemPath((m_logDir.Path() / "Report_Game.txt").string())));
  }
  std::string Log() const { return m_logDir.ReadFile("Report_Game.txt"); }

  void MakeDefaultFolder() {
    m_dir.WriteFile("default/System.dat", "sys");
    m_dir.WriteFile("default/database/Bgm.dat", "bgm");
    m_dir.WriteFile("default/stg4/Stage01.stg4", "stage");
  }
  // Everything below the project folder, as relative paths.
  std::string Tree() const {
    std::string tree;
    for (const auto& entry : fs::recursive_directory_iterator(m_dir.Path())) {
      tree += fs::relative(entry.path(), m_dir.Path()).generic_string() + "\n";
    }
    return tree;
  }

  TempDir m_logDir;
  TempDir m_dir;
  ScopedCurrentDir m_cwd;
  t4::platform::ScriptedMessageBoxBackend m_boxes;
  t4::platform::ScopedMessageBoxBackend m_installedBoxes{m_boxes};
};

TEST_F(DefaultDataTest, ExistingDataIsKeptWithoutAsking) {
  MakeDefaultFolder();
  m_dir.WriteFile("data/System.dat", "mine");
  EXPECT_EQ(CreateDefaultData(nullptr), 1);
  EXPECT_TRUE(m_boxes.Boxes().empty());
  EXPECT_EQ(m_dir.ReadFile("data/System.dat"), "mine");
}

TEST_F(DefaultDataTest, NoDataAndNoDefaultFails) {
  EXPECT_EQ(CreateDefaultData(nullptr), 0);
  EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(DefaultDataTest, DecliningLeavesTheTreeUntouched) {
  MakeDefaultFolder();
  std::string before = Tree();
  m_boxes.QueueAnswer(IDNO);
  EXPECT_EQ(CreateDefaultData(nullptr), 0);
  ASSERT_EQ(m_boxes.Boxes().size(), 1u);
  EXPECT_EQ(m_boxes.Boxes()[0].caption, "デフォルトデータ作成の確認");
  EXPECT_EQ(m_boxes.Boxes()[0].type, MB_YESNO);
  EXPECT_EQ(Tree(), before);
}

TEST_F(DefaultDataTest, CopiesTheDefaultFolderIntoData) {
  MakeDefaultFolder();
  // Left behind by a copy that was interrupted.
  m_dir.WriteFile("data.copying/partial.dat", "x");
  m_boxes.QueueAnswer(IDYES);
  EXPECT_EQ(CreateDefaultData(nullptr), 1);
  EXPECT_EQ(m_dir.ReadFile("data/System.dat"), "sys");
  EXPECT_EQ(m_dir.ReadFile("data/database/Bgm.dat"), "bgm");
  EXPECT_EQ(m_dir.ReadFile("data/stg4/Stage01.stg4"), "stage");
  EXPECT_FALSE(fs::exists(m_dir.Path() / "data.copying"));
  EXPECT_FALSE(fs::exists(m_dir.Path() / "data/partial.dat"));
}

TEST_F(DefaultDataTest, ALinkAtTheCopysTemporaryNameIsRemovedNotFollowed) {
  MakeDefaultFolder();
  // A folder of the player's, which a link left in the project leads to.
  TempDir player;
  player.WriteFile("keep/precious.txt", "precious");
  fs::create_directory_symlink(player.Path() / "keep", m_dir.Path() / "data.copying");
  m_boxes.QueueAnswer(IDYES);
  EXPECT_EQ(CreateDefaultData(nullptr), 1);
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(m_dir.Path() / "data")));
  EXPECT_EQ(m_dir.ReadFile("data/System.dat"), "sys");
  EXPECT_EQ(player.ReadFile("keep/precious.txt"), "precious");
  EXPECT_EQ(std::distance(fs::directory_iterator(player.Path() / "keep"), fs::directory_iterator()), 1);
}

// The copy goes through the project folder held open, not through the current folder's name: a
// program whose current folder is another one still copies the game's default data into its data.
TEST_F(DefaultDataTest, TheCopyIsMadeInTheHeldProjectFolderWhateverTheCurrentFolder) {
  MakeDefaultFolder();
  ASSERT_TRUE(t4::platform::HoldProjectFolder(t4::platform::SystemPath(m_dir.Path().string())));
  TempDir elsewhere;
  elsewhere.WriteFile("default/System.dat", "not the game's");
  {
    ScopedCurrentDir away(elsewhere.Path());
    m_boxes.QueueAnswer(IDYES);
    EXPECT_EQ(CreateDefaultData(nullptr), 1);
  }
  t4::platform::ReleaseProjectFolder();
  EXPECT_EQ(m_dir.ReadFile("data/System.dat"), "sys");
  EXPECT_EQ(m_dir.ReadFile("data/stg4/Stage01.stg4"), "stage");
  EXPECT_FALSE(fs::exists(elsewhere.Path() / "data"));
  EXPECT_FALSE(fs::exists(elsewhere.Path() / "data.copying"));
}

TEST_F(DefaultDataTest, FailedCopyLeavesNoDataFolder) {
  MakeDefaultFolder();
  // Something that cannot be copied as a file, late in the tree.
  ASSERT_EQ(mkfifo((m_dir.Path() / "default/stg4/pipe").c_str(), 0600), 0);
  m_boxes.QueueAnswer(IDYES);
  EXPECT_EQ(CreateDefaultData(nullptr), 0);
  EXPECT_FALSE(fs::exists(m_dir.Path() / "data"));
  EXPECT_FALSE(fs::exists(m_dir.Path() / "data.copying"));
}

TEST_F(DefaultDataTest, LinksThatLeadOutOfTheGameFolderAreNotCopied) {
  // A folder of the player's beside the game, and a folder inside the game that is not default\.
  TempDir player;
  player.WriteFile("keep/precious.txt", "precious");
  player.WriteFile("keep/deep/more.txt", "more");
  struct Case {
    const char* what;
    void (*plant)(const fs::path& game, const fs::path& player);
    bool copied;
    const char* logged;   // a part of the report log's line; empty: nothing logged
    const char* leftOut;  // what the copy does not hold
  };
  const Case cases[] = {
      {"default\\ is a link to a folder outside",
       [](const fs::path& g, const fs::path& p) {
         fs::remove_all(g / "default");
         fs::create_directory_symlink(p / "keep", g / "default");
       },
       false, "「default」フォルダがリンクのため", ""},
      // Whatever it leads to: a linked default\ is not the game's own.
      {"default\\ is a link to a folder of the game",
       [](const fs::path& g, const fs::path&) {
         fs::rename(g / "default", g / "template");
         fs::create_directory_symlink("template", g / "default");
       },
       false, "「default」フォルダがリンクのため", ""},
      // A link inside that leads out is left out, as a linked folder is; the rest is copied.
      {"a link to a file outside",
       [](const fs::path& g, const fs::path& p) {
         fs::create_symlink(p / "keep/precious.txt", g / "default/stg4/x.stg4");
       },
       true, "default/stg4/x.stg4 はゲームのフォルダの外へのリンクのため", "data/stg4/x.stg4"},
      {"a link to a folder outside",
       [](const fs::path& g, const fs::path& p) { fs::create_directory_symlink(p / "keep", g / "default/bmp"); }, true,
       "default/bmp はゲームのフォルダの外へのリンクのため", "data/bmp"},
      // The name is the system's: the Shift-JIS log shows '?' for what Shift-JIS cannot spell.
      {"a link outside named in a spelling Shift-JIS lacks",
       [](const fs::path& g, const fs::path& p) {
         fs::create_symlink(p / "keep/precious.txt", g / "default/stg4" / reinterpret_cast<const char*>(u8"x〜é.stg4"));
       },
       true, "default/stg4/x?\?.stg4 はゲームのフォルダの外へのリンクのため",
       reinterpret_cast<const char*>(u8"data/stg4/x〜é.stg4")},
      // Judged by where it leads, not by its text.
      {"a link that climbs out of the game",
       [](const fs::path& g, const fs::path& p) {
         fs::create_symlink(fs::relative(p / "keep/precious.txt", g / "default/database"),
                            g / "default/database/x.dat");
       },
       true, "default/database/x.dat はゲームのフォルダの外へのリンクのため", "data/database/x.dat"},
      {"a link to a file of the game",
       [](const fs::path& g, const fs::path&) {
         std::ofstream(g / "shared.dat") << "shared";
         fs::create_symlink("../../shared.dat", g / "default/database/x.dat");
       },
       true, "", ""},
      {"a link to a folder of the game",
       [](const fs::path& g, const fs::path&) { fs::create_directory_symlink("../database", g / "default/stg4/db"); },
       true, "", "data/stg4/db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"default", "template", "data", "shared.dat"}) fs::remove_all(m_dir.Path() / name);
    MakeDefaultFolder();
    c.plant(m_dir.Path(), player.Path());
    ASSERT_TRUE(InitReportLog(t4::platform::SystemPath((m_logDir.Path() / "Report_Game.txt").string())));
    m_boxes.QueueAnswer(IDYES);
    EXPECT_EQ(CreateDefaultData(nullptr), c.copied ? 1 : 0);
    EXPECT_EQ(fs::exists(m_dir.Path() / "data"), c.copied);
    EXPECT_FALSE(fs::exists(m_dir.Path() / "data.copying"));
    EXPECT_EQ(player.ReadFile("keep/precious.txt"), "precious");
    if (*c.logged) {
      EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    } else {
      EXPECT_EQ(Log(), "");
    }
    if (!c.copied) continue;
    EXPECT_EQ(m_dir.ReadFile("data/System.dat"), "sys");
    EXPECT_EQ(m_dir.ReadFile("data/stg4/Stage01.stg4"), "stage");
    EXPECT_EQ(m_dir.ReadFile("data/database/Bgm.dat"), "bgm");
    // A linked file of the game is copied as the file.
    if (fs::exists(m_dir.Path() / "shared.dat")) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(m_dir.Path() / "data/database/x.dat")));
      EXPECT_EQ(m_dir.ReadFile("data/database/x.dat"), "shared");
    }
    if (*c.leftOut) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(m_dir.Path() / c.leftOut)));
    }
  }
}

// With English=1 the lines of what is not copied are in English.
TEST_F(DefaultDataTest, TheLinesOfLinksNotCopiedAreInEnglishInEnglishMode) {
  TempDir player;
  player.WriteFile("keep/precious.txt", "precious");
  struct Case {
    const char* what;
    bool linkedDefault;  // else a link inside default\ leads out
    const char* logged;
  };
  const Case cases[] = {
      {"default\\ is a link", true, "The \"default\" folder is a link: the default data is not copied"},
      {"a link inside leads out", false, "default/stg4/x.stg4 is a link out of the game's folder and is not copied"},
  };
  const ScopedLineLanguage english(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"default", "data"}) fs::remove_all(m_dir.Path() / name);
    MakeDefaultFolder();
    if (c.linkedDefault) {
      fs::remove_all(m_dir.Path() / "default");
      fs::create_directory_symlink(player.Path() / "keep", m_dir.Path() / "default");
    } else {
      fs::create_symlink(player.Path() / "keep/precious.txt", m_dir.Path() / "default/stg4/x.stg4");
    }
    ASSERT_TRUE(InitReportLog(t4::platform::SystemPath((m_logDir.Path() / "Report_Game.txt").string())));
    m_boxes.QueueAnswer(IDYES);
    EXPECT_EQ(CreateDefaultData(nullptr), c.linkedDefault ? 0 : 1);
    EXPECT_NE(Log().find(std::string(c.logged) + "\r\n"), std::string::npos) << Log();
  }
}

TEST_F(DefaultDataTest, ProjectFoldersAreMadeAndExistingOnesKept) {
  m_dir.WriteFile("data/System.dat", "mine");
  EXPECT_EQ(CreateProjectFolders(), 0);
  for (int i = 0; i < PROJECT_FOLDER_COUNT; ++i) {
    EXPECT_TRUE(t4::platform::IsDirectory(g_ProjectFolders[i])) << g_ProjectFolders[i];
  }
  EXPECT_EQ(m_dir.ReadFile("data/System.dat"), "mine");
}

TEST_F(DefaultDataTest, ProjectFoldersRefusedBelowALinkedDataFolderAreLogged) {
  // The player's folder that a linked data\ leads to: nothing is made in it.
  TempDir player;
  player.WriteFile("data/database/Bgm.dat", "bgm");
  fs::create_directory_symlink(player.Path() / "data", m_dir.Path() / "data");
  EXPECT_EQ(CreateProjectFolders(), 4);
  for (const char* folder : {"data\\stg4", "data\\stg4\\old_ver", "data\\work", "data\\plt4"})
    EXPECT_NE(Log().find(std::string("「") + folder + "」フォルダを作成できませんでした"), std::string::npos)
        << folder << Log();
  EXPECT_EQ(Log().find("database"), std::string::npos) << Log();
  EXPECT_EQ(std::distance(fs::directory_iterator(player.Path() / "data"), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::is_directory(m_dir.Path() / "bmp" / "hbt"));
}

}  // namespace
}  // namespace t4::test
