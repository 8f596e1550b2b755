/*
 * Runs the commands an item carries when a hero takes it. A fixed table holds an optional handler
 * per command kind, installed through SetItemCmdHandler. RunItemCmd uses that handler, or the flow
 * hooks' own item execution when none is installed. RunItemCommands walks an item's command list,
 * and TakeItem and TakeItemFromDef feed it.
 */
#include "stage/chara_items.h"

#include <array>

#include "core/report_log.h"
#include "core/sound_request.h"
#include "data/flow_command.h"
#include "stage/flow_hooks.h"
#include "stage/game.h"
#include "stage/hero.h"
#include "stage/item.h"
#include "stage/scene_play.h"

namespace {

std::array<ItemCmdHandler, ITEMCMD_KIND_COUNT> g_ItemCmdHandlers{};

}  // namespace

// Returns the handler it replaced so a caller can put it back; a kind out of range changes nothing
// and gives nullptr.
ItemCmdHandler SetItemCmdHandler(int kind, ItemCmdHandler handler) {
  if (kind < 0 || kind >= ITEMCMD_KIND_COUNT) return nullptr;
  const ItemCmdHandler previous = g_ItemCmdHandlers[static_cast<size_t>(kind)];
  g_ItemCmdHandlers[static_cast<size_t>(kind)] = handler;
  return previous;
}

int RunItemCmd(cCharaBase& chara, cFlowCommand& command) {
  const int kind = command.m_cKind;
  // An unknown kind is logged and counts as result 0, so the item's remaining commands still run.
  if (kind < 0 || kind >= ITEMCMD_KIND_COUNT) {
    DebugLogf("err item command kind %d", kind);
    return 0;
  }
  const ItemCmdHandler handler = g_ItemCmdHandlers[static_cast<size_t>(kind)];
  return handler ? handler(chara, command) : FlowHooks().ExecItemCmd(chara, command);
}

int cCharaBase::RunItemCommands(cSafeVector<cFlowCommand>& commands) {
  if (g_lpScenePlay) g_lpScenePlay->m_bItemMessage = 0;
  for (cFlowCommand& command : commands) {
    // Pending parameter changes go to the command after the arranges that queued them.
    if (command.m_cKind != ITEMCMD_ARRANGE) {
      // Only a hero has pending arranges; each non-arrange command receives them and then the list
      // is emptied, so they apply once.
      if (auto* hero = dynamic_cast<cHero*>(this)) {
        FlowHooks().ApplyItemArranges(command, *hero);
        hero->m_PendingArranges.clear();
      }
    }
    const int r = RunItemCmd(*this, command);
    // Falling to zero HP returns 2 before any other result, and the remaining commands are
    // skipped.
    if (m_nHp <= 0) return 2;
    if (r != 0) return r;
  }
  return m_nHp <= 0 ? 2 : 0;
}

// Returns 0 without running anything for a missing item or taker, a graphic number of 0, a
// never-takeable item or an inactive one.
int TakeItem(cItem* item, cHero* taker) {
  if (!item || !taker || item->m_Def.m_sGraphicNo == 0 || item->m_Def.m_cTakeMode == ITEM_TAKE_NEVER ||
      !item->m_bActive)
    return 0;
  const cItemDef& def = item->m_Def;
  if (def.m_cTakeNotice) ShowItemNotice(*taker, def.m_cGraphicKind, def.m_sGraphicNo, def.m_sGraphicOffset);
  PlayUserSound(def.m_sTakeSound);
  return taker->RunItemCommands(item->m_Def.m_Cmds);
}

// A local item built from the definition goes through TakeItem, so the same checks, notice and
// sound apply.
int TakeItemFromDef(cHero& hero, cItemDef& def) {
  cItem item;
  item.Setup(0, def, 1);
  return TakeItem(&item, &hero);
}
