// The numeric vocabulary of flows: command categories and kinds with their parameter counts,
// item-command kinds, flow triggers, condition kinds, comparison operators and value operations.
#pragma once

#include <cstdint>
#include <string>

#include "core/safe_containers.h"

// Command categories.
constexpr int CMDCAT_FLOW = 0;
constexpr int CMDCAT_ITEM = 1;

// Command kinds (category CMDCAT_FLOW).
enum CmdKind : int {
  CMD_NONE = 0,
  CMD_WAIT,
  CMD_STRAIGHT_MOVE,
  CMD_GROUND_TURN_MOVE,
  CMD_CIRCLE_MOVE,
  CMD_CHARGE_MOVE,
  CMD_HOMING_MOVE,
  CMD_SCREEN_AVOID_MOVE,
  CMD_STOP_MOVE,
  CMD_TURN,
  CMD_JUMP,
  CMD_SHOT,
  CMD_SWORD,
  CMD_SUMMON_BLOCK,
  CMD_SUMMON_CHARA,
  CMD_SUMMON_ITEM,
  CMD_FLOW_CONTROL,
  CMD_STAGE_CLEAR,
  CMD_GAME_WAIT,
  CMD_MESSAGE,
  CMD_WARP,
  CMD_SET_TARGET,
  CMD_STATUS,
  CMD_STATUS2,
  CMD_VANISH,
  CMD_GET_ITEM,
  CMD_CHANGE_GRAPHIC,
  CMD_CHANGE_ANIMESET,
  CMD_PLAY_ANIME,
  CMD_EFFECT,
  CMD_CHARA_EFFECT,
  CMD_SCREEN_EFFECT,
  CMD_PICTURE,
  CMD_SCREEN_COLOR,
  CMD_BACKGROUND,
  CMD_SOUND,
  CMD_BGM,
  CMD_CODE,
  CMD_ARRANGE,
  CMD_LOOP,
  CMD_KIND_COUNT
};

