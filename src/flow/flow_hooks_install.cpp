/*
 * Connects the flow code to the stage's cFlowHooks interface. A single constant-initialized
 * cFlowCode forwards each hook to the flow function with the same role, and InstallFlowHooks hands
 * that object to SetFlowHooks. The object has static storage, so the pointer the stage keeps stays
 * valid for the whole run.
 */
#include "flow/flow_hooks_install.h"

#include "flow/cmd_params.h"
#include "flow/conditions.h"
#include "flow/flow_runner.h"
#include "flow/flow_trigger.h"
#include "flow/item_cmd.h"

namespace {

class cFlowCode final : public cFlowHooks {
 public:
  int InsertFlows(cCharaBase& chara, cSafeVector<cFlow>& flows, int mode, int position) override {
    return ::InsertFlows(chara, flows, mode, position);
  }
  // The stage's state assignment is RelinkFlows, which points every state at the definition with
  // the same index.
  void AssignFlowStates(cCharaBase& chara) override { RelinkFlows(chara); }
  void RemoveFlaggedFlows(cCharaBase& chara) override { ::RemoveFlaggedFlows(chara); }
  void StartScheduledAnimes(cCharaBase& chara) override { ::StartScheduledAnimes(chara); }
  int StepFlow(cFlowState& state) override { return ::StepFlow(state); }
  // StopFlow takes the owner as a pointer; here it is never null.
  void StopFlow(cFlowState& state, cCharaBase& chara) override { ::StopFlow(state, &chara); }
  int CheckKeyCond(const cFlow* flow, const cInput* input) override { return ::CheckKeyCond(flow, input); }
  void SetRunningChara(cCharaBase* chara) override { ::SetRunningChara(chara); }
  void ExecPendingItemCommands(cCharaBase& chara, cSafeVector<cFlowCommand>& commands) override {
    ::ExecPendingItemCommands(chara, commands);
  }
  void FireTriggerWith(cCharaBase& chara, int trigger, cCharaBase* other, int id) override {
    ::FireTriggerWith(chara, trigger, other, id);
  }
  void UnrollLoops(cSafeVector<cFlowCommand>& cmds) override { ::UnrollLoops(cmds); }
  int CheckLatchedConds(const cSafeVector<cCond>& conds, int mode, int latchEnabled, int8_t& latched,
                        cCharaBase* chara) override {
    return ::CheckLatchedConds(conds, mode, latchEnabled, latched, chara);
  }
  bool CheckMapCellCond(cBlock& block) override { return ::CheckMapCellCond(block); }
  int ExecItemCmd(cCharaBase& chara, cFlowCommand& command) override {
    // The command's kind indexes the item command table directly, so it must lie within that
    // table.
    return g_ItemCmdExecTable[static_cast<size_t>(command.m_cKind)](chara, command);
  }
  void ApplyItemArranges(cFlowCommand& cmd, cHero& hero) override { ::ApplyItemArranges(cmd, hero); }
};

// constinit makes the object ready before any dynamic initialisation, so an installation from
// another static initialiser still finds it built.
constinit cFlowCode g_FlowCode;

}  // namespace

void InstallFlowHooks() { SetFlowHooks(&g_FlowCode); }
