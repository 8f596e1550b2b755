/*
 * Tests the per-frame input state of cInput, the reading of the key-configuration file and the
 * mapping of SDL keys to virtual-key codes. Each test writes m_sDir or m_sButton directly and then
 * calls one step (RepeatDir, LatchButton, UpdateHistory, UpdateEventLists) to check how that step
 * rewrites or records the frame. The polling tests drive the platform's simulated keyboard and
 * joystick, and they set the shared g_KeyConfig. The fixture resets both before and after each
 * test, so that no case inherits another's keys, joysticks or custom entries.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/report_log.h"
#include "stage/input.h"
#include "platform/window/input_devices.h"
#include "support/le_writer.h"
#include "support/temp_dir.h"

namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t4::platform::ResetInputDevices();
    SetDefaultKeyConfig(&g_KeyConfig);
    // A first delay of 18 frames and then an interval of 6, which gives the frame lists expected
    // below.
    in.SetRepeat(18, 6);
    in.SetJoyButtons();
  }
  void TearDown() override {
    t4::platform::ResetInputDevices();
    SetDefaultKeyConfig(&g_KeyConfig);
  }
  cInput in;
};

TEST_F(InputTest, HeldDirectionRepeatsAfterTheFirstDelayThenEveryInterval) {
  std::vector<int> passed;
  for (int frame = 0; frame < 40; ++frame) {
    in.m_sDir = INPUT_LEFT;
    in.RepeatDir();
    if (in.m_sDir & INPUT_LEFT) passed.push_back(frame);
  }
  // Frame 0 passes at once, frame 18 after the delay, then every 6 frames: 24, 30, 36.
  EXPECT_EQ(passed, (std::vector<int>{0, 18, 24, 30, 36}));
  // Pressed on alternate frames: every press passes.
  int presses = 0;
  for (int frame = 0; frame < 10; ++frame) {
    // A release frame restarts the timer, so each of the 5 presses in 10 frames is a fresh first
    // press.
    in.m_sDir = frame % 2 ? 0 : INPUT_RIGHT;
    in.RepeatDir();
    presses += (in.m_sDir & INPUT_RIGHT) ? 1 : 0;
  }
  EXPECT_EQ(presses, 5);
}

TEST_F(InputTest, EachAxisKeepsItsOwnRepeatTiming) {
  // LEFT held from frame 0, UP added at frame 10 and held too: UP starts its own delay, and
  // LEFT keeps the rhythm it had, as if UP had never come.
  std::vector<int> left, up;
  for (int frame = 0; frame <= 40; ++frame) {
    in.m_sDir = static_cast<int16_t>(INPUT_LEFT | (frame >= 10 ? INPUT_UP : 0));
    in.RepeatDir();
    if (in.m_sDir & INPUT_LEFT) left.push_back(frame);
    if (in.m_sDir & INPUT_UP) up.push_back(frame);
  }
  EXPECT_EQ(left, (std::vector<int>{0, 18, 24, 30, 36}));
  // UP starts at frame 10, so it passes at 10, then 10 + 18 = 28, then 34 and 40 at the 6-frame
  // interval.
  EXPECT_EQ(up, (std::vector<int>{10, 28, 34, 40}));
}

TEST_F(InputTest, LatchLetsOneButtonActUntilAllAreReleased) {
  struct Step {
    int16_t down;
    int16_t passed;
  } steps[] = {{1, 1}, {1, 0}, {3, 0}, {2, 0}, {0, 0}, {2, 2}};
  for (const Step& s : steps) {
    in.m_sButton = s.down;
    in.LatchButton(3);
    EXPECT_EQ(in.m_sButton, s.passed) << "down " << s.down;
  }
}

TEST_F(InputTest, HistoryCountsHeldFrames) {
  for (int i = 0; i < 3; ++i) {
    in.m_sDir = INPUT_UP;
    in.UpdateHistory();
  }
  for (int i = 0; i < 5; ++i) {
    in.m_sDir = INPUT_DOWN;
    in.UpdateHistory();
  }
  // Index 0 is the newest frame: the 5 DOWN frames fill depths 0 to 4, the 3 UP frames fill 5 to
  // 7.
  EXPECT_EQ(in.GetHistory(0, 0), INPUT_DOWN);
  EXPECT_EQ(in.GetHistory(0, 4), INPUT_DOWN);
  EXPECT_EQ(in.GetHistory(0, 5), INPUT_UP);
  EXPECT_EQ(in.GetHistory(0, 7), INPUT_UP);
  EXPECT_EQ(in.GetHistory(0, 8), 0);  // before the first frame
}

TEST_F(InputTest, HistoryBeforeTheFirstFrameIsNoInput) {
  in.ClearHistory();
  in.m_sButton = 1;
  in.UpdateHistory();
  // The first argument 1 reads the button history; a cleared history reads 0 at every older depth.
  EXPECT_EQ(in.GetHistory(1, 0), 1);
  EXPECT_EQ(in.GetHistory(1, 1), 0);
  EXPECT_EQ(in.GetHistory(1, 31), 0);
}

TEST_F(InputTest, PatternRunsStartANewRunOnChangeAndKeep32) {
  for (int i = 0; i < 40; ++i) {
    in.m_sDir = i % 2 ? INPUT_LEFT : 0;
    in.m_sButton = 0;
    in.UpdateEventLists();
  }
  // Alternating 0 and LEFT gives 40 runs, of which 32 are kept; the newest (i = 39, odd) is LEFT
  // on for 1 frame.
  const auto& left = in.m_DirRuns.At(1);
  ASSERT_EQ(left.size(), 32u);
  EXPECT_EQ(left.At(0).bOn, 1);
  EXPECT_EQ(left.At(0).nFrames, 1);
  // The button never changes, so one run grows to 40 frames and no new run starts.
  EXPECT_EQ(in.m_ButtonRuns.At(0).At(0).nFrames, 40);  // no button for 40 frames
}

TEST_F(InputTest, JoystickHidesKeyboardAndAMissingOneIsRetriedAfter120Frames) {
  t4::platform::SetKeyDown(VK_RIGHT, true);
  t4::platform::SetKeyDown('X', true);
  // No joystick: the keyboard works and the joystick is not asked again for 120 frames.
  ASSERT_EQ(in.Poll(0, 3, 60), 1);
  EXPECT_EQ(in.m_sDir, INPUT_RIGHT);
  EXPECT_EQ(in.m_sButton, 2);
  EXPECT_EQ(in.m_nJoyRetry, 120);
  t4::platform::SetJoystickAttached(0, true);
  t4::platform::SetJoystickAxis(0, 0, 0);
  // These 120 polls count the retry down, so the attached joystick is first read on the next poll.
  for (int i = 0; i < 120; ++i) in.Poll(0, 3, 60);
  EXPECT_EQ(in.m_sDir, INPUT_RIGHT);
  in.Poll(0, 3, 60);
  // The joystick's direction replaces the keyboard's, but its absence of buttons leaves the
  // keyboard's buttons in place.
  EXPECT_EQ(in.m_sDir, INPUT_LEFT);
  EXPECT_EQ(in.m_nDirNum, 4);
  EXPECT_EQ(in.m_sButton, 2);  // no joystick button: the keyboard's buttons
}

TEST_F(InputTest, ConfiguredEntriesReadKeysAxesAndButtons) {
  g_KeyConfig.m_bCustom = 1;
  g_KeyConfig.m_nJoyCount = 1;
  g_KeyConfig.m_Entries[0] = {0, JOYCODE_LEFT};
  g_KeyConfig.m_Entries[4] = {KEYDEVICE_KEYBOARD, VK_SPACE};
  g_KeyConfig.m_Entries[5] = {0, 4};  // joystick button 3
  g_KeyConfig.m_Entries[6] = {7, 1};  // a joystick that is not configured: never down
  t4::platform::SetJoystickAttached(0, true);
  t4::platform::SetJoystickAxis(0, 0, 5000);
  t4::platform::SetJoystickButton(0, 2, true);
  t4::platform::SetKeyDown(VK_SPACE, true);
  // With m_bCustom set, Poll returns 0 and the configured entries are read by PollConfig.
  EXPECT_EQ(in.Poll(0, 3, 60), 0);
  ASSERT_EQ(in.PollConfig(1, 60), 1);
  EXPECT_EQ(in.m_sDir, INPUT_LEFT);
  EXPECT_EQ(in.m_sButton, 1 | 2);
}

// 12 entries of 4 + 2 + 2 bytes make 96, and the three 32-bit counts make 108, so the default cut
// keeps the whole record.
std::string KeyConfigFile(int32_t entries, int32_t joys, int32_t custom, size_t cut = 108) {
  t4::test::LeWriter w;
  for (int i = 0; i < 12; ++i) w.I32(KEYDEVICE_KEYBOARD).I16(0x41 + i).I16(0);
  w.I32(entries).I32(joys).I32(custom);
  return w.Bytes().substr(0, cut);
}

TEST(KeyConfigTest, AWholeFileIsReadAndADamagedOneLeavesTheDefaultsWithOneLine) {
  t4::test::TempDir dir;
  ASSERT_EQ(InitReportLog(t4::platform::SystemPath((dir.Path() / "Report_Game.txt").string())), 1);
  // Longer than a record, as a file longer than 108 bytes is read as its first 108.
  std::string random(300, '\0');
  uint32_t state = 7;
  // A fixed seed makes the same bytes on every run.
  for (char& c : random) c = static_cast<char>((state = state * 214013u + 2531011u) >> 16);
  // A directory named KeyConfig.dat, so that the damaged cases without bytes try to read a folder.
  std::filesystem::create_directories(dir.Path() / "folder/KeyConfig.dat");
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // none: no file (missing, or the folder above when damaged)
    bool damaged;
  } cases[] = {
      {"missing", std::nullopt, false},
      {"folder in its place", std::nullopt, true},
      {"empty", "", true},
      {"cut", KeyConfigFile(12, 1, 1, 50), true},
      {"one byte short", KeyConfigFile(12, 1, 1, 107), true},
      {"random bytes", random, true},
      {"huge counts", KeyConfigFile(100000, 1 << 30, 1), true},
      {"negative counts", KeyConfigFile(-5, -1, 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = (dir.Path() / (c.damaged ? "folder" : "none") / "KeyConfig.dat").string();
    if (c.bytes) path = dir.WriteFile(std::string(c.name) + "/KeyConfig.dat", *c.bytes).string();
    cKeyConfig config;
    // Set to 9 so that the check can see that a failed load leaves the config untouched.
    config.m_nJoyCount = 9;
    const std::string before = dir.ReadFile("Report_Game.txt");
    EXPECT_EQ(LoadKeyConfig(path.c_str(), &config), 0);
    EXPECT_EQ(config.m_nJoyCount, 9);
    // Only a damaged file adds a line to the log; a missing one is silent.
    EXPECT_EQ(dir.ReadFile("Report_Game.txt").substr(before.size()),
              c.damaged ? path + " を読み込めないため、初期設定を使います\r\n" : "");
  }

  // Bytes after the record are not read.
  for (const std::string& bytes : {KeyConfigFile(12, 2, 1), KeyConfigFile(12, 2, 1) + "more"}) {
    SCOPED_TRACE(bytes.size());
    const std::string path = dir.WriteFile("KeyConfig.dat", bytes).string();
    const std::string before = dir.ReadFile("Report_Game.txt");
    cKeyConfig config;
    ASSERT_EQ(LoadKeyConfig(path.c_str(), &config), 1);
    EXPECT_EQ(config.m_nEntryCount, 12);
    EXPECT_EQ(config.m_nJoyCount, 2);
    EXPECT_EQ(config.m_bCustom, 1);
    EXPECT_EQ(config.m_Entries[0].sCode, 0x41);
    EXPECT_EQ(config.m_Entries[11].sCode, 0x4C);
    EXPECT_EQ(dir.ReadFile("Report_Game.txt"), before);
  }

  // Whatever the bytes, the reader keeps the counts within what the input serves.
  struct Counts {
    int32_t entries, joys, keptEntries, keptJoys;
  };
  // Out-of-range counts are clamped even though the read fails: 100000 becomes 12 and 2^30 becomes
  // 16; -5 becomes 4 and -1 becomes 0.
  for (const Counts& c : {Counts{100000, 1 << 30, 12, 16}, Counts{-5, -1, 4, 0}}) {
    const std::string bytes = KeyConfigFile(c.entries, c.joys, 1);
    cKeyConfig config;
    EXPECT_FALSE(ReadKeyConfig(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &config));
    EXPECT_EQ(config.m_nEntryCount, c.keptEntries);
    EXPECT_EQ(config.m_nJoyCount, c.keptJoys);
  }
}

TEST(KeyMappingTest, KeysOfTheKeyboardGiveTheirVirtualKeyCodes) {
  // Lower-case letters give their upper-case virtual-key code.
  EXPECT_EQ(t4::platform::VirtualKeyFromSdlKey('z', 0, true), 'Z');
  EXPECT_EQ(t4::platform::VirtualKeyFromSdlKey('5', 0, true), '5');
  EXPECT_EQ(t4::platform::VirtualKeyFromSdlKey(27, 0, true), VK_ESCAPE);
  EXPECT_EQ(t4::platform::VirtualKeyFromSdlKey(0x4000004F, 0, true), VK_RIGHT);  // SDLK_RIGHT
}

}  // namespace
