#include "stage/flow_hooks.h"

namespace {

// The stage without the flows: no character gets a flow state, so nothing is ever stepped or
// stopped, and blocks, characters and items exist whatever their conditions say.
class cNoFlows final : public cFlowHooks {
 public:
  int InsertFlows(cCharaBase&, cSafeVector<cFlow>&, int, int) override { return 0; }
  void AssignFlowStates(cCharaBase&) override {}
  void RemoveFlaggedFlows(cCharaBase&) override {}
  void StartScheduledAnimes(cCharaBase&) override {}
  int StepFlow(cFlowState&) override { return 1; }
  void StopFlow(cFlowState& state, cCharaBase&) override { state.m_bRunning = 0; }
  int CheckKeyCond(const cFlow*, const cInput*) override { return -1; }
  void SetRunningChara(cCharaBase*) override {}
  void ExecPendingItemCommands(cCharaBase&, cSafeVector<cFlowCommand>&) override {}
  void FireTriggerWith(cCharaBase&, int, cCharaBase*, int) override {}
  void UnrollLoops(cSafeVector<cFlowCommand>&) override {}
  int CheckLatchedConds(const cSafeVector<cCond>&, int, int, int8_t&, cCharaBase*) override { return 1; }
  bool CheckMapCellCond(cBlock&) override { return true; }
  int ExecItemCmd(cCharaBase&, cFlowCommand&) override { return 0; }
  void ApplyItemArranges(cFlowCommand&, cHero&) override {}
};

// Constant-initialised, so the hooks are usable before any dynamic initialisation runs.
constinit cNoFlows g_NoFlows;
constinit cFlowHooks* g_pFlowHooks = &g_NoFlows;

}  // namespace

void SetFlowHooks(cFlowHooks* hooks) { g_pFlowHooks = hooks ? hooks : &g_NoFlows; }

cFlowHooks& FlowHooks() { return *g_pFlowHooks; }
