// The menu driver's helpers for playing the demo's stages by key stream (support/demo_plays.h has
// the streams), and a check of what a menu picture shows.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gfx/dd_types.h"
#include "menu_driver.h"
#include "support/demo_plays.h"

namespace t4::test {

// Plays the key stream `script` (support/demo_plays.h's notation) from the first frame of play,
// then holds right until the stage is cleared: the frames played up to and with the one of the
// clear, or -1 when it never comes.
int PlayToClear(MenuDriver& d, const std::string& script);
// Challenge records of an earlier run, written to the project: the second stage cleared with 1200,
// two stages open.
::testing::AssertionResult SaveEarlierChallengeRecords();
// Waits out the clear display (its counter reaches 200 at 4 a frame) and leaves it with button 1.
void LeaveClearDisplay(MenuDriver& d);

// Every pixel of the w x h cell at (sx, sy) of `sheet` that is not transparent shows at (x, y)
// of `picture`.
::testing::AssertionResult ShowsCell(DDSURFACEDATA* picture, int x, int y, DDSURFACEDATA* sheet, int sx, int sy, int w,
                                     int h);

}  // namespace t4::test
