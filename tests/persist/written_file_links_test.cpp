// Every file the program writes in a project folder, against the links a game folder can carry
// (an archive keeps them): a link or a second hard name in a written file's place never lets the
// write reach the player's file it leads to; the file is written anew in the project instead. A
// linked user_data folder is the player's own choice and is followed; any other linked folder
// inside the project is not written through.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/report_log.h"
#include "data/stage.h"
#include "persist/project_layout.h"
#include "platform/message_box.h"
#include "persist/ranking.h"
#include "persist/replay.h"
#include "persist/save_data.h"
#include "persist/story_slots.h"
#include "persist/system_ini.h"
#include "persist/user_records.h"
#include "support/line_language.h"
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

  // What the start says, in English, of a user_data that is a link to `target`: the one box's
  // caption and text and the report log's lines. The start must refuse it.
  struct Refusal {
    std::string caption, text, log;
  };
  Refusal RefusedLink(const char* target) {
    fs::remove_all(Project() / "user_data");
    fs::create_directory_symlink(target, Project() / "user_data");
    t4::platform::ScriptedMessageBoxBackend boxes;
    t4::platform::ScopedMessageBoxBackend installedBoxes(boxes);
    const std::string log = (m_dir.Path() / "log.txt").string();
    EXPECT_TRUE(InitReportLog(t4::platform::SystemPath(log)));
    int checked = -1;
    {
      const ScopedLineLanguage english(true);
      checked = CheckPlayerFolder();
    }
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    if (boxes.Boxes().empty()) return {"", "", ReadFile(log)};
    return {boxes.Boxes()[0].caption, boxes.Boxes()[0].text, ReadFile(log)};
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
  // As a start does: from here on the link is judged, and written through.
  ASSERT_TRUE(InitReportLog(t4::platform::SystemPath((m_dir.Path() / "log.txt").string())));
  ASSERT_EQ(CheckPlayerFolder(), 1);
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

// An archive may bring a user_data link into another game's folder: nothing is written there, and
// the start says where the link leads and stops. A link to a plain folder keeps the saves.
TEST_F(WrittenFileLinks, APlayerFolderLinkedIntoAnotherGameIsNeverWrittenThrough) {
  const fs::path other = m_dir.Path() / "other";
  const fs::path fresh = m_dir.Path() / "fresh";  // a game not yet started: only its default data
  const fs::path notes = m_dir.Path() / "notes";  // a data folder that is no game's
  struct Case {
    const char* what;
    fs::path target;
    bool refused;
  };
  const Case cases[] = {
      {"another game's user_data", other / "user_data", true},
      {"another game's folder", other, true},
      {"a folder deep in another game", other / "bmp" / "back", true},
      {"a game not yet started", fresh / "user_data", true},
      {"a plain folder of the player's", m_dir.Path() / "player" / "saves", false},
      {"a folder beside a data folder that holds no game", notes / "saves", false},
  };
  t4::platform::ScriptedMessageBoxBackend boxes;
  t4::platform::ScopedMessageBoxBackend installedBoxes(boxes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path& folder : {other, fresh, notes, m_dir.Path() / "player" / "saves"}) fs::remove_all(folder);
    m_dir.WriteFile("other/data/System.dat", "theirs");
    m_dir.WriteFile("other/user_data/Window.dat", "their window");
    m_dir.WriteFile("other/bmp/back/sky.bmp", "their picture");
    m_dir.WriteFile("fresh/default/system.DAT", "theirs");
    fs::create_directories(fresh / "user_data");
    m_dir.WriteFile("notes/data/notes.txt", "mine");
    fs::create_directories(notes / "saves");
    fs::create_directories(m_dir.Path() / "player" / "saves");
    fs::remove_all(Project() / "user_data");
    fs::create_directory_symlink(c.target, Project() / "user_data");
    const std::string log = (m_dir.Path() / "log.txt").string();
    ASSERT_TRUE(InitReportLog(t4::platform::SystemPath(log)));
    const size_t boxesBefore = boxes.Boxes().size();

    EXPECT_EQ(CheckPlayerFolder(), c.refused ? 0 : 1);
    const std::string said = ReadFile(log);
    EXPECT_NE(said.find("user_data は " + c.target.string() + " へのリンクです"), std::string::npos) << said;
    EXPECT_EQ(boxes.Boxes().size() - boxesBefore, c.refused ? 1u : 0u);
    EXPECT_EQ(said.find("ほかのゲームのフォルダです") != std::string::npos, c.refused) << said;

    const std::string targetBefore = ListTree(c.target);
    EXPECT_EQ(CreateProjectFolders() > 0, c.refused);
    for (const Written& file : WrittenFiles()) {
      if (!file.inPlayerFolder) continue;
      SCOPED_TRACE(file.what);
      EXPECT_EQ(file.write(Project()), !c.refused);
    }
    if (c.refused) {
      EXPECT_EQ(ListTree(c.target), targetBefore);
    } else {
      EXPECT_TRUE(fs::is_regular_file(c.target / "Window.dat"));
      EXPECT_TRUE(fs::is_directory(c.target / "story"));
    }
    EXPECT_EQ(ReadFile(other / "user_data" / "Window.dat"), "their window");
    EXPECT_EQ(ReadFile(other / "data" / "System.dat"), "theirs");
    EXPECT_TRUE(fs::is_symlink(Project() / "user_data"));
  }
  EXPECT_EQ(ReadFile(m_precious), PRECIOUS);

  // A relative link is also named by the folder it reaches, which its text alone does not say.
  fs::remove(Project() / "user_data");
  fs::create_directory_symlink("../player/saves", Project() / "user_data");
  const std::string log = (m_dir.Path() / "relative.txt").string();
  ASSERT_TRUE(InitReportLog(t4::platform::SystemPath(log)));
  EXPECT_EQ(CheckPlayerFolder(), 1);
  const std::string reaches = fs::canonical(m_dir.Path() / "player" / "saves").string();
  EXPECT_NE(ReadFile(log).find("user_data は ../player/saves へのリンクです（" + reaches + "）"), std::string::npos)
      << ReadFile(log);
}

