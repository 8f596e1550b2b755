// The demo's first definitions and the stages of the first two map points (map characters: see
// demo_stage_kit.h).
#include <string>
#include <vector>

#include "data/flow_kinds.h"
#include "data/palette.h"
#include "data/stage.h"
#include "demo_project.h"
#include "demo_stage_kit.h"

namespace demo {
namespace {

// Left and right move the hero while they are held. Button 1 jumps once per press with SOUND_JUMP,
// and button 2 fires a shot of power 1 at speed 60 with SOUND_SHOT.
cCharaDef Hero() {
  cCharaDef hero = Chara("主人公", GFX_HERO, 3,
                         {KeyFlow(KEY_LEFT, true, {Move(CMD_STRAIGHT_MOVE, DIR_LEFT, 30, 1)}),
                          KeyFlow(KEY_RIGHT, true, {Move(CMD_STRAIGHT_MOVE, DIR_RIGHT, 30, 1)}),
                          KeyFlow(KEY_BUTTON1, false, {Command(CMD_JUMP, {SOUND_JUMP, 0, 7})}),
                          KeyFlow(KEY_BUTTON2, false, {Shot(60, 1, SOUND_SHOT)})});
  // WriteStage turns every placement with a nonzero controller to face left, so controller 0 keeps
  // the hero facing right, into the stage.
  hero.m_cController = 0;
  hero.m_cFixedFacing = 0;
  return hero;
}

}  // namespace

// The definitions every stage of the demo places from; the common palette holds them too.
cPalette Definitions() {
  cPalette p;
  // BLK_COUNT is 8: index 0 stays a default entry and 1 to 7 are filled. Each graphic number
  // matches the cell BlockSheet draws for that block, from 1 (ground) to 7 (cave rock).
  p.m_Blocks.resize(BLK_COUNT);
  p.m_Blocks[BLK_GROUND] = Block("草地", 1, 1);
  p.m_Blocks[BLK_EARTH] = Block("土", 2, 1);
  p.m_Blocks[BLK_BRICK] = Block("レンガ", 3, 1);
  p.m_Blocks[BLK_PLATFORM] = Block("足場", 4, 1);
  p.m_Blocks[BLK_SPIKES] = Block("トゲ", 5, 2);
  p.m_Blocks[BLK_SPRING] = Block("ジャンプ台", 6, 1, 1, 12);
  p.m_Blocks[BLK_ROCK] = Block("岩", 7, 1);

  // CHR_COUNT is 5, so only indices 1 to 4 exist here. MoreDefinitions grows the list to
  // CHR_MORE_COUNT, which is why 'L', 'U', 'X' and 'j' fail with this palette.
  p.m_Charas.resize(CHR_COUNT);
  p.m_Charas[CHR_HERO] = Hero();
  // Walks and turns back at walls and ledges.
  p.m_Charas[CHR_SLIME] =
      Enemy("スライム", GFX_SLIME, 1, 100, {Flow(TRIG_ALWAYS, {Move(CMD_GROUND_TURN_MOVE, DIR_FORWARD, 10, 30)})});
  // Flies through the air, bobbing up and down.
  cCharaDef bird =
      Enemy("トリ", GFX_BIRD, 1, 200,
            {Flow(TRIG_ALWAYS, {Move(CMD_STRAIGHT_MOVE, DIR_UP, 10, 6), Move(CMD_STRAIGHT_MOVE, DIR_DOWN, 10, 6)})});
  bird.m_cFlight = 1;
  p.m_Charas[CHR_BIRD] = bird;
  // Marches on, turns at a wall, and throws a fireball now and then.
  p.m_Charas[CHR_KNIGHT] =
      Enemy("ナイト", GFX_KNIGHT, 3, 500,
            {Flow(TRIG_ALWAYS, {Move(CMD_STRAIGHT_MOVE, DIR_FORWARD, 8, 10)}),
             Flow(TRIG_BLOCK_SIDE, {Command(CMD_TURN)}), Flow(TRIG_ALWAYS, {Command(CMD_WAIT), Shot(40, 1, 0)})});
  // The third flow's first command is its CMD_WAIT. Its time is set here, to 30, because Command
  // is given none, and the indices depend on the order of the flows above.
  p.m_Charas[CHR_KNIGHT].m_Flows[2].m_Cmds[0].m_sTime = 30;
  // Flows of one group run one at a time: the knight walks while it waits to throw.
  p.m_Charas[CHR_KNIGHT].m_Flows[0].m_cGroup = 1;

  // ITM_COUNT is 3, with the coin at 1 and the goal at 2.
  p.m_Items.resize(ITM_COUNT);
  // The coin carries no commands. The goal shows the star graphic and holds the clear command as
  // its only command.
  p.m_Items[ITM_COIN] = Item("コイン", GFX_COIN, SOUND_COIN);
  // Taking the star clears the stage and goes on to the next one of the series.
  p.m_Items[ITM_GOAL] = Item("ゴール", GFX_STAR, SOUND_COIN, {ClearCommand()});
  return p;
}

namespace {

// Each entry gives the file, title, background colour, time limit in seconds (0 for none) and
// rows. It has no finish and sets carryFirstItem, so characters keep the stored item placement 0.
// Every row of a stage must match its first row's width, or WriteStage fails.
const StageText STAGES[] = {
    {"data\\stg4\\demo1-1.stg4_001",
     "はじまりの草原",
     11 * 16 + 12,
     0,
     {
         "........................................",
         "........................................",
         "........................................",
         "........................................",
         "........................................",
         "........................................",
         "...................ccc..................",
         "...................===..................",
         "........................................",
         "..........ccc.............b.............",
         "..........===...........................",
         "............................ccc.......G.",
         ".H.....s..........K.........===.......B.",
         "##########....##S######.....############",
         "##########^^^^#########^^^^^############",
     },
     nullptr,
     true},
    {"data\\stg4\\demo1-2.stg4_001",
     "風の丘",
     11 * 16 + 10,
     300,
     {
         "............................................................",
         "............................................................",
         "............................................................",
         "............................................................",
         "..........................b.................................",
         "......................................ccc...................",
         "..............ccc.....................===.........b.........",
         "..............===...........................................",
         "..........................ccc...............................",
         ".........................=====.........................ccc..",
         "..........................................=====........===.G",
         "..............................s..................K.......B.B",
         ".H.....s...........K.....................s..........s....B.B",
         "########.....#####S####....################....#############",
         "########^^^^^##########^^^^################^^^^#############",
     },
     nullptr,
     true},
    {"data\\stg4\\demo2-1.stg4_001",
     "石の洞窟",
     14 * 16 + 2,
     300,
     {
         "RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR",
         "R..........................................................R",
         "R..........................................................R",
         "R..........................................................R",
         "R...........ccc.......................b....................R",
         "R...........BBB...................................ccc......R",
         "R.........................ccc.....................BBB......R",
         "R.........................BBB..............................R",
         "R.......................................BBBB...............R",
         "R..........................................................R",
         "R..................BBB...............K.....................R",
         "R.......s...........K......s.......BBBBBB.........s......G.R",
         "R.H.........BBB............................................R",
         "RRRRRRRRRRRRRRRRR^^^^RRRRRRRRRRRRRRRRRRRRRR^^^RRRRRRRSRRRRRR",
         "RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR",
     },
     nullptr,
     true},
};

}  // namespace

// Writes the common palette and then each stage. && stops at the first failure, so nothing after
// it is written.
bool WriteStages() {
  const cPalette defs = Definitions();
  // The common palette gets only these first definitions, not the entries MoreDefinitions adds.
  g_CommonPalette = defs;
  bool ok = g_CommonPalette.SaveToFile("data\\CommonPalette.cplt4") != 0;
  for (const StageText& stage : STAGES) ok = ok && WriteStage(stage, defs);
  // The later and challenge stages are written only if everything above succeeded.
  return ok && WriteMoreStages() && WriteChallengeStages();
}

}  // namespace demo
