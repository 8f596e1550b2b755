// The stage library in a program without the flow library: every stage object is linked in (the
// whole archive), so a stage file that still needs a flow symbol fails this program's link. With
// no flow code installed, the stage refuses to play rather than play without its flows.
#include <gtest/gtest.h>

#include "stage/chara_base.h"
#include "stage/flow_hooks.h"

namespace {

TEST(StageWithoutFlows, ACharacterWithoutInstalledFlowCodeStopsTheProgram) {
  EXPECT_DEATH(
      {
        cCharaBase chara;
        chara.FireTrigger(TRIG_ALWAYS);
      },
      "installs the stage's flow hooks");
}

}  // namespace
