// Item commands: the handler table that runs an item's command list on its taker, and the change
// of flows that only items have.
#pragma once

#include <array>
#include <cstdint>

#include "core/safe_containers.h"
#include "data/flow_kinds.h"
#include "stage/chara_items.h"

class cCharaBase;
class cFlowCommand;

// Parameters of the change of flows: the operation and the flow ID.
enum : int { CFP_OPERATION = 0, CFP_ID = 1 };
// Operations of the change of flows and its every-flow ID.
enum : int { CHANGE_FLOW_ADD = 0, CHANGE_FLOW_REPLACE, CHANGE_FLOW_DELETE };
constexpr int CHANGE_FLOW_ALL = 0;

// The command code's handler of each item-command kind; the stage's RunItemCmd checks the kind
// before it comes here.
extern const std::array<ItemCmdHandler, ITEMCMD_KIND_COUNT> g_ItemCmdExecTable;
// Runs the flow-changing item commands a hero collected.
void ExecPendingItemCommands(cCharaBase& chara, cSafeVector<cFlowCommand>& commands);

// Adds, replaces or deletes flows of `h` by the command's flows. Run from the main hero's own flow
// pass (and not `deferred`), the change waits in the hero's pending list until that pass has
// walked its flows.
int ExecChangeFlow(cCharaBase* h, cFlowCommand* cmd, int deferred);
