// The enemies of the demo's first world fight: the hero's shots beat them for their score, and
// they hurt the hero. Each stage of the world is played from its start, headless.
#include <gtest/gtest.h>

#include <string>

#include "persist/save_data.h"
#include "stage/chara.h"
#include "stage/hero.h"
#include "stage/scene_play.h"
#include "support/stage_harness.h"

namespace t4::test {
namespace {

// Button 2 in the buttons word: the hero's shot.
constexpr int16_t SHOT_BUTTON = 2;

// Enemies still standing: everything but the hero that is worth a score and has HP left.
int EnemiesStanding(StageHarness& h) {
  int standing = 0;
  for (const cChara* c : h.Charas())
    if (c->m_Def.m_nScore > 0 && c->m_nHp > 0 && !c->m_bDead) ++standing;
  return standing;
}

class FirstWorldFight : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Harness.StartFile(std::string("data\\stg4\\") + GetParam() + ".stg4"));
    ASSERT_GE(m_Harness.RunUntilState(PLAY_PLAY), 0);
    m_nMaxHp = m_Harness.Hero().m_nHp;
    m_nEnemies = EnemiesStanding(m_Harness);
    ASSERT_GT(m_nEnemies, 0);
    ASSERT_EQ(g_SaveData.m_nStageScore, 0);
  }

  StageHarness m_Harness;
  int32_t m_nMaxHp = 0;
  int m_nEnemies = 0;
};

// The hero stands at the start and shoots twice a second at what comes: the first enemy to walk
// up is beaten, its score counts, and it is gone.
TEST_P(FirstWorldFight, TheHerosShotsBeatAnEnemyForItsScore) {
  StageHarness& h = m_Harness;
  for (int frame = 0; frame < 600 && g_SaveData.m_nStageScore == 0; ++frame)
    h.Frame(0, frame % 30 == 0 ? SHOT_BUTTON : 0);
  EXPECT_GT(g_SaveData.m_nStageScore, 0) << "no enemy was beaten in ten seconds";
  EXPECT_LT(EnemiesStanding(h), m_nEnemies);
  EXPECT_FALSE(h.Hero().m_bDead);
}

// The hero stands at the start without a shot: the first enemy to walk up hurts him.
TEST_P(FirstWorldFight, AnEnemyHurtsTheHero) {
  StageHarness& h = m_Harness;
  for (int frame = 0; frame < 600 && h.Hero().m_nHp == m_nMaxHp; ++frame) h.Frame();
  EXPECT_LT(h.Hero().m_nHp, m_nMaxHp) << "nothing hurt the hero in ten seconds";
  EXPECT_EQ(g_SaveData.m_nStageScore, 0);
}

INSTANTIATE_TEST_SUITE_P(Demo, FirstWorldFight, ::testing::Values("demo1-1", "demo1-2", "demo2-1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           name[name.find('-')] = '_';
                           return name;
                         });

}  // namespace
}  // namespace t4::test