// Another game may keep its saves elsewhere through its own user_data link. A link of ours whose
// way passes through that game's folder, by any number of links or a ".." climb, is refused like
// one that ends there, though the folder it finally reaches lies in no game; the other game's saves
// stay as they were after this game has written all it writes. A chain that meets no game holds
// the saves.
TEST_F(WrittenFileLinks, ALinkWhoseWayPassesThroughAnotherGameIsRefusedAtAnyStep) {
  const fs::path other = m_dir.Path() / "other";
  const fs::path theirSaves = m_dir.Path() / "saves" / "other";
  const fs::path ours = m_dir.Path() / "player" / "saves";
  struct Case {
    const char* what;
    std::string target;  // of our user_data link
    bool refused;
  };
  const Case cases[] = {
      {"to the other game's own link", (other / "user_data").string(), true},
      {"relative, through the other game's link", "../other/user_data", true},
      {"through a link to the other game's link", "../hop-to-other", true},
      {"a climb back out through the other game's link", "../other/user_data/../../player/saves", true},
      {"to a link that lies in the other game's folder", "../other/to-player", true},
      {"through two links that meet no game", "../hop-to-player", false},
  };
  t4::platform::ScriptedMessageBoxBackend boxes;
  t4::platform::ScopedMessageBoxBackend installedBoxes(boxes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const fs::path& folder : {other, theirSaves, ours}) fs::remove_all(folder);
    fs::remove(m_dir.Path() / "hop-to-other");
    fs::remove(m_dir.Path() / "hop-to-player");
    m_dir.WriteFile("other/data/System.dat", "theirs");
    m_dir.WriteFile("saves/other/Window.dat", "their window");
    m_dir.WriteFile("saves/other/story/Story01.dat", "their story");
    fs::create_directory_symlink(theirSaves, other / "user_data");
    fs::create_directory_symlink(ours, other / "to-player");
    fs::create_directory_symlink("other/user_data", m_dir.Path() / "hop-to-other");
    fs::create_directory_symlink("player/saves", m_dir.Path() / "hop-to-player");
    fs::create_directories(ours);
    fs::remove_all(Project() / "user_data");
    fs::create_directory_symlink(c.target, Project() / "user_data");
    const std::string log = (m_dir.Path() / "log.txt").string();
    ASSERT_TRUE(InitReportLog(t4::platform::SystemPath(log)));
    const std::string theirsBefore = ListTree(theirSaves);
    const std::string oursBefore = ListTree(ours);

    EXPECT_EQ(CheckPlayerFolder(), c.refused ? 0 : 1);
    EXPECT_EQ(ReadFile(log).find("ほかのゲームのフォルダです") != std::string::npos, c.refused) << ReadFile(log);
    CreateProjectFolders();
    for (const Written& file : WrittenFiles()) {
      if (!file.inPlayerFolder) continue;
      SCOPED_TRACE(file.what);
      EXPECT_EQ(file.write(Project()), !c.refused);
    }
    EXPECT_EQ(ListTree(theirSaves), theirsBefore);
    EXPECT_EQ(ReadFile(theirSaves / "Window.dat"), "their window");
    if (c.refused)
      EXPECT_EQ(ListTree(ours), oursBefore);
    else
      EXPECT_TRUE(fs::is_regular_file(ours / "Window.dat"));
  }
}