// Parameters of the jump command. The mode: 0 the height is fixed; 1 the jump rises while the keys
// of the flow's last key condition are held (heroes only); 2 the height follows the run-up speed
// (heroes only): the full height from the full speed up, the low height at the low speed and below.
// Speeds in 0.1 dot per frame, heights in half blocks.
enum : int { JP_MODE = 0, JP_FULL_SPEED = 1, JP_HEIGHT = 2, JP_LOW_SPEED = 3, JP_LOW_HEIGHT = 4 };
// Parameters of the turn command: which way to face (left, right, toward or away from a target or
// the last block hit).
enum : int { TNP_WAY = 0 };
// Parameters of the flow-control command: the operation, the scope, the flow ID of the ID scope
// and the owner of the flows (0 self, 1-4 the target slots).
enum : int { FCP_OPERATION = 0, FCP_SCOPE = 1, FCP_ID = 2, FCP_OWNER = 3 };
// Parameters of the stage clear: where play goes next (the next number, number SCP_NUMBER, the
// command's path, world clear), the world-map position after the clear when SCP_SET_MAP_POSITION
// is set, and the start position and facing in the next stage when SCP_SET_START is set.
enum : int {
  SCP_NEXT = 0,
  SCP_NUMBER = 1,
  SCP_SET_MAP_POSITION = 2,
  SCP_MAP_X = 3,
  SCP_MAP_Y = 4,
  SCP_SET_START = 5,
  SCP_START_X = 6,
  SCP_START_Y = 7,
  SCP_START_FACING = 8,
};
// Parameters of the set-target command: the slot, the rule, the group searched (or every group),
// the nearest search's range, the search's filters (excluded ID, the two invincibilities, block
// characters; a character ID; a character variable compared with a value by a CMP_* operator),
// and what happens when nothing is found.
enum : int {
  TGP_SLOT = 0,
  TGP_RULE = 1,
  TGP_GROUP = 2,
  TGP_ALL_GROUPS = 3,
  TGP_RANGE = 4,
  TGP_EXCLUDE_ID = 5,
  TGP_EXCLUDE_INVINCIBLE1 = 6,
  TGP_EXCLUDE_INVINCIBLE2 = 7,
  TGP_EXCLUDE_BLOCK = 8,
  TGP_BY_ID = 9,
  TGP_CHARA_ID = 10,
  TGP_BY_VAR = 11,
  TGP_VAR = 12,
  TGP_VALUE = 13,
  TGP_OP = 14,
  TGP_NOT_FOUND = 15,
  TGP_COUNT = 16,
};
// Parameters of the game wait: its time in tenths of a second.
enum : int { GWP_TIME = 0 };
// Parameters of the message command.
enum : int {
  MP_PLACEMENT = 0,
  MP_X = 1,
  MP_Y = 2,
  MP_OFFSET_X = 3,
  MP_OFFSET_Y = 4,
  MP_KEEP_INSIDE = 5,
  MP_DURATION = 6,
  MP_TIME = 7,
  MP_FREEZE = 8,
  MP_VARIABLES = 9,
  MP_FIXED = 10,
  MP_REFRESH = 11,
  MP_HAS_ID = 12,
  MP_ID = 13,
  MP_BOX = 14,
  MP_REMOVE = 15,
  MP_REFRESH_PERIOD = 16,
  MP_ONE_FRAME = 17,
  MP_UNIT = 18,
};
// Parameters of the second status command: the owner (0 self, 1-4 the target slots, 5 the
// system), the flag (STATUS2_*), its new value, and the last two arguments of a form change.
enum : int { S2P_OWNER = 0, S2P_FLAG = 1, S2P_VALUE = 2, S2P_KEEP_POSITION = 3, S2P_RESTORE_ON_STOP = 4 };
// Parameters of the vanish command: the rule (VANISH_*), and for the group rules the group and
// whether objects off the screen go too.
enum : int { VNP_RULE = 0, VNP_GROUP = 1, VNP_OFF_SCREEN = 2 };
// Parameters of the get-item command: the palette (PALETTE_COMMON or PALETTE_STAGE) and the item
// definition in it.
enum : int { GIP_PALETTE = 0, GIP_ITEM = 1 };
// Parameters of the graphic change: the image kind (CGP_KIND_CHARA_EXTRA: the database's extra
// character pictures), the graphic number and its offset.
enum : int { CGP_KIND = 0, CGP_GRAPHIC = 1, CGP_OFFSET = 2 };
constexpr int CGP_KIND_CHARA_EXTRA = 4;
// Parameters of the animation-set change and of the animation command (0 plays, else removes).
enum : int { ASP_SET = 0 };
enum : int { PAP_ANIME = 0, PAP_STOP = 1 };
// Parameters of the effect command; the unit of X and Y is 0 blocks, 1 dots.
enum : int {
  EP_NUMBER = 0,
  EP_PLACEMENT = 1,
  EP_X = 2,
  EP_Y = 3,
  EP_OFFSET_X = 4,
  EP_OFFSET_Y = 5,
  EP_SCALE = 6,
  EP_FREEZE = 7,
  EP_UNIT = 8,
};
// Parameters of the character-effect and screen-effect commands: the effect, its run type and
// whether it loops.
enum : int { REP_NUMBER = 0, REP_RUN_TYPE = 1, REP_LOOP = 2 };
// Parameters of the picture command; the unit of X and Y is 0 blocks, 1 dots.
enum : int {
  PP_NUMBER = 0,
  PP_PLACEMENT = 1,
  PP_X = 2,
  PP_Y = 3,
  PP_OFFSET_X = 4,
  PP_OFFSET_Y = 5,
  PP_FRONT = 6,
  PP_SCALE = 7,
  PP_DURATION = 8,
  PP_TIME = 9,
  PP_FREEZE = 10,
  PP_FIXED = 11,
  PP_HAS_ID = 12,
  PP_ID = 13,
  PP_ONE_FRAME = 14,
  PP_UNIT = 15,
};
// Parameters of the screen colour: red, green, blue, percent, restore, duration (tenths of a
// second), blink and blink count.
enum : int {
  COLP_R = 0,
  COLP_G = 1,
  COLP_B = 2,
  COLP_PERCENT = 3,
  COLP_RESTORE = 4,
  COLP_DURATION = 5,
  COLP_BLINK = 6,
  COLP_BLINK_COUNT = 7,
  COLP_COUNT = 8,
};
// Parameters of the background command: the layer and whether to show, hide or toggle it.
enum : int { BGP_LAYER = 0, BGP_SHOW = 1 };
// Parameters of the sound and the music commands (music: 0 stops it; whether it loops).
enum : int { SNDP_NUMBER = 0 };
enum : int { MUSP_NUMBER = 0, MUSP_LOOP = 1 };
// Parameters of the loop command: the repeat count and the number of commands it repeats.
enum : int { LPP_REPEAT = 0, LPP_BODY = 1 };

