// The demo entered everywhere a player's way through it goes, headless: every menu scene and
// every stage loads the pictures the game asks for without a picture error in the report log.
#include <gtest/gtest.h>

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

TEST(DemoPictures, EveryMenuSceneAndEveryStageLoadsWithoutAPictureError) {
  TempDir dir;
  ASSERT_EQ(InitReportLog((dir.Path() / "Report_Game.txt").string().c_str()), 1);
  for (const int scene : {SCENE_TITLE, SCENE_WORLDMAP, SCENE_MAPMENU, SCENE_CHALLENGE, SCENE_OPTION}) {
    MenuDriver d(scene);
    d.Frames(30);
    EXPECT_EQ(d.Scene(), scene);
    EXPECT_TRUE(d.Boxes().Boxes().empty()) << d.Boxes().Boxes().front().text;
  }
  int stages = 0;
  for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(T4_DEMO_DIR) / "data" / "stg4")) {
    SCOPED_TRACE(file.path().filename().string());
    StageHarness h;
    ASSERT_TRUE(h.StartFile("data\\stg4\\" + file.path().stem().string() + ".stg4"));
    h.Frames(30);
    EXPECT_TRUE(h.Boxes().Boxes().empty()) << h.Boxes().Boxes().front().text;
    ++stages;
  }
  EXPECT_EQ(stages, 8);
  EXPECT_EQ(PictureLines(dir.ReadFile("Report_Game.txt")), std::vector<std::string>{});
}

}  // namespace
}  // namespace t4::test
