// The demo entered everywhere a player's way through it goes, headless: every menu scene and
// every stage loads the pictures the game asks for without a picture error in the report log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/report_log.h"
#include "menu_driver.h"
#include "stage/game.h"
#include "support/stage_harness.h"
#include "support/temp_dir.h"

namespace t4::test {
namespace {

// The lines of the log that name a picture: each failure to load one names its file.
std::vector<std::string> PictureLines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.find(".bmp") != std::string::npos) lines.push_back(line.substr(0, line.find('\r')));
  return lines;
}

// The game path ("data\\stg4\\NAME.stg4") of every stage in a project's stage folder, in name
// order, each once: a stage is a file named NAME.stg4_NNN (three digits; the game plays the
// highest number of a name and never a file without one). The folder also holds what the game
// itself makes there (the old_ver and other folders at start-up), which are not stages.
std::vector<std::string> StagesIn(const std::filesystem::path& folder) {
  std::vector<std::string> stages;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    const bool numbered = ext.size() == 9 && ext.compare(0, 6, ".stg4_") == 0 &&
                          std::all_of(ext.begin() + 6, ext.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (numbered) stages.push_back("data\\stg4\\" + entry.path().stem().string() + ".stg4");
  }
  // The folder's own order is the file system's: sorted, the stages run the same way everywhere.
  std::sort(stages.begin(), stages.end());
  stages.erase(std::unique(stages.begin(), stages.end()), stages.end());
  return stages;
}

TEST(DemoPictures, StagesInTakesOnlyStageFiles) {
  TempDir dir;
  for (const char* file : {"next.stg4_000", "demo1-1.stg4_001", "demo1-1.stg4_002", "plain.stg4",
                           "old_ver/older.stg4_001", "notes.txt", "Report_Game.txt", "draft.stg4_bak", "short.stg4_01",
                           "long.stg4_0001", "noext", "work.stg4_001/inside.txt", "folder.stg4/inside.txt"})
    dir.WriteFile(file, "x");
  std::filesystem::create_directories(dir.Path() / "plt4");
  EXPECT_EQ(StagesIn(dir.Path()), (std::vector<std::string>{"data\\stg4\\demo1-1.stg4", "data\\stg4\\next.stg4"}));
}

TEST(DemoPictures, EveryMenuSceneAndEveryStageLoadsWithoutAPictureError) {
  TempDir dir;
  ASSERT_EQ(InitReportLog(t4::platform::SystemPath((dir.Path() / "Report_Game.txt").string())), 1);
  for (const int scene : {SCENE_TITLE, SCENE_WORLDMAP, SCENE_MAPMENU, SCENE_CHALLENGE, SCENE_OPTION}) {
    MenuDriver d(scene);
    d.Frames(30);
    EXPECT_EQ(d.Scene(), scene);
    EXPECT_TRUE(d.Boxes().Boxes().empty()) << d.Boxes().Boxes().front().text;
  }
  int stages = 0;
  for (const std::string& stage : StagesIn(std::filesystem::path(T4_DEMO_DIR) / "data" / "stg4")) {
    SCOPED_TRACE(stage);
    StageHarness h;
    ASSERT_TRUE(h.StartFile(stage));
    h.Frames(30);
    EXPECT_TRUE(h.Boxes().Boxes().empty()) << h.Boxes().Boxes().front().text;
    ++stages;
  }
  EXPECT_EQ(stages, 8);
  EXPECT_EQ(PictureLines(dir.ReadFile("Report_Game.txt")), std::vector<std::string>{});
}

}  // namespace
}  // namespace t4::test
