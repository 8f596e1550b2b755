// The item-command handlers: item kind k runs the body of flow kind k + 15 on the taker, once, in
// list order; kind 1 changes the taker's flows.
#include "flow/item_cmd.h"

#include <array>

#include "data/flow_command.h"
#include "data/flow_kinds.h"
#include "flow/cmd_control.h"
#include "flow/cmd_effect.h"
#include "flow/cmd_state.h"
#include "flow/cmd_warp_target.h"
#include "flow/exec_status.h"
#include "flow/flow_runner.h"
#include "flow/stage_binding.h"
#include "stage/hero.h"
#include "stage/scene_play.h"
#include "stage/stage_globals.h"

namespace {

int ItemCmdNone(cCharaBase&, cFlowCommand&) { return 0; }

int ItemCmdChangeFlow(cCharaBase& c, cFlowCommand& cmd) {
  ExecChangeFlow(&c, &cmd, 0);
  return 0;
}

// The rest of the list is not run, whatever the body did.
int ItemCmdStageClear(cCharaBase& c, cFlowCommand& cmd) {
  ExecStageClear(c, cmd);
  return 1;
}

int ItemCmdGameWait(cCharaBase& c, cFlowCommand& cmd) {
  ExecGameWait(c, cmd);
  return 0;
}

// The first message of a list opens as the first of a run; later ones follow on without it.
int ItemCmdMessage(cCharaBase& c, cFlowCommand& cmd) {
  ExecMessage(c, cmd, g_lpScenePlay ? g_lpScenePlay->m_bItemMessage : 0);
  if (g_lpScenePlay) g_lpScenePlay->m_bItemMessage = 1;
  return 0;
}

int ItemCmdWarp(cCharaBase& c, cFlowCommand& cmd) {
  ExecWarp(c, cmd, 0);
  return 0;
}

int ItemCmdSetTarget(cCharaBase& c, cFlowCommand& cmd) {
  ExecSetTarget(c, cmd);
  return 0;
}

template <void (*BODY)(cCharaBase*, cFlowCommand&)>
int ItemCmdShow(cCharaBase& c, cFlowCommand& cmd) {
  BODY(&c, cmd);
  return 0;
}

int ItemCmdSound(cCharaBase& c, cFlowCommand& cmd) {
  ExecSound(cmd, &c);
  return 0;
}

int ItemCmdBgm(cCharaBase&, cFlowCommand& cmd) {
  ExecBgm(cmd);
  return 0;
}

int ItemCmdStatus(cCharaBase& c, cFlowCommand& cmd) {
  ExecStatus(StageFlowBinding(), &c, cmd);
  return 0;
}

template <void (*BODY)(cCharaBase*, cFlowCommand*)>
int ItemCmdBody(cCharaBase& c, cFlowCommand& cmd) {
  BODY(&c, &cmd);
  return 0;
}

// The code's own result (a script error) does not end the list.
int ItemCmdCode(cCharaBase& c, cFlowCommand& cmd) {
  ExecCode(&c, &cmd);
  return 0;
}

// Each handler beside the kind it serves. The list's own length makes the array's type, so a
// kind left out fails to build, and the kinds are checked to stand in order.
struct ITEMCMDENTRY {
  int nKind;
  ItemCmdHandler pfnHandler;
};

constexpr int ItemKind(CmdKind kind) { return kind - ITEMCMD_KIND_OFFSET; }

constexpr std::array<ITEMCMDENTRY, ITEMCMD_KIND_COUNT> ITEMCMD_ENTRIES = std::to_array<ITEMCMDENTRY>({
    {ITEMCMD_NONE, ItemCmdNone},
    {ITEMCMD_CHANGE_FLOW, ItemCmdChangeFlow},
    {ItemKind(CMD_STAGE_CLEAR), ItemCmdStageClear},
    {ItemKind(CMD_GAME_WAIT), ItemCmdGameWait},
    {ItemKind(CMD_MESSAGE), ItemCmdMessage},
    {ItemKind(CMD_WARP), ItemCmdWarp},
    {ItemKind(CMD_SET_TARGET), ItemCmdSetTarget},
    {ItemKind(CMD_STATUS), ItemCmdStatus},
    {ItemKind(CMD_STATUS2), ItemCmdBody<ExecStatus2>},
    {ItemKind(CMD_VANISH), ItemCmdBody<ExecVanish>},
    {ItemKind(CMD_GET_ITEM), ItemCmdBody<ExecGetItem>},
    {ItemKind(CMD_CHANGE_GRAPHIC), ItemCmdBody<ExecChangeGraphic>},
    {ItemKind(CMD_CHANGE_ANIMESET), ItemCmdBody<ExecChangeAnimeSet>},
    {ItemKind(CMD_PLAY_ANIME), ItemCmdBody<ExecPlayAnime>},
    {ItemKind(CMD_EFFECT), ItemCmdShow<ExecEffect>},
    {ItemKind(CMD_CHARA_EFFECT), ItemCmdShow<ExecCharaEffect>},
    {ItemKind(CMD_SCREEN_EFFECT), ItemCmdShow<ExecScrEffect>},
    {ItemKind(CMD_PICTURE), ItemCmdShow<ExecPicture>},
    {ItemKind(CMD_SCREEN_COLOR), ItemCmdShow<ExecScreenColor>},
    {ItemKind(CMD_BACKGROUND), ItemCmdShow<ExecBackground>},
    {ItemKind(CMD_SOUND), ItemCmdSound},
    {ItemKind(CMD_BGM), ItemCmdBgm},
    {ItemKind(CMD_CODE), ItemCmdCode},
    {ItemKind(CMD_ARRANGE), ItemCmdBody<ExecArrange>},
    {ItemKind(CMD_LOOP), ItemCmdNone},
});

constexpr bool InKindOrder() {
  for (int k = 0; k < ITEMCMD_KIND_COUNT; ++k)
    if (ITEMCMD_ENTRIES[static_cast<size_t>(k)].nKind != k) return false;
  return true;
}
static_assert(InKindOrder(), "the item-command handlers must stand in the order of their kinds");

}  // namespace

