// Every file the program writes in a project folder, against the links a game folder can carry
// (an archive keeps them): a link or a second hard name in a written file's place never lets the
// write reach the player's file it leads to; the file is written anew in the project instead. A
// linked user_data folder is the player's own choice and is followed; any other linked folder
// inside the project is not written through.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/report_log.h"
#include "data/stage.h"
#include "persist/project_layout.h"
#include "persist/ranking.h"
#include "persist/replay.h"
#include "persist/save_data.h"
#include "persist/story_slots.h"
#include "persist/user_records.h"
#include "support/temp_dir.h"

namespace t4::test {
namespace {

namespace fs = std::filesystem;

const std::string PRECIOUS = "the player's own file, which must survive\n";

struct Written {
  const char* what;
  const char* place;  // below the project folder
  bool inPlayerFolder;
  bool savedThroughTemporary;
  std::function<bool(const fs::path& project)> write;
};

const std::vector<Written>& WrittenFiles() {
  static const std::vector<Written> files = {
      {"report log", "Report_Game.txt", false, false,
       [](const fs::path& project) {
         const std::string path = (project / "Report_Game.txt").string();
         return InitReportLog(t4::platform::SystemPath(path)) == 1 && WriteReportLog("a line") == 1;
       }},
      {"debug log", "RU_Dovo.txt", false, false,
       [](const fs::path&) {
         InitDebugLog(true, "RU_Dovo.txt");
         WriteDebugLog("a first line");
         WriteDebugLog("a second line");
         InitDebugLog(false, "");
         return true;
       }},
      {"window placement", "user_data/Window.dat", true, true,
       [](const fs::path&) { return g_WindowData.SaveToFile(g_Paths[PATH_WINDOW]) == 1; }},
      {"options", "user_data/Option.dat", true, true,
       [](const fs::path&) { return g_OptionData.SaveToFile(g_Paths[PATH_OPTION]) == 1; }},
      {"start-up choice", "user_data/Boot.dat", true, true,
       [](const fs::path&) { return g_BootData.SaveToFile(g_Paths[PATH_BOOT]) == 1; }},
      {"story save", "user_data/story/Story01.dat", true, true,
       [](const fs::path&) {
         g_StorySlots.assign(STORY_SLOT_COUNT, cSlotInfo());
         const bool ok = cSaveData().SaveSlot(0) == 1;
         g_StorySlots.assign(STORY_SLOT_COUNT, cSlotInfo());
         return ok;
       }},
      {"challenge record", "user_data/challenge/Challenge.dat", true, true,
       [](const fs::path&) { return cSaveData().SaveChallenge() == 1; }},
      {"ranking", "user_data/free/c01.rkg", true, true,
       [](const fs::path&) { return cRanking().SaveFile(GAME_MODE_FREE, "data\\stg4\\c01.", 0, 0, 0) == 1; }},
      // Replays are saved under the absolute name the save dialog gives.
      {"replay", "user_data/rpl4/c01__2024__03_09__07_05.rpl4_902", true, true,
       [](const fs::path& project) {
         cStage stage;
         stage.m_nWidth = 20;
         stage.m_nHeight = 15;
         stage.Normalize();
         cStage settings;
         settings.CopySettingsFrom(stage);
         const std::string path = (project / "user_data/rpl4/c01__2024__03_09__07_05.rpl4_902").string();
         cSaveData save;
         return cReplay().SaveReplayFile(path.c_str(), stage, settings, save) == 1;
       }},
  };
  return files;
}

// A project folder (the current folder, with the user_data tree) beside a folder of the player's.
class WrittenFileLinks : public ::testing::Test {
 protected:
  WrittenFileLinks() : m_cwd(MadeProject()) { m_precious = m_dir.WriteFile("player/precious.txt", PRECIOUS); }
  fs::path Project() const { return m_dir.Path() / "game"; }
  fs::path MadeProject() const {
    for (const char* folder : {"story", "challenge", "free", "rpl4"})
      fs::create_directories(Project() / "user_data" / folder);
    return Project();
  }

