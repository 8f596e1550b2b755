// The demo's pause menu as a player meets it, frame by frame through the menu driver: Space in a
// story stage opens the menu over the frozen stage, the menu draws the demo's own captions, and
// each item does what its caption says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/menu_scene.h"
#include "data/stage_file.h"
#include "demo_routes.h"
#include "gfx/font.h"
#include "menu_driver.h"
#include "persist/save_data.h"
#include "platform/text/fixed_face.h"
#include "platform/window/input_devices.h"
#include "scene_test_util.h"
#include "stage/game.h"
#include "stage/hero.h"
#include "stage/input.h"
#include "stage/scene_play.h"
#include "stage/stage_globals.h"
#include "support/rendered_text.h"

namespace t4::test {
namespace {

// The meadow's world flag, set once both of its stages are cleared.
constexpr int MEADOW_WORLD = 1;
// The demo's pause menu, top to bottom: quit, continue, retry, back to the map.
const std::string QUIT = "しゅうりょう";
const std::string CONTINUE = "つづける";
const std::string RETRY = "リトライ";
const std::string TO_MAP = "マップへ戻る";

// The game's fonts without glyph caches, on a face that records every character it renders: the
// text a frame drew is what the face rendered during that frame.
class RecordedText {
 public:
  RecordedText() {
    FONTDESC descs[3];
    std::copy(std::begin(g_FontDescs), std::end(g_FontDescs), descs);
    for (FONTDESC& desc : descs) desc.nCacheMode = 0;
    EXPECT_EQ(DDCreateFonts(g_Fonts, descs, 3), 1);
  }
  ~RecordedText() {
    for (cFont& f : g_Fonts) f.Release();
  }
  RecordedText(const RecordedText&) = delete;
  RecordedText& operator=(const RecordedText&) = delete;

  // The text rendered since the last call, as Shift-JIS bytes.
  std::string Take() { return TakeRendered(m_Faces); }