// The refusal is said in the language the player chose, and names the folder the link leads into
// and, for a folder of another program's, what stands in the way.
TEST_F(WrittenFileLinks, ALinkIntoAnotherGameIsRefusedInEnglishInEnglishMode) {
  m_dir.WriteFile("other/default/System.dat", "theirs");
  fs::create_directories(m_dir.Path() / "other" / "user_data");
  m_dir.WriteFile("someapp/settings.json", "{}");
  const struct {
    const char* target;
    std::string said;
  } cases[] = {
      {"../other/user_data",
       "leads into " + fs::canonical(m_dir.Path() / "other").string() + ", another game's folder"},
      {"../someapp", "leads to " + fs::canonical(m_dir.Path() / "someapp").string() +
                         ", which holds settings.json, not one of this game's saves"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const Refusal said = RefusedLink(c.target);
    EXPECT_EQ(said.caption, "Error");
    EXPECT_NE(said.text.find(c.said), std::string::npos) << said.text;
    EXPECT_NE(said.text.find("Remove \"user_data\""), std::string::npos) << said.text;
    EXPECT_NE(said.log.find("user_data is a link to " + std::string(c.target) + " ("), std::string::npos) << said.log;
    EXPECT_NE(said.log.find(c.said), std::string::npos) << said.log;
  }
}

// A user_data link that reaches no folder stops the start with what it leads to and what to do,
// in the player's language; nothing is written where it points, not even into a file it names.
TEST_F(WrittenFileLinks, ALinkThatReachesNoFolderIsRefusedSayingWhereItLeads) {
  const std::string player = fs::canonical(m_dir.Path() / "player").string();
  fs::create_symlink("saves", m_dir.Path() / "player" / "hop");
  const struct {
    const char* target;
    std::string said;
  } cases[] = {
      {"../player/saves", "is a link to " + player + "/saves, a folder that does not exist."},
      // Through a second link, which leads nowhere either: the folder to make is the one it names.
      {"../player/hop", "is a link to " + player + "/saves, a folder that does not exist."},
      {"../player/precious.txt", "is a link to " + player + "/precious.txt, which is not a folder."},
      {"user_data", "which cannot be entered (too many links, or links in a loop)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string before = ListTree(m_dir.Path() / "player");
    const Refusal said = RefusedLink(c.target);
    EXPECT_NE(said.text.find(c.said), std::string::npos) << said.text;
    EXPECT_NE(said.text.find("Remove \"user_data\""), std::string::npos) << said.text;
    EXPECT_NE(said.log.find(c.said), std::string::npos) << said.log;
    CreateProjectFolders();
    EXPECT_EQ(ListTree(m_dir.Path() / "player"), before);
    EXPECT_EQ(ReadFile(m_precious), PRECIOUS);
  }
}

// A game may come with a user_data link into a folder of another program's (an archive keeps
// links): nothing is written there, and the start says so and stops. The saves go only into a
// folder that is empty or holds nothing but what this program writes in user_data, which a player
// who moved user_data elsewhere and linked it has.
TEST_F(WrittenFileLinks, APlayerFolderLinkedToAFolderOfAnotherProgramsIsNeverWrittenThrough) {
  const fs::path target = m_dir.Path() / "elsewhere";
  // Everything the program writes in user_data, some in another case, and the temporary files an
  // interrupted save leaves.
  const std::vector<std::string> saves = {"WINDOW.DAT",
                                          "Option.dat",
                                          "Option.dat.tmp",
                                          "Boot.dat",
                                          "KeyConfig.dat",
                                          "story/Story01.dat",
                                          "story/Story12.dat.tmp",
                                          "story/s01_1_2_3.rkg",
                                          "challenge/Challenge.dat",
                                          "challenge/c01.rkg",
                                          "free/c01.rkg",
                                          "free/c01.rkg.tmp",
                                          "rpl4/c01__2024__03_09__07_05.rpl4_902",
                                          "rpl4/best.run"};
  const auto With = [](std::vector<std::string> files, std::initializer_list<const char*> more) {
    files.insert(files.end(), more.begin(), more.end());
    return files;
  };
  // Each save as the program writes it, made in the plain user_data first; a temporary file as an
  // interrupted save leaves it, cut short. A name of the list takes its save's bytes, any other
  // file a line of another program's.
  std::map<std::string, std::string> real;
  for (const Written& file : WrittenFiles())
    if (file.inPlayerFolder) {
      ASSERT_TRUE(file.write(Project())) << file.what;
      real[fs::path(file.place).lexically_relative("user_data").string()] = ReadFile(Project() / file.place);
    }
  std::string keys(108, '\0');
  keys[96] = 12;  // entries
  keys[100] = 1;  // joysticks
  const std::string replay = real["rpl4/c01__2024__03_09__07_05.rpl4_902"];
  for (const auto& [name, bytes] : std::initializer_list<std::pair<const char*, std::string>>{
           {"WINDOW.DAT", real["Window.dat"]},
           {"Option.dat.tmp", real["Option.dat"].substr(0, 6)},
           {"KeyConfig.dat", keys},
           {"story/Story12.dat.tmp", real["story/Story01.dat"].substr(0, 40)},
           {"story/s01_1_2_3.rkg", real["free/c01.rkg"]},
           {"challenge/c01.rkg", real["free/c01.rkg"]},
           {"free/c01.rkg.tmp", ""},
           {"rpl4/best.run", replay}})
    real[name] = bytes;
  // A Window.dat of an older version that stored four members and no maximised flag: the loader
  // takes it, the missing member keeps its default.
  std::string older;
  for (const int32_t value : {150, 4, 10, 20, 640, 480, 0}) older.append(reinterpret_cast<const char*>(&value), 4);
  const auto Content = [&real](const std::string& file) {
    return real.count(file) ? real.at(file) : "theirs: " + file;
  };
  struct Case {
    const char* what;
    std::vector<std::string> files;  // below the folder the link leads to
    std::vector<std::string> folders;
    const char* stranger;  // named by the refusal; null: it holds the saves
    // Files with a save's name that hold something else: (name, content).
    std::vector<std::pair<std::string, std::string>> foreign = {};
    // The size the first of them is grown to (with zeros, taking no disk), where not 0.
    uintmax_t grownTo = 0;
  };
  // A replay with the input `values` in the runs `runs`, both streams alike, as the program would
  // write it, well coded or not.
  const auto ReplayWith = [this](std::vector<int16_t> values, std::vector<int32_t> runs) {
    cStage stage;
    stage.m_nWidth = 20;
    stage.m_nHeight = 15;
    cStage settings;
    settings.CopySettingsFrom(stage);
    cReplay made;
    made.m_DirValues.assign(values.begin(), values.end());
    made.m_ButtonValues.assign(values.begin(), values.end());
    made.m_DirRuns.assign(runs.begin(), runs.end());
    made.m_ButtonRuns.assign(runs.begin(), runs.end());
    const fs::path path = m_dir.Path() / "made.run";
    cSaveData save;
    EXPECT_EQ(made.SaveReplayFile(path.string().c_str(), stage, settings, save), 1);
    const std::string bytes = ReadFile(path);
    fs::remove(path);
    return bytes;
  };
  // Another program's file that begins as a one-member record would: version 1, one member (7),
  // no texts.
  const std::string recordHead("\x01\0\0\0\x01\0\0\0\x07\0\0\0\0\0\0\0", 16);
  const Case cases[] = {
      {"an empty folder", {}, {}, nullptr},
      {"a folder of this game's saves", saves, {}, nullptr},
      {"another program's folder with a Window.dat", {"Window.dat", "settings.json"}, {}, "settings.json"},
      {"another program's folder with a folder of its own", {"Window.dat"}, {"cache"}, "cache"},
      {"a save folder with another file among the story saves",
       With(saves, {"story/notes.txt"}),
       {},
       "story/notes.txt"},
      {"a save folder with a folder among the replays", saves, {"rpl4/old"}, "rpl4/old"},
      {"a folder whose free folder is a file", {"free"}, {}, "free"},
      // What file browsers leave in a folder they have shown, as in a save folder copied around.
      {"a save folder with the notes of file browsers",
       With(saves, {".DS_Store", "desktop.ini", "story/Thumbs.db", "free/._c01.rkg", "challenge/.directory"}),
       {},
       nullptr},
      {"a folder by the name of a file browser's note", {"Window.dat"}, {".DS_Store"}, ".DS_Store"},
      {"a Window.dat of an older version with fewer members", {}, {}, nullptr, {{"Window.dat", older}}},
      // A save's name counts only with what its loader takes: another program's file of that
      // name, one cut short, or one that another save's loader would take, is no save.
      {"another program's Window.dat alone", {}, {}, "Window.dat", {{"Window.dat", "precious\n"}}},
      {"a Window.dat cut short", {}, {}, "Window.dat", {{"Window.dat", real["Window.dat"].substr(0, 20)}}},
      {"a Window.dat that holds the options", {}, {}, "Window.dat", {{"Window.dat", real["Option.dat"]}}},
      {"a story slot that holds a ranking",
       saves,
       {},
       "story/Story02.dat",
       {{"story/Story02.dat", real["free/c01.rkg"]}}},
      {"a replay of another program's", saves, {}, "rpl4/notes.txt", {{"rpl4/notes.txt", "precious\n"}}},
      {"a key configuration of another program's", {}, {}, "KeyConfig.dat", {{"KeyConfig.dat", std::string(108, 'k')}}},
      {"a temporary file that no save begins", {}, {}, "Option.dat.tmp", {{"Option.dat.tmp", "precious\n"}}},
      // A save only where the whole file reads as one: a file that only begins as one is no save.
      {"another program's Window.dat that begins as a record",
       {},
       {},
       "Window.dat",
       {{"Window.dat", recordHead + std::string(360, 'x')}}},
      {"a Window.dat with more after the save",
       {},
       {},
       "Window.dat",
       {{"Window.dat", real["Window.dat"] + std::string(4096, 'x')}}},
      // Bigger than any file of its kind: not read, and no save however it begins.
      {"a Window.dat of 1 MiB that begins as the save",
       {},
       {},
       "Window.dat",
       {{"Window.dat", real["Window.dat"]}},
       1u << 20},
      {"a temporary file of 1 MiB that begins as a save",
       {},
       {},
       "Option.dat.tmp",
       {{"Option.dat.tmp", real["Option.dat"]}},
       1u << 20},
      {"a story slot with more after the save",
       saves,
       {},
       "story/Story02.dat",
       {{"story/Story02.dat", real["story/Story01.dat"] + "more"}}},
      {"a ranking with more after it", saves, {}, "free/c02.rkg", {{"free/c02.rkg", real["free/c01.rkg"] + "more"}}},
      {"a replay with more after it", saves, {}, "rpl4/more.run", {{"rpl4/more.run", replay + "more"}}},
      {"a replay with its input", saves, {}, nullptr, {{"rpl4/input.run", ReplayWith({3, 0, 5}, {2, 70000, 1})}}},
      // Its loader refuses input that playback could not follow.
      {"a replay whose input has a run of none",
       saves,
       {},
       "rpl4/none.run",
       {{"rpl4/none.run", ReplayWith({3, 0}, {2, 0})}}},
      {"a replay whose input has more values than runs",
       saves,
       {},
       "rpl4/uneven.run",
       {{"rpl4/uneven.run", ReplayWith({3, 0, 5}, {2, 1})}}},
  };
  t4::platform::ScriptedMessageBoxBackend boxes;
  t4::platform::ScopedMessageBoxBackend installedBoxes(boxes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(target);
    fs::create_directories(target);
    for (const std::string& file : c.files) m_dir.WriteFile("elsewhere/" + file, Content(file));
    for (const auto& [file, bytes] : c.foreign) m_dir.WriteFile("elsewhere/" + file, bytes);
    if (c.grownTo) fs::resize_file(target / c.foreign.at(0).first, c.grownTo);
    for (const std::string& folder : c.folders) fs::create_directories(target / folder);
    fs::remove_all(Project() / "user_data");
    fs::create_directory_symlink("../elsewhere", Project() / "user_data");
    const std::string log = (m_dir.Path() / "log.txt").string();
    ASSERT_TRUE(InitReportLog(t4::platform::SystemPath(log)));
    const size_t boxesBefore = boxes.Boxes().size();
    const std::string before = ListTree(target);

    const bool refused = c.stranger != nullptr;
    EXPECT_EQ(CheckPlayerFolder(), refused ? 0 : 1);
    const std::string said = ReadFile(log);
    EXPECT_EQ(boxes.Boxes().size() - boxesBefore, refused ? 1u : 0u);
    if (refused) {
      EXPECT_NE(said.find("「user_data」のリンク先 " + fs::canonical(target).string() +
                          " には、このゲームのセーブではない " + c.stranger + " があります。"),
                std::string::npos)
          << said;
    }
    CreateProjectFolders();
    for (const Written& file : WrittenFiles()) {
      if (!file.inPlayerFolder) continue;
      SCOPED_TRACE(file.what);
      EXPECT_EQ(file.write(Project()), !refused);
    }
    if (refused) {
      EXPECT_EQ(ListTree(target), before);
    } else {
      EXPECT_TRUE(fs::is_directory(target / "challenge"));
      EXPECT_TRUE(fs::is_regular_file(target / "story" / "Story01.dat"));
      EXPECT_EQ(ReadFile(target / "rpl4" / "best.run"), c.files.empty() ? "" : replay);
    }
    EXPECT_TRUE(fs::is_symlink(Project() / "user_data"));
  }
}

// A replay holds the stage played, as big as a stage may be: one of a big map with many placed
// blocks, each named at length, is bigger than 64 MiB as the program writes it, and a save. (A map
// of the biggest area with a plain block in every cell alone comes to 62 MiB.)
TEST_F(WrittenFileLinks, AReplayOfABigStageIsASave) {
  cStage stage;
  stage.m_nWidth = 1000;
  stage.m_nHeight = 1000;
  stage.m_BlockPlaces.assign(14000, cBlock());
  for (size_t i = 0; i < stage.m_BlockPlaces.size(); ++i) {
    stage.m_BlockPlaces[i].m_sBlockX = static_cast<int16_t>(i % 1000);
    stage.m_BlockPlaces[i].m_sBlockY = static_cast<int16_t>(i / 1000);
    stage.m_BlockPlaces[i].m_strName.assign(5000, 'b');
  }
  cStage settings;
  settings.CopySettingsFrom(stage);
  const fs::path saves = m_dir.Path() / "player" / "saves";
  fs::create_directories(saves / "rpl4");
  const std::string path = (saves / "rpl4" / "big.rpl4_902").string();
  cSaveData save;
  ASSERT_EQ(cReplay().SaveReplayFile(path.c_str(), stage, settings, save), 1);
  EXPECT_GT(fs::file_size(path), uintmax_t{64} << 20);
  fs::remove_all(Project() / "user_data");
  fs::create_directory_symlink(saves, Project() / "user_data");
  t4::platform::ScriptedMessageBoxBackend boxes;
  t4::platform::ScopedMessageBoxBackend installedBoxes(boxes);
  EXPECT_EQ(CheckPlayerFolder(), 1);
  EXPECT_TRUE(boxes.Boxes().empty());
}

// The judge reads a save as its loader does but keeps nothing of it: a start whose linked
// user_data holds a big replay needs no more memory than one without it. The replay's stage (many
// placed blocks, each named at length), its input and its save data would take some 90 MB once
// loaded; the judge runs in a process of its own whose address space may grow by 40 MiB only.
// (The sanitizers' runtimes do not run under such a bound.)
TEST_F(WrittenFileLinks, ABigReplayIsJudgedInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' runtimes need more address space than the bound leaves";
#else
  const fs::path saves = m_dir.Path() / "player" / "saves";
  fs::create_directories(saves / "rpl4");
  const std::string path = (saves / "rpl4" / "long.rpl4_902").string();
  // Written by a process of its own, so that the heap it took is not the judge's to reuse.
  std::fflush(nullptr);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    cStage stage;
    stage.m_nWidth = 1000;
    stage.m_nHeight = 1000;
    stage.m_BlockPlaces.assign(8000, cBlock());
    for (size_t i = 0; i < stage.m_BlockPlaces.size(); ++i) {
      stage.m_BlockPlaces[i].m_sBlockX = static_cast<int16_t>(i % 1000);
      stage.m_BlockPlaces[i].m_sBlockY = static_cast<int16_t>(i / 1000);
      stage.m_BlockPlaces[i].m_strName.assign(4000, 'b');
    }
    cStage settings;
    settings.CopySettingsFrom(stage);
    cReplay replay;
    constexpr size_t FRAMES = 4'000'000;
    replay.m_DirValues.assign(FRAMES, 2);
    replay.m_ButtonValues.assign(FRAMES, 1);
    replay.m_DirRuns.assign(FRAMES, 1);
    replay.m_ButtonRuns.assign(FRAMES, 1);
    cSaveData save;
    save.m_CommonVars.assign(2'000'000, 7);
    _exit(replay.SaveReplayFile(path.c_str(), stage, settings, save) == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the replay was not written";
  ASSERT_GT(fs::file_size(path), uintmax_t{80} << 20);
  fs::remove_all(Project() / "user_data");
  fs::create_directory_symlink(saves, Project() / "user_data");
  t4::platform::ScriptedMessageBoxBackend boxes;
  t4::platform::ScopedMessageBoxBackend installedBoxes(boxes);
  std::fflush(nullptr);
  const pid_t judge = fork();
  ASSERT_GE(judge, 0);
  if (judge == 0) {
    long vmKib = 0;
    std::ifstream vm("/proc/self/status");
    for (std::string line; std::getline(vm, line);)
      if (line.rfind("VmSize:", 0) == 0) vmKib = std::stol(line.substr(7));
    const rlim_t bytes = static_cast<rlim_t>(vmKib + 40 * 1024) * 1024;
    const rlimit bound{bytes, bytes};
    if (vmKib == 0 || setrlimit(RLIMIT_AS, &bound) != 0) _exit(3);
    try {
      const int checked = CheckPlayerFolder();
      _exit(checked == 1 && boxes.Boxes().empty() ? 0 : 1);
    } catch (const std::bad_alloc&) {
      _exit(2);
    }
  }
  ASSERT_EQ(waitpid(judge, &status, 0), judge);
  ASSERT_TRUE(WIFEXITED(status)) << "the judge ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: refused as no save, 2: out of memory, 3: no bound";
  // Without the bound the same folder is taken too.
  EXPECT_EQ(CheckPlayerFolder(), 1);
  EXPECT_TRUE(boxes.Boxes().empty());
#endif
}

// The folder the link reached at the start keeps the saves whatever the player puts beside them
// later; a link pointed at another folder while the game runs is judged again at each write.
TEST_F(WrittenFileLinks, TheLinkedFolderTakenAtTheStartKeepsTheSavesAndAnotherIsJudgedAtEachWrite) {
  const fs::path saves = m_dir.Path() / "player" / "saves";
  fs::create_directories(saves);
  m_dir.WriteFile("someapp/Window.dat", "their window");
  m_dir.WriteFile("someapp/settings.json", "{}");
  fs::create_directories(m_dir.Path() / "empty");
  fs::remove_all(Project() / "user_data");
  fs::create_directory_symlink(saves, Project() / "user_data");
  ASSERT_TRUE(InitReportLog(t4::platform::SystemPath((m_dir.Path() / "log.txt").string())));
  ASSERT_EQ(CheckPlayerFolder(), 1);
  m_dir.WriteFile("player/saves/notes.txt", "the player's own note");
  EXPECT_EQ(g_WindowData.SaveToFile(g_Paths[PATH_WINDOW]), 1);
  EXPECT_TRUE(fs::is_regular_file(saves / "Window.dat"));

  const struct {
    const char* to;
    bool written;
  } cases[] = {{"someapp", false}, {"empty", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    fs::remove(Project() / "user_data");
    fs::create_directory_symlink(m_dir.Path() / c.to, Project() / "user_data");
    EXPECT_EQ(g_WindowData.SaveToFile(g_Paths[PATH_WINDOW]) == 1, c.written);
  }
  EXPECT_EQ(ReadFile(m_dir.Path() / "someapp" / "Window.dat"), "their window");
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path() / "someapp"), fs::directory_iterator()), 2);
  EXPECT_TRUE(fs::is_regular_file(m_dir.Path() / "empty" / "Window.dat"));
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
