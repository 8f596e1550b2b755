// The next stage of a numbered series where the system cannot look at its file for want of memory:
// memory run out (std::bad_alloc to the game thread's guard, its box and the close), never a
// series that has ended. The program answers fstatat itself for the whole program, so it is a
// program of its own.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "persist/save_data.h"
#include "stage/scene_play.h"
#include "support/failing_lookup.h"
#include "../fire_fixture.h"

namespace t4::test {
namespace {

TEST(StageEndMemory, TheNextStageThatCannotBeLookedAtIsMemoryRunOutNotTheSeriesEnd) {
  fire::Started s;
  cScenePlay& scene = s.h.Scene();
  // The demo's first world: its second stage is there.
  g_SaveData.SetStageFile("data\\stg4\\demo1-1.stg4", 0, 0, 0);
  scene.m_nNextStage = 2;
  std::string name;
  FailLookupsOf("demo1-2.stg4_001");
  EXPECT_THROW(scene.MakeNextStageName(name, 2), std::bad_alloc);
  EXPECT_THROW(scene.IsLastStage(2), std::bad_alloc);
  StopFailingLookups();
  EXPECT_EQ(scene.MakeNextStageName(name, 2), 1);
  EXPECT_NE(name.find("demo1-2"), std::string::npos) << name;
  EXPECT_EQ(scene.IsLastStage(2), 0);
}

}  // namespace
}  // namespace t4::test
