// The stage library in a program without the flow library: every stage object is linked in (the
// whole archive), so a stage file that still needs a flow symbol fails this program's link, and
// the stage's own entry points run no flows.
#include <gtest/gtest.h>

#include "data/flow_command.h"
#include "data/flow_kinds.h"
#include "stage/chara_base.h"
#include "stage/chara_items.h"
#include "stage/flow_hooks.h"

namespace {

TEST(StageWithoutFlows, CharactersGetNoFlowStatesAndTriggersStartNothing) {
  cCharaBase chara;
  chara.m_Def.m_Flows.resize(2);
  chara.m_Def.m_Flows[0].m_cTrigger = TRIG_ALWAYS;
  chara.m_Def.m_Flows[1].m_KeyConds.resize(1);
  EXPECT_EQ(FlowHooks().InsertFlows(chara, chara.m_Def.m_Flows, 0, -1), 0);
  EXPECT_TRUE(chara.m_FlowStates.empty());
  chara.FireTrigger(TRIG_ALWAYS);
  chara.ClearTriggerFlags();
  EXPECT_TRUE(chara.m_FlowStates.empty());
  EXPECT_EQ(FlowHooks().CheckKeyCond(&chara.m_Def.m_Flows[1], nullptr), -1);
}

TEST(StageWithoutFlows, ConditionsHoldAndItemCommandsGoOn) {
  cCharaBase chara;
  cSafeVector<cCond> conds(1);
  int8_t latched = 0;
  EXPECT_EQ(FlowHooks().CheckLatchedConds(conds, 0, 1, latched, &chara), 1);
  cBlock block;
  block.m_Conds.resize(1);
  EXPECT_TRUE(FlowHooks().CheckMapCellCond(block));
  cFlowCommand command;
  command.m_cCategory = CMDCAT_ITEM;
  command.m_cKind = ITEMCMD_CHANGE_FLOW;
  EXPECT_EQ(RunItemCmd(chara, command), 0);
}

}  // namespace