constexpr std::array<ItemCmdHandler, ITEMCMD_KIND_COUNT> g_ItemCmdExecTable = [] {
  std::array<ItemCmdHandler, ITEMCMD_KIND_COUNT> table{};
  for (size_t k = 0; k < table.size(); ++k) table[k] = ITEMCMD_ENTRIES[k].pfnHandler;
  return table;
}();

int ExecChangeFlow(cCharaBase* h, cFlowCommand* cmd, int deferred) {
  if (!h || !cmd || static_cast<int>(cmd->m_Params.size()) < GetCmdParamCount(CMDCAT_ITEM, ITEMCMD_CHANGE_FLOW))
    return 0;
  if (!deferred && CurrentChara() == h && !g_Heroes.empty() && h == &g_Heroes.front()) {
    // The hero's flow pass is walking these very flows: the change waits for its end.
    static_cast<cHero*>(h)->m_PendingItemCmds.push_back(*cmd);
    return 0;
  }
  const auto id = static_cast<int8_t>(cmd->m_Params.At(CFP_ID));
  switch (cmd->m_Params.At(CFP_OPERATION)) {
    case CHANGE_FLOW_ADD: InsertFlows(*h, cmd->m_Flows, 1, -1); break;
    case CHANGE_FLOW_REPLACE: {
      const int at = RemoveFlowsById(*h, id);
      InsertFlows(*h, cmd->m_Flows, 1, at);
      break;
    }
    case CHANGE_FLOW_DELETE: RemoveFlowsById(*h, id); break;
    default: break;
  }
  return 0;
}

void ExecPendingItemCommands(cCharaBase& chara, cSafeVector<cFlowCommand>& commands) {
  for (cFlowCommand& cmd : commands) ExecChangeFlow(&chara, &cmd, 1);
}