  TempDir m_dir;
  ScopedCurrentDir m_cwd;
  fs::path m_precious;
};

TEST_F(WrittenFileLinks, ALinkOrSecondNameInAWrittenFilesPlaceIsReplacedAndThePlayersFileKept) {
  struct Plant {
    const char* what;
    bool temporaryOnly;  // planted at the save's temporary name instead of the file's
    std::function<void(const fs::path& at, const fs::path& precious, const fs::path& missing)> plant;
  };
  const Plant plants[] = {
      {"symbolic link to a file", false,
       [](const fs::path& at, const fs::path& p, const fs::path&) { fs::create_symlink(p, at); }},
      {"symbolic link to nothing", false,
       [](const fs::path& at, const fs::path&, const fs::path& m) { fs::create_symlink(m, at); }},
      {"second hard name of a file", false,
       [](const fs::path& at, const fs::path& p, const fs::path&) { fs::create_hard_link(p, at); }},
      {"symbolic link at the temporary name", true,
       [](const fs::path& at, const fs::path& p, const fs::path&) { fs::create_symlink(p, at); }},
      {"second hard name at the temporary name", true,
       [](const fs::path& at, const fs::path& p, const fs::path&) { fs::create_hard_link(p, at); }},
  };
  for (const Written& file : WrittenFiles()) {
    for (const Plant& plant : plants) {
      if (plant.temporaryOnly && !file.savedThroughTemporary) continue;
      SCOPED_TRACE(std::string(file.what) + ", " + plant.what);
      const fs::path place = Project() / file.place;
      const fs::path planted = plant.temporaryOnly ? fs::path(place.string() + ".tmp") : place;
      const fs::path missing = m_dir.Path() / "player" / "missing.txt";
      plant.plant(planted, m_precious, missing);

      EXPECT_TRUE(file.write(Project()));

      EXPECT_EQ(ReadFile(m_precious), PRECIOUS);
      EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
      struct stat st {};
      ASSERT_EQ(lstat(place.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_nlink, 1u);
      EXPECT_GT(st.st_size, 0);
      EXPECT_EQ(fs::hard_link_count(m_precious), 1u);
      EXPECT_FALSE(fs::exists(fs::symlink_status(place.string() + ".tmp")));
      fs::remove(place);
      fs::remove(missing);
      fs::remove(m_precious);
      m_dir.WriteFile("player/precious.txt", PRECIOUS);
    }
  }
}

TEST_F(WrittenFileLinks, ALinkedPlayerFolderIsFollowed) {
  // The player keeps the saves elsewhere: user_data is a link to that folder.
  const fs::path saves = m_dir.Path() / "player" / "saves";
  fs::rename(Project() / "user_data", saves);
  fs::create_directory_symlink(saves, Project() / "user_data");
  for (const Written& file : WrittenFiles()) {
    if (!file.inPlayerFolder) continue;
    SCOPED_TRACE(file.what);
    EXPECT_TRUE(file.write(Project()));
    const fs::path written = saves / fs::path(file.place).lexically_relative("user_data");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written))) << written;
  }
  EXPECT_TRUE(fs::is_symlink(Project() / "user_data"));
  EXPECT_EQ(ReadFile(m_precious), PRECIOUS);
}

TEST_F(WrittenFileLinks, NoOtherLinkedFolderInTheProjectIsWrittenThrough) {
  for (const Written& file : WrittenFiles()) {
    const fs::path folder = (Project() / file.place).parent_path();
    if (folder == Project() || folder == Project() / "user_data") continue;
    SCOPED_TRACE(file.what);
    const fs::path elsewhere = m_dir.Path() / "player" / folder.filename();
    fs::create_directories(elsewhere);
    fs::remove(folder);
    fs::create_directory_symlink(elsewhere, folder);

    EXPECT_FALSE(file.write(Project()));
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_TRUE(fs::is_symlink(folder));
  }
  // Nor are the project's folders made through a linked folder.
  const fs::path elsewhere = m_dir.Path() / "player" / "data";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, Project() / "data");
  CreateProjectFolders();
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(Project() / "bmp" / "back")));
  EXPECT_EQ(ReadFile(m_precious), PRECIOUS);
}

}  // namespace
}  // namespace t4::test
