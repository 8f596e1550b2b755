// The render mode's present against a clock that stalls as a stopped process does: with vertical
// sync each frame shows a frame period after the one before and nothing lost is made up; without
// it the frame gate runs the frames it owes back to back.
#include <gtest/gtest.h>

#include <vector>

#include "core/timing.h"
#include "platform/clock.h"
#include "stage/game.h"
#include "support/dd_fixture.h"
#include "support/scoped_value.h"

namespace t4::test {
namespace {

// Milliseconds between each of `n` presents and the one before it, after a stall of `stallMs`
// that follows 75 frames.
std::vector<DWORD> GapsAfterAStall(BOOL vsync, DWORD stallMs, int n) {
  ResetTimingForTests();
  platform::ManualClock clock(5000);
  platform::ScopedClock installedClock(clock);
  DDFixture f;
  EXPECT_TRUE(DDInit(true, nullptr, 640, 480, 32, vsync, 1, 1, 60, FALSE, f.table, f.slots, 72));
  EXPECT_EQ(g_bVSync, vsync);
  ScopedValue fps(g_Game.m_nFps, 60);
  for (int i = 0; i < 75; ++i) g_Game.Present();
  clock.Advance(stallMs);
  std::vector<DWORD> gaps;
  DWORD last = clock.NowMs();
  for (int i = 0; i < n; ++i) {
    g_Game.Present();
    gaps.push_back(clock.NowMs() - last);
    last = clock.NowMs();
  }
  ResetTimingForTests();
  return gaps;
}

TEST(PresentPacing, WithVerticalSyncAStallIsNeverMadeUp) {
  const std::vector<DWORD> gaps = GapsAfterAStall(TRUE, 800, 12);
  EXPECT_EQ(gaps.front(), 0u);  // the frame that waited through the stall shows at once
  for (size_t i = 1; i < gaps.size(); ++i) EXPECT_TRUE(gaps[i] == 16 || gaps[i] == 17) << i << ": " << gaps[i];
}

TEST(PresentPacing, WithoutVerticalSyncTheFramesOwedRunBackToBack) {
  // 75 frames in: 15 frames into the second window, whose other 45 are owed after 800 ms.
  const std::vector<DWORD> gaps = GapsAfterAStall(FALSE, 800, 50);
  for (size_t i = 0; i < 45; ++i) EXPECT_EQ(gaps[i], 0u) << i;
  EXPECT_GE(gaps[46], 16u);
}

}  // namespace
}  // namespace t4::test