 private:
  platform::text::FixedMetricRasterizer m_Faces;
  platform::text::ScopedRasterizer m_Installed{m_Faces};
};

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// From the title's new game along the road to the meadow, "yes", and into play.
::testing::AssertionResult NewGameToTheMeadow(MenuDriver& d) {
  if (!d.RunUntilState(TITLE_MENU)) return ::testing::AssertionFailure() << "no title menu";
  d.Button(MENU_BUTTON_1);
  d.Frame();  // the slot list reads the slots
  d.Button(MENU_BUTTON_1);
  if (!d.RunUntilScene(SCENE_WORLDMAP, MAP_WALK)) return ::testing::AssertionFailure() << "no world map";
  for (int i = 0; i < 4; ++i) d.Press(INPUT_RIGHT);
  d.Press(INPUT_UP);
  d.Button(MENU_BUTTON_1);
  if (!d.RunUntilScene(SCENE_PLAY, PLAY_PLAY, 400)) return ::testing::AssertionFailure() << "the meadow never played";
  return ::testing::AssertionSuccess();
}

// The first story slot of a player who has cleared the meadow's two stages: the slot file that the
// auto-save wrote on the way back to the map.
std::string MeadowClearedSlot() {
  MenuDriver d(SCENE_TITLE);
  EXPECT_TRUE(NewGameToTheMeadow(d));
  EXPECT_GT(PlayToClear(d, MEADOW_1), 0);
  LeaveClearDisplay(d);
  EXPECT_TRUE(d.RunUntilScene(SCENE_PLAY, PLAY_PLAY, 400));
  EXPECT_GT(PlayToClear(d, MEADOW_2), 0);
  LeaveClearDisplay(d);
  EXPECT_TRUE(d.RunUntilScene(SCENE_WORLDMAP, MAP_WALK, 200));
  EXPECT_EQ(g_SaveData.WorldFlag(MEADOW_WORLD), 1);
  return ReadFile(d.ProjectDir() / "user_data/story/Story01.dat");
}

// Continues from `slot` (the meadow cleared) and goes into the meadow again: the walker stands on
// it, button 1 asks, "yes" plays it.
::testing::AssertionResult ContinueIntoTheClearedMeadow(MenuDriver& d, const std::string& slot) {
  std::filesystem::create_directories(d.ProjectDir() / "user_data/story");
  std::ofstream(d.ProjectDir() / "user_data/story/Story01.dat", std::ios::binary) << slot;
  if (!d.RunUntilState(TITLE_MENU)) return ::testing::AssertionFailure() << "no title menu";
  d.Press(INPUT_DOWN);
  d.Button(MENU_BUTTON_1);  // "つづきから"
  d.Frame();
  d.Button(MENU_BUTTON_1);  // the first slot
  if (!d.RunUntilScene(SCENE_WORLDMAP, MAP_WALK)) return ::testing::AssertionFailure() << "no world map";
  d.Button(MENU_BUTTON_1);
  if (d.State() != MAP_CONFIRM) return ::testing::AssertionFailure() << "the meadow did not ask";
  d.Press(INPUT_UP);
  d.Button(MENU_BUTTON_1);
  if (!d.RunUntilScene(SCENE_PLAY, PLAY_PLAY, 400)) return ::testing::AssertionFailure() << "the meadow never played";
  return ::testing::AssertionSuccess();
}

// Plays the start of the meadow's key stream: the hero shoots and walks on from his start.
void PlaySomeOfTheMeadow(MenuDriver& d, int frames) {
  const std::vector<KeyFrame> keys = KeysFromScript(MEADOW_1);
  for (int i = 0; i < frames; ++i)
    d.Frame(keys.at(static_cast<size_t>(i)).dir, keys.at(static_cast<size_t>(i)).buttons);
}

// Space for one frame, as a player taps it.
void TapSpace(MenuDriver& d) {
  d.Harness().SetKey(VK_SPACE, true);
  d.Frame();
  d.Harness().SetKey(VK_SPACE, false);
}

enum class Leads { BACK_TO_PLAY, STAGE_AGAIN, WORLD_MAP, TITLE };

TEST(DemoPause, SpaceOpensThePauseMenuAndEachItemDoesWhatItSays) {
  struct Case {
    const char* name;
    int16_t arrow;  // pressed `presses` times from the row the menu opens on ("つづける")
    int presses;
    int row;         // the row chosen
    int16_t button;  // the key that chooses
    int sound;       // the system sound of the choice
    Leads leads;
  } cases[] = {
      {"quit", INPUT_UP, 1, 0, MENU_BUTTON_1, 1, Leads::TITLE},
      {"continue", 0, 0, 1, MENU_BUTTON_1, 1, Leads::BACK_TO_PLAY},
      {"retry", INPUT_DOWN, 1, 2, MENU_BUTTON_1, 1, Leads::STAGE_AGAIN},
      {"back to the map", INPUT_DOWN, 2, 3, MENU_BUTTON_1, 1, Leads::WORLD_MAP},
      {"X closes the menu whatever the row", INPUT_DOWN, 1, 2, MENU_BUTTON_2, 2, Leads::BACK_TO_PLAY},
  };
  // Made before any case's driver: one driver runs at a time.
  const std::string slot = MeadowClearedSlot();
  ASSERT_FALSE(slot.empty()) << "no slot with the meadow cleared";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuDriver d(SCENE_TITLE);
    RecordedText text;
    ASSERT_TRUE(ContinueIntoTheClearedMeadow(d, slot));
    ASSERT_EQ(g_Stage.m_strPath, "data\\stg4\\demo1-1.stg4_001");
    const double startX = d.Harness().Hero().m_dX;
    const int32_t lives = g_SaveData.m_nLives;
    PlaySomeOfTheMeadow(d, 100);
    ASSERT_EQ(d.State(), PLAY_PLAY);
    ASSERT_NE(d.Harness().Hero().m_dX, startX) << "the hero must have left his start for a restart to show";
    const uint64_t beforePause = d.Harness().Digest();

    d.ClearSounds();
    TapSpace(d);
    ASSERT_EQ(d.State(), PLAY_PAUSE);
    EXPECT_EQ(d.Sounds(), std::vector<int>{4});
    text.Take();
    d.Frame();
    // The menu over the stage: the demo's four captions in order, the cursor on "つづける".
    EXPECT_TRUE(EndsWith(text.Take(), QUIT + CONTINUE + RETRY + TO_MAP));
    EXPECT_EQ(d.Row(), 1);
    // The stage stands still while the menu is open.
    d.Frames(30);
    EXPECT_EQ(d.State(), PLAY_PAUSE);
    EXPECT_EQ(d.Harness().Scene().m_nPlayFrame, 100);
    for (int i = 0; i < c.presses; ++i) d.Press(c.arrow);
    ASSERT_EQ(d.Row(), c.row);

    d.ClearSounds();
    d.Frame(0, c.button);
    EXPECT_EQ(d.Sounds(), std::vector<int>{c.sound});
    switch (c.leads) {
      case Leads::BACK_TO_PLAY:
        // The very play that was paused: nothing of it moved, and it goes on from there.
        ASSERT_EQ(d.State(), PLAY_PLAY);
        EXPECT_EQ(d.Harness().Digest(), beforePause);
        // The key that chose is still down on the next frame: play holds it back (no jump, no
        // shot) until it is let go.
        d.Frame(INPUT_RIGHT, c.button);
        EXPECT_EQ(d.Harness().Scene().m_nPlayFrame, 101);
        EXPECT_EQ(g_Input.At(0).m_sButton, 0);
        break;
      case Leads::STAGE_AGAIN:
        // The same stage from its start, the captions first, without a life lost.
        EXPECT_EQ(d.State(), PLAY_START);
        ASSERT_TRUE(d.RunUntilState(PLAY_PLAY, 400));
        EXPECT_EQ(d.Scene(), SCENE_PLAY);
        EXPECT_EQ(g_Stage.m_strPath, "data\\stg4\\demo1-1.stg4_001");
        EXPECT_EQ(d.Harness().Scene().m_nPlayFrame, 0);
        EXPECT_EQ(d.Harness().Hero().m_dX, startX);
        EXPECT_EQ(g_SaveData.m_nLives, lives);
        break;
      case Leads::WORLD_MAP:
        // The walker back on the meadow, which stays cleared.
        ASSERT_TRUE(d.RunUntilScene(SCENE_WORLDMAP, MAP_WALK, 200));
        EXPECT_EQ(g_SaveData.m_nMapX, 9);
        EXPECT_EQ(g_SaveData.m_nMapY, 5);
        EXPECT_EQ(g_SaveData.WorldFlag(MEADOW_WORLD), 1);
        break;
      case Leads::TITLE:
        // The title menu, its cursor on the item the game was started with; nothing closes.
        ASSERT_TRUE(d.RunUntilScene(SCENE_TITLE, TITLE_MENU, 200));
        EXPECT_EQ(d.Row(), 1);
        EXPECT_EQ(d.CloseRequests(), 0);
        break;
    }
  }
}

// Before the meadow's world is cleared the story mode offers neither retry nor the way back to the
// map: the menu shows quit and continue only.
TEST(DemoPause, AWorldNotYetClearedOffersOnlyQuitAndContinue) {
  MenuDriver d(SCENE_TITLE);
  RecordedText text;
  ASSERT_TRUE(NewGameToTheMeadow(d));
  PlaySomeOfTheMeadow(d, 40);
  TapSpace(d);
  ASSERT_EQ(d.State(), PLAY_PAUSE);
  text.Take();
  d.Frame();
  const std::string drawn = text.Take();
  EXPECT_TRUE(EndsWith(drawn, QUIT + CONTINUE));
  EXPECT_EQ(drawn.find(RETRY), std::string::npos);
  EXPECT_EQ(drawn.find(TO_MAP), std::string::npos);
  // The cursor keeps to the two rows: down from "つづける" goes round to "しゅうりょう".
  d.Press(INPUT_DOWN);
  EXPECT_EQ(d.Row(), 0);
}

}  // namespace
}  // namespace t4::test
