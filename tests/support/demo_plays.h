// Plays of the demo's stages and of its challenge stages from the start to the clear, as key
// streams for the stage harness and the menu driver. A stream is written
// as spans "N[L|R|U|D][A][B][P][F]": N frames with those directions and buttons held (A button 1,
// the jump, which chooses in the menus; B button 2, the shot, which goes back) and those keys of
// the keyboard alone (P Space, the pause; F F1, the replay's save); a span of only a number waits.
// The frames count from the first frame of play (of the program, for a play from its start).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace t4::test {

// The keys of the keyboard that no pad has, as KeyFrame::keys holds them.
constexpr int16_t KEY_PAUSE = 1;
constexpr int16_t KEY_SAVE_REPLAY = 2;

struct KeyFrame {
  int16_t dir = 0;
  int16_t buttons = 0;
  int16_t keys = 0;
};

// One KeyFrame per frame of the stream.
inline std::vector<KeyFrame> KeysFromScript(const std::string& script) {
  std::vector<KeyFrame> frames;
  std::istringstream in(script);
  std::string span;
  while (in >> span) {
    KeyFrame k;
    for (char c : span) {
      switch (c) {
        case 'L': k.dir |= 1; break;
        case 'R': k.dir |= 2; break;
        case 'U': k.dir |= 4; break;
        case 'D': k.dir |= 8; break;
        case 'A': k.buttons |= 1; break;
        case 'B': k.buttons |= 2; break;
        case 'P': k.keys |= KEY_PAUSE; break;
        case 'F': k.keys |= KEY_SAVE_REPLAY; break;
        default: break;
      }
    }
    frames.insert(frames.end(), static_cast<size_t>(std::atoi(span.c_str())), k);
  }
  return frames;
}

struct DemoPlay {
  const char* stage;   // the stage file as the game names it
  const char* keys;    // the key stream
  int clearFrame;      // the frame of play on which the stage ends cleared
  int32_t stageScore;  // the stage's score then
  bool boss;           // the stage is cleared by beating its boss
};

// The meadow's first stage (demo1-1): the slime and the knight shot from the start, a jump onto
// the floating ledge over the first pit, the spring up to the high ledge, a long jump from its end
// over the spikes, and a short hop at the brick that ends below the star, then on to it.
inline const char* const MEADOW_1 = "1B 9 1B 9 1B 9 1B 9 75R 20RA 128R 40RA 150R 3RA 20R";
// The meadow's second stage (demo1-2): the slime and the knight shot from the start, the long jump
// over the first pit from its very edge, a hop over the spring, two shots at the slime beyond the
// second pit, a low jump under the ledge over it, shots on the run at the slime, the knight and the
// slime ahead, onto the long ledge over the third pit, and up onto the ledge by the brick wall that
// leads to the star.
inline const char* const MEADOW_2 =
    "1B 9 1B 9 1B 9 1B 10 74R 40RA 62R 40RA 1B 9 1B 9 22R 10RA 70R 1RB 9R 1RB 9R 1RB 9R 1RB 9R 1RB 9R 1RB 9R 20R "
    "40RA 100R 40RA 50R";

// Three and four shots, ten frames apart.
#define T4_DEMO_SHOTS3 "1B 9 1B 9 1B 9 "
#define T4_DEMO_SHOTS4 "1B 9 1B 9 1B 9 1B 9 "

inline const std::vector<DemoPlay>& DemoPlays() {
  // clang-format off
  static const std::vector<DemoPlay> plays = {
      // Two side lifts (the hero waits for each to come back), a frog shot down, the up lift to
      // the top of the wall, past the knight and a second frog to the star.
      {"data\\stg4\\demo3-1.stg4",
       "80R 220 10R 172 30R " T4_DEMO_SHOTS3 "70R 174 16R 166 40R 158 8R 168 300R", 1547, 300, false},
      // The slime and the knight shot, the side lift, the frog shot, the up lift to the ledge and
      // down into the hall, where the boss is worn down from both sides.
      {"data\\stg4\\demo4-1.stg4",
       "1B 9 1B 9 1B 30 40R 66R 143 10R 172 10R " T4_DEMO_SHOTS4 T4_DEMO_SHOTS4 "1B 9 99R 209 6R 170 30R 120R "
       T4_DEMO_SHOTS4 T4_DEMO_SHOTS4 T4_DEMO_SHOTS4 T4_DEMO_SHOTS4 T4_DEMO_SHOTS4 "1L " T4_DEMO_SHOTS4 T4_DEMO_SHOTS4,
       1437, 5900, true},
      // Two slimes shot, two spike pits jumped, a short hop onto the star's brick.
      {"data\\stg4\\c01-1.stg4", "1B 9 1B 20 110R 25RA 40R " T4_DEMO_SHOTS4 "104R 25RA 60R 8RA 30R", 457, 300, false},
      // Springs over the valley, a leap from the low platform to the high one, a bird shot, a
      // jump onto the platform over the last pit.
      {"data\\stg4\\c02-1.stg4", "235R 25RA 40R " T4_DEMO_SHOTS4 "1B 9 104R 25RA 100R", 557, 200, false},
      // The boss met head on.
      {"data\\stg4\\c03-1.stg4",
       "140R " T4_DEMO_SHOTS4 T4_DEMO_SHOTS4 T4_DEMO_SHOTS4 T4_DEMO_SHOTS4 T4_DEMO_SHOTS4 T4_DEMO_SHOTS4, 307, 5000,
       true},
      // The first world. The meadow's two stages, as the story plays them.
      {"data\\stg4\\demo1-1.stg4", MEADOW_1, 460, 600, false},
      {"data\\stg4\\demo1-2.stg4", MEADOW_2, 673, 1400, false},
      // The cave: the slime shot, a jump over the first brick, the knight shot as it comes, up onto
      // the ledge over the spikes and down beyond them; the second knight shot once it has walked
      // off its bricks, up the bricks to the high ledge and down over the spikes, the slime shot,
      // the spring, and a hop back to the star.
      {"data\\stg4\\demo2-1.stg4",
       T4_DEMO_SHOTS4 "95R 40RA " T4_DEMO_SHOTS4 "1B 9 13R 40RA 80R 100 " T4_DEMO_SHOTS4
       "40R 40RA 30R 40RA 36R 1RB 9R 1RB 9R 150R 8L 20A", 865, 1300, false},
  };
  // clang-format on
  return plays;
}

#undef T4_DEMO_SHOTS3
#undef T4_DEMO_SHOTS4

}  // namespace t4::test