// Item-command kinds (category CMDCAT_ITEM): 0 empty, 1 change of flows, k = 2..24 is command
// kind k + 15.
constexpr int ITEMCMD_NONE = 0;
constexpr int ITEMCMD_CHANGE_FLOW = 1;
// The first item kind with a command counterpart; from there on the kinds follow the commands'
// order to the last command kind.
constexpr int ITEMCMD_STAGE_CLEAR = 2;
constexpr int ITEMCMD_KIND_OFFSET = CMD_STAGE_CLEAR - ITEMCMD_STAGE_CLEAR;
constexpr int ITEMCMD_KIND_COUNT = CMD_KIND_COUNT - ITEMCMD_KIND_OFFSET;
// The arrange item command (it applies no pending arranges before itself).
constexpr int ITEMCMD_ARRANGE = CMD_ARRANGE - ITEMCMD_KIND_OFFSET;

// Flow triggers.
enum : int {
  TRIG_ALWAYS = 0,
  TRIG_DAMAGED_SETTING,
  TRIG_DAMAGED,
  TRIG_IMPACTED_SETTING,
  TRIG_IMPACTED,
  TRIG_DEATH,
  TRIG_HIT_CHARA,
  TRIG_HIT_BLOCK_CHARA,
  TRIG_ON_BLOCK_CHARA,
  TRIG_HIT_SHOT,
  TRIG_HIT_ITEM,
  TRIG_HIT_BLOCK,
  TRIG_BLOCK_SIDE,
  TRIG_BLOCK_LEFT,
  TRIG_BLOCK_RIGHT,
  TRIG_BLOCK_VERTICAL,
  TRIG_BLOCK_TOP,
  TRIG_BLOCK_BOTTOM,
  TRIG_RIDDEN_BY_HERO,
  TRIG_RIDDEN_BY_CHARA,
  TRIG_ATTACK_DAMAGE_SETTING,
  TRIG_ATTACK_DAMAGE,
  TRIG_ATTACK_IMPACT_SETTING,
  TRIG_ATTACK_IMPACT,
  TRIG_ATTACK_HIT,
  TRIG_BEFORE_STAGE_START,
  TRIG_NONE,
  TRIG_KIND_COUNT
};

// Condition kinds (0 is the empty entry and never holds).
enum : int {
  COND_COMMON_VAR = 1,
  COND_STAGE_VAR,
  COND_CHARA_VAR,
  COND_STATUS,
  COND_STATUS2,
  COND_STATUS3,
  COND_DISTANCE
};

// Comparison operators.
enum : int { CMP_EQ = 0, CMP_NE, CMP_GE, CMP_LE, CMP_GT, CMP_LT, CMP_DIVISIBLE, CMP_NOT_DIVISIBLE };

// Value operations.
enum : int { CALC_SET = 0, CALC_ADD, CALC_SUB, CALC_MUL, CALC_DIV, CALC_MOD, CALC_PERCENT };

// An editor text with a number: for the kind tables the number of int32 parameters.
class cNamedInt {
 public:
  cNamedInt(const char* name, int32_t value) : m_strName(name ? name : ""), m_nValue(value) {}
  std::string m_strName;
  int32_t m_nValue = 0;
};

extern const cSafeVector<cNamedInt>& g_CmdKindTable;
extern const cSafeVector<cNamedInt>& g_ItemCmdKindTable;

// Parameter count of a command kind of the category, or -1 for a kind outside the tables.
int GetCmdParamCount(int nCategory, int nKind);

// 1 when a op b holds, else 0 (any unknown operator: 0).
int CompareByOperator(int32_t a, int32_t b, int nOperator);

// base x percent / 100 rounded half away from zero: the exact product scaled by 0.01 in double,
// then value + 0.5 (value - 0.5 below zero) truncated. Shared by every percentage of the flows.
int64_t PercentRound(int64_t nBase, int64_t nPercent);

// Applies the value operation to *v, then clamps it to [nMin, nMax]. Division and modulo by 0
// leave *v as it is before the clamp; an overflowing product gives nMax or nMin.
void OperateValue(int32_t* v, int32_t nOperand, int nOperation, int32_t nMin, int32_t nMax);
