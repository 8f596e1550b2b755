// Stage numbers that parse but that no editor writes: doubles that are not finite, and int32
// settings at the ends of their range (hit boxes, scroll limits), played through the stage with
// bodies and shots of every size.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/report_log.h"
#include "data/data_file.h"
#include "data/ed_move.h"
#include "data/stage_file.h"
#include "stage/chara.h"
#include "stage/fire.h"
#include "stage/hero.h"
#include "stage/scene_play.h"
#include "stage/scroll.h"
#include "stage/shot.h"
#include "support/stage_harness.h"
#include "support/temp_dir.h"

#include "cmd_builders.h"
#include "play_constants.h"

namespace t4::test {
namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INFINITE = std::numeric_limits<double>::infinity();

// The hero over a floor, two tiles to fall.
cStage FallingHeroStage() {
  return WithPlainBodies(StageFromRows({
      "........................",
      "..H.....................",
      "........................",
      "........................",
      "########################",
  }));
}

// The hero, a walking and a flying character and an item, over a floor.
cStage CrowdedStage() {
  return StageFromRows({
      "........................",
      "..H...w....f....c.......",
      "........................",
      "########################",
  });
}

// Every value of a stage's box setting set to `v`.
template <typename Values>
void FillBoxes(Values& values, int32_t v) {
  for (int32_t& value : values) value = v;
}

// Saves `stage` as a numbered stage file of the project and loads and starts it as the game
// does, with a report log in the project folder; the log's text, or a failure.
::testing::AssertionResult StartSaved(StageHarness& h, cStage stage, std::string* log) {
  const std::string path = (h.ProjectDir() / "data" / "stg4" / "numbers.stg4_001").string();
  if (!InitReportLog(t4::platform::SystemPath((h.ProjectDir() / "Report_Game.txt").string())))
    return ::testing::AssertionFailure() << "no report log";
  if (!stage.SaveToFile(path.c_str())) return ::testing::AssertionFailure() << "cannot save " << path;
  if (!h.StartFile("data\\stg4\\numbers.stg4")) return ::testing::AssertionFailure() << "the stage did not load";
  if (h.RunUntilState(PLAY_PLAY) < 0) return ::testing::AssertionFailure() << "the stage did not start";
  *log = ReadFile(h.ProjectDir() / "Report_Game.txt");
  return ::testing::AssertionSuccess();
}

TEST(StageNumbersPlay, ANonFiniteNumberInAStageFileIsLoggedByNameAndTakesTheMembersDefault) {
  struct Case {
    const char* name;
    std::function<void(cStage&)> damage;
    std::function<double()> loaded;
    double expected;
    const char* member;  // as the line names it
  };
  // The saved gravity step, derived from the gravity, is no number either: it gets no line.
  const std::vector<Case> cases = {
      {"gravity NaN", [](cStage& s) { s.m_dGravity = NOT_A_NUMBER; }, [] { return g_Stage.m_dGravity; }, 0.4,
       "m_dGravity"},
      {"gravity +inf", [](cStage& s) { s.m_dGravity = INFINITE; }, [] { return g_Stage.m_dGravity; }, 0.4,
       "m_dGravity"},
      {"gravity -inf", [](cStage& s) { s.m_dGravity = -INFINITE; }, [] { return g_Stage.m_dGravity; }, 0.4,
       "m_dGravity"},
      {"layer ratio", [](cStage& s) { s.m_Backgrounds.At(0).m_dRatioY = -INFINITE; },
       [] { return g_Stage.m_Backgrounds.At(0).m_dRatioY; }, 0.1, "m_dRatioY"},
      {"layer auto-scroll speed", [](cStage& s) { s.m_Backgrounds.At(0).m_dAutoSpeedX = NOT_A_NUMBER; },
       [] { return g_Stage.m_Backgrounds.At(0).m_dAutoSpeedX; }, 0.0, "m_dAutoSpeedX"},
      {"brake of a hero's move command",
       [](cStage& s) {
         cFlowCommand move = Command(CMD_STRAIGHT_MOVE, {});
         MakeEdMove(move.m_pMove);
         move.m_pMove->m_dBrake = NOT_A_NUMBER;
         s.m_CharaPlaces.At(0).m_Flows.push_back(TriggeredFlow(TRIG_NONE, {move}));
       },
       [] { return g_Stage.m_CharaPlaces.At(0).m_Flows.At(0).m_Cmds.At(0).m_pMove->m_dBrake; }, 1.0, "m_dBrake"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StageHarness h;
    cStage stage = FallingHeroStage();
    c.damage(stage);
    std::string log;
    ASSERT_TRUE(StartSaved(h, stage, &log));
    EXPECT_EQ(c.loaded(), c.expected);
    EXPECT_NE(log.find(std::string("numbers.stg4_001 の数値が不正です！（") + c.member +
                       " が有限の実数ではありません、位置 "),
              std::string::npos)
        << log;
    // One line for the damaged number, none for what the stage derives from it.
    int lines = 0;
    for (size_t at = log.find("の数値が不正です"); at != std::string::npos; at = log.find("の数値が不正です", at + 1))
      ++lines;
    EXPECT_EQ(lines, 1) << log;
    EXPECT_TRUE(std::isfinite(g_Stage.m_dGravityStep));
  }
}

TEST(StageNumbersPlay, AFileFullOfNonFiniteNumbersKeepsTheLogShort) {
  // Two damaged numbers in each of 200 layers: every one takes its default, but the log names
  // only the first few, then says there are more.
  StageHarness h;
  cStage stage = FallingHeroStage();
  cBackground layer = stage.m_Backgrounds.At(0);
  layer.m_dRatioX = NOT_A_NUMBER;
  layer.m_dRatioY = INFINITE;
  stage.m_Backgrounds.assign(200, layer);
  std::string log;
  ASSERT_TRUE(StartSaved(h, stage, &log));
  for (const cBackground& loaded : g_Stage.m_Backgrounds) {
    EXPECT_EQ(loaded.m_dRatioX, 0.1);
    EXPECT_EQ(loaded.m_dRatioY, 0.1);
  }
  int lines = 0;
  for (size_t at = log.find("の数値が不正です"); at != std::string::npos; at = log.find("の数値が不正です", at + 1))
    ++lines;
  EXPECT_EQ(lines, REPLACED_VALUE_LINES_MAX + 1) << log;
  EXPECT_NE(log.find("の数値が不正です！（ほかにもあります、位置 "), std::string::npos) << log;
}

TEST(StageNumbersPlay, AStageWithNonFiniteGravityPlaysAsOneWithTheDefault) {
  // The hero's fall, frame by frame, under the default gravity.
  std::vector<double> expected;
  {
    StageHarness h;
    cStage stage = FallingHeroStage();
    stage.m_dGravity = 0.4;
    std::string log;
    ASSERT_TRUE(StartSaved(h, stage, &log));
    for (int i = 0; i < 40; ++i) {
      h.Frame();
      expected.push_back(h.Hero().m_dY);
    }
    ASSERT_EQ(h.Hero().m_bAirborne, 0);
  }
  for (double gravity : {NOT_A_NUMBER, INFINITE, -INFINITE}) {
    SCOPED_TRACE(gravity);
    StageHarness h;
    cStage stage = FallingHeroStage();
    stage.m_dGravity = gravity;
    std::string log;
    ASSERT_TRUE(StartSaved(h, stage, &log));
    std::vector<double> fall;
    for (int i = 0; i < 40; ++i) {
      h.Frame();
      fall.push_back(h.Hero().m_dY);
    }
    EXPECT_EQ(fall, expected);
    EXPECT_EQ(h.Hero().m_bDead, 0);
    EXPECT_EQ(h.CloseRequests(), 0);
  }
}

// The boxes the hero takes from the stage, each as wide and as tall as an int32 can be; the view
// of its boxes lists the largest first.
TEST(StageNumbersPlay, HeroBoxesAtTheEndsOfTheInt32RangePlayAndSortByArea) {
  struct Case {
    const char* name;
    std::function<void(cStage&, int32_t)> set;
    int largestKind;  // 0 body, 1 box A, 2 box C, 3 box B
  };
  const std::vector<Case> cases = {
      {"body", [](cStage& s, int32_t v) { s.m_HeroBoxA[0] = s.m_HeroBoxA[1] = v; }, 0},
      {"box A", [](cStage& s, int32_t v) { s.m_HeroBoxB[0] = s.m_HeroBoxB[1] = v; }, 1},
      {"box B", [](cStage& s, int32_t v) { s.m_HeroBoxC[0] = s.m_HeroBoxC[1] = v; }, 3},
      {"box C", [](cStage& s, int32_t v) { s.m_HeroBoxC[2] = s.m_HeroBoxC[3] = v; }, 2},
  };
  for (const Case& c : cases) {
    for (int32_t size : {INT32_MAX, INT32_MIN}) {
      SCOPED_TRACE(testing::Message() << c.name << " " << size);
      StageHarness h;
      cStage stage = FallingHeroStage();
      c.set(stage, size);
      h.Start(stage);
      ASSERT_GE(h.RunUntilState(PLAY_PLAY), 0);
      h.Frames(10);
      ASSERT_EQ(h.Hero().m_HitBoxView.size(), 4u);
      // A box of INT32_MIN x INT32_MIN has the largest area too: 2^62.
      EXPECT_EQ(h.Hero().m_HitBoxView.front().nKind, c.largestKind);
      EXPECT_EQ(h.CloseRequests(), 0);
    }
  }
}

// Every other box and the map's extent in dots, at the ends of the int32 range, with characters,
// a flier and an item on the map: the stage plays on and nothing asks to close.
TEST(StageNumbersPlay, BoxesAndExtentsAtTheEndsOfTheInt32RangePlay) {
  struct Case {
    const char* name;
    std::function<void(cStage&, int32_t)> set;
  };
  const std::vector<Case> cases = {
      {"character base box", [](cStage& s, int32_t v) { FillBoxes(s.m_CharaBoxA, v); }},
      {"character body box", [](cStage& s, int32_t v) { FillBoxes(s.m_CharaBoxB, v); }},
      {"character shot box", [](cStage& s, int32_t v) { FillBoxes(s.m_CharaBoxC, v); }},
      {"shot boxes", [](cStage& s, int32_t v) { FillBoxes(s.m_ShotBoxes, v); }},
      {"item box", [](cStage& s, int32_t v) { FillBoxes(s.m_ItemBox, v); }},
      {"every hero box",
       [](cStage& s, int32_t v) {
         FillBoxes(s.m_HeroBoxA, v);
         FillBoxes(s.m_HeroBoxB, v);
         FillBoxes(s.m_HeroBoxC, v);
       }},
      {"extent across", [](cStage& s, int32_t v) { s.m_nAreaWidth = v; }},
      {"extent down", [](cStage& s, int32_t v) { s.m_nAreaHeight = v; }},
  };
  for (const Case& c : cases) {
    for (int32_t value : {INT32_MAX, INT32_MIN}) {
      SCOPED_TRACE(testing::Message() << c.name << " " << value);
      StageHarness h;
      cStage stage = CrowdedStage();
      c.set(stage, value);
      h.Start(stage);
      ASSERT_GE(h.RunUntilState(PLAY_PLAY), 0);
      h.Frames(40);
      EXPECT_EQ(h.CloseRequests(), 0);
    }
  }
}

// What the program keeps of a sum or product worked out in 64 bits.
int32_t Held(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
int64_t Trunc(double v) { return static_cast<int64_t>(v); }

// A body's sizes are its base sizes times its size, held; its far edges follow its position.
void ExpectScaledBody(const cStageObject& o, int size) {
  EXPECT_EQ(o.m_nHitWidth, Held(int64_t{size} * o.m_nBaseHitWidth));
  EXPECT_EQ(o.m_nHitHeight, Held(int64_t{size} * o.m_nBaseHitHeight));
  EXPECT_EQ(o.m_nDrawOffsetX, Held(int64_t{size} * o.m_nBaseDrawOffsetX));
  EXPECT_EQ(o.m_nDrawOffsetY, Held(int64_t{size} * o.m_nBaseDrawOffsetY));
  EXPECT_EQ(o.m_nDrawWidth, Held(int64_t{size} * o.m_nBaseDrawWidth));
  EXPECT_EQ(o.m_nDrawHeight, Held(int64_t{size} * o.m_nBaseDrawHeight));
  EXPECT_EQ(o.m_dRight, o.m_dX + o.m_nHitWidth - 1);
  EXPECT_EQ(o.m_dBottom, o.m_dY + o.m_nHitHeight - 1);
}

// The screen rectangle of a body with a fixed view: its position less the draw offset and the
// view, held, and its drawn size on from there.
void ExpectScreenRect(const cStageObject& o, int64_t left, int64_t top) {
  EXPECT_EQ(o.m_rcScreen[0], Held(left));
  EXPECT_EQ(o.m_rcScreen[1], Held(top));
  EXPECT_EQ(o.m_rcScreen[2], Held(left + o.m_nDrawWidth - 1));
  EXPECT_EQ(o.m_rcScreen[3], Held(top + o.m_nDrawHeight - 1));
}

void ExpectHeroScreenRect(cHero& hero) {
  hero.UpdateHeroScreenRect();
  const double sx = ScrollX().m_dPos, sy = ScrollY().m_dPos;
  ExpectScreenRect(hero, Trunc(hero.m_dX - sx - hero.m_nDrawOffsetX), Trunc(hero.m_dY - sy - hero.m_nDrawOffsetY));
}

void ExpectCharaScreenRect(cStageObject& o) {
  o.UpdateScreenRect();
  const int64_t sx = Trunc(ScrollX().m_dPos), sy = Trunc(ScrollY().m_dPos);
  if (o.m_bFly)
    ExpectScreenRect(o, Trunc(o.m_dX) - sx - o.m_nDrawOffsetX, Trunc(o.m_dY) - sy - o.m_nDrawOffsetY);
  else
    ExpectScreenRect(o, Trunc(o.m_dX - o.m_nDrawOffsetX - sx), Trunc(o.m_dY - o.m_nDrawOffsetY - sy));
}

// A shot's contact box is its base box times its size, held, and lies at its truncated position.
void ExpectScaledShot(const cShot& s, int size) {
  EXPECT_EQ(s.m_nHitOffsetX, Held(int64_t{size} * s.m_nBaseHitOffsetX));
  EXPECT_EQ(s.m_nHitOffsetY, Held(int64_t{size} * s.m_nBaseHitOffsetY));
  EXPECT_EQ(s.m_nHitBoxWidth, Held(int64_t{size} * s.m_nBaseHitBoxWidth));
  EXPECT_EQ(s.m_nHitBoxHeight, Held(int64_t{size} * s.m_nBaseHitBoxHeight));
  EXPECT_EQ(s.m_dHitLeft, static_cast<double>(Trunc(s.m_dX) + s.m_nHitOffsetX));
  EXPECT_EQ(s.m_dHitRight, s.m_dHitLeft + s.m_nHitBoxWidth - 1);
  EXPECT_EQ(s.m_dHitTop, static_cast<double>(Trunc(s.m_dY) + s.m_nHitOffsetY));
  EXPECT_EQ(s.m_dHitBottom, s.m_dHitTop + s.m_nHitBoxHeight - 1);
}

// Where one shot of a single-shot formation fired right by `shooter` is placed, before the grid
// holds it: each formation's rule on the shooter's (or, for the last three, the hero's) screen
// rectangle, worked out in 64 bits and held.
std::pair<int64_t, int64_t> PlacedShot(int formation, const cStageObject& shooter, const cStageObject& hero,
                                       int64_t side) {
  const int64_t sx = Trunc(ScrollX().m_dPos), sy = Trunc(ScrollY().m_dPos);
  const int* r = shooter.m_rcScreen;
  const int* t = hero.m_rcScreen;
  const int64_t half = side >> 1;
  switch (formation) {
    case 0:  // a row across the fired direction, from the muzzle
    case 2:  // a fan from the muzzle
      return {Held(sx + r[2] + 1), Held(sy + (shooter.m_nDrawHeight >> 1) + r[1] - half)};
    case 1:  // a column standing on the shooter's foot
      return {Held(sx + r[2] + 1), Held(sy + r[3] - side + 1)};
    case 3:  // lightning from the view's edge, level with the target
      return {sx, Held(sy + (hero.m_nDrawHeight >> 1) + t[1] - half)};
    case 4:  // a burst from the shooter's centre
      return {Held(Trunc(int64_t{r[0]} + (shooter.m_nDrawWidth >> 1) + ScrollX().m_dPos - half)),
              Held(Trunc(int64_t{r[1]} + (shooter.m_nDrawHeight >> 1) + ScrollY().m_dPos - half))};
    default:  // a ring of no radius round the target
      return {Held(Trunc(int64_t{t[0]} + (hero.m_nDrawWidth >> 1) + ScrollX().m_dPos - half)),
              Held(Trunc(int64_t{t[1]} + (hero.m_nDrawHeight >> 1) + ScrollY().m_dPos - half))};
  }
}

// A shot narrower or lower than the border is held inside the grid.
int64_t HeldInGrid(int64_t at, int32_t size, const cScroll& axis) {
  if (size >= axis.m_nBorder * 32) return at;
  if (at < 0) return 0;
  if (at + size - 1 >= axis.m_nGridExtent) return int64_t{axis.m_nGridExtent} - size;
  return at;
}

// The hero and two characters of size 1, 2 and 127, every box of the stage at an end of the int32
// range or at an ordinary size, each firing shots of its own size in every formation, then a few
// frames of play and drawing: sizes, boxes, screen rectangles and the shots' places follow the
// rules, held at the ends of the range.
TEST(StageNumbersPlay, BodiesAndShotsOfEverySizeUnderBoxesAtTheEndsOfTheInt32Range) {
  for (int size : {1, 2, 127}) {
    for (int32_t box : {INT32_MAX, INT32_MIN, 24}) {
      SCOPED_TRACE(testing::Message() << "size " << size << ", boxes " << box);
      StageHarness h;
      cStage stage = CrowdedStage();
      FillBoxes(stage.m_HeroBoxA, box);
      FillBoxes(stage.m_HeroBoxB, box);
      FillBoxes(stage.m_HeroBoxC, box);
      FillBoxes(stage.m_CharaBoxA, box);
      FillBoxes(stage.m_CharaBoxB, box);
      FillBoxes(stage.m_CharaBoxC, box);
      FillBoxes(stage.m_ShotBoxes, box);
      FillBoxes(stage.m_ItemBox, box);
      for (cCharaDef& def : stage.m_CharaPlaces) def.m_cSize = static_cast<int8_t>(size);
      h.Start(stage);
      ASSERT_GE(h.RunUntilState(PLAY_PLAY), 0);
      h.Frames(2);
      cHero& hero = h.Hero();
      std::vector<cCharaBase*> shooters = {&hero};
      for (cChara* c : h.Charas()) shooters.push_back(c);
      // Characters whose bodies reach past the grid leave the stage at once; under the smallest
      // boxes both stay at every size and fire too.
      if (box == INT32_MIN) {
        ASSERT_EQ(shooters.size(), 3u);
      }
      for (cCharaBase* shooter : shooters) {
        ExpectScaledBody(*shooter, size);
        if (shooter == &hero)
          ExpectHeroScreenRect(hero);
        else
          ExpectCharaScreenRect(*shooter);
      }

      cEdShot p;
      p.m_cFormTarget = 1;
      p.m_cDir = 3;
      p.m_cAngleMirror = 0;
      p.m_cSize = static_cast<int8_t>(size);
      p.m_sSpeed = 40;
      cFlowCommand shot;
      shot.m_cKind = CMD_SHOT;
      for (int formation = 0; formation < SHOT_FORMATION_COUNT; ++formation) {
        SCOPED_TRACE(testing::Message() << "formation " << formation);
        p.m_cFormation = static_cast<int8_t>(formation);
        p.m_cCount = 1;
        p.m_sFormParam[0] = p.m_sFormParam[2] = 0;
        p.m_sFormParam[1] = 1;  // one column of lightning
        for (cCharaBase* shooter : shooters) {
          SCOPED_TRACE(shooter == &hero ? "the hero fires" : "a character fires");
          const size_t before = h.Scene().m_Shots.size();
          FireShot(h.Scene().m_Shots, *shooter, shot, p);
          ASSERT_EQ(h.Scene().m_Shots.size(), before + 1);
          const cShot& fired = h.Scene().m_Shots.back();
          ExpectScaledBody(fired, size);
          ExpectScaledShot(fired, size);
          const auto [x, y] = PlacedShot(formation, *shooter, hero, int64_t{size} * 16);
          EXPECT_EQ(fired.m_dX, static_cast<double>(HeldInGrid(x, fired.m_nHitWidth, ScrollX())));
          EXPECT_EQ(fired.m_dY, static_cast<double>(HeldInGrid(y, fired.m_nHitHeight, ScrollY())));
        }
        // Three at a time, spaced and in two columns.
        p.m_cCount = 3;
        p.m_sFormParam[0] = p.m_sFormParam[2] = 1;
        p.m_sFormParam[1] = 2;
        for (cCharaBase* shooter : shooters) FireShot(h.Scene().m_Shots, *shooter, shot, p);
      }
      // A few frames of play and drawing with every shot on the map.
      h.Frames(3);
      ExpectScaledBody(hero, size);
      ExpectHeroScreenRect(hero);
      for (cShot& s : h.Scene().m_Shots) {
        ExpectScaledBody(s, size);
        ExpectScaledShot(s, size);
        ExpectCharaScreenRect(s);
      }
      EXPECT_EQ(h.CloseRequests(), 0);
    }
  }
}

// Scroll limits whose tile numbers lie far outside the map: the limit is the edge of that tile,
// so a lower limit left of the grid lets the view follow the hero to the grid's edge.
TEST(StageNumbersPlay, ScrollLimitsAtTheEndsOfTheInt32RangeKeepTheirMeaning) {
  struct Case {
    const char* name;
    std::function<void(cStage&, int32_t)> set;
    int32_t farther, near;  // the damaged tile and one that means the same for this map
  };
  const std::vector<Case> cases = {
      {"left", [](cStage& s, int32_t t) { s.m_nLimitLeftOn = 1, s.m_nLimitLeft = t; }, INT32_MIN, -10},
      {"top", [](cStage& s, int32_t t) { s.m_nLimitTopOn = 1, s.m_nLimitTop = t; }, INT32_MIN, -10},
      // An upper limit left of the lower one is raised to it.
      {"right", [](cStage& s, int32_t t) { s.m_nLimitRightOn = 1, s.m_nLimitRight = t; }, INT32_MIN, -5},
      {"bottom", [](cStage& s, int32_t t) { s.m_nLimitBottomOn = 1, s.m_nLimitBottom = t; }, INT32_MIN, -5},
  };
  // The hero near the top left corner of a map larger than the view.
  const std::vector<std::string> rows = {
      "........................", ".H......................", "........................", "........................",
      "........................", "........................", "........................", "........................",
      "........................", "........................", "........................", "........................",
      "........................", "........................", "........................", "........................",
      "........................", "########################",
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double positions[2][2] = {};
    for (int k = 0; k < 2; ++k) {
      StageHarness h;
      cStage stage = WithPlainBodies(StageFromRows(rows));
      c.set(stage, k == 0 ? c.farther : c.near);
      h.Start(stage);
      ASSERT_GE(h.RunUntilState(PLAY_PLAY), 0);
      h.Frames(5);
      positions[k][0] = h.Scene().m_ScrollX.m_dPos;
      positions[k][1] = h.Scene().m_ScrollY.m_dPos;
      EXPECT_EQ(h.CloseRequests(), 0);
    }
    EXPECT_EQ(positions[0][0], positions[1][0]);
    EXPECT_EQ(positions[0][1], positions[1][1]);
  }
}

// A hero whose position is no number (a stage installed with a NaN gravity, as the loader left
// it before the number was checked) is drawn with its gauges without any arithmetic going wrong.
TEST(StageNumbersPlay, GaugesOfAHeroWhosePositionIsNoNumberAreDrawnSafely) {
  StageHarness h;
  cStage stage = FallingHeroStage();
  stage.m_dGravity = NOT_A_NUMBER;
  h.Start(stage);
  ASSERT_GE(h.RunUntilState(PLAY_PLAY), 0);
  h.Frames(2);
  ASSERT_TRUE(std::isnan(h.Hero().m_dY));
  h.Hero().m_HpGauge.nFrames = 120;
  h.Hero().m_HpGauge.nLength = 30;
  h.Hero().m_SpGauge.nFrames = 120;
  h.Hero().m_SpGauge.dMoving = -10.0;
  h.Frames(3);
  EXPECT_EQ(h.CloseRequests(), 0);
}

}  // namespace
}  // namespace t4::test
