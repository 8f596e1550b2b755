// Tests that leave the process changed on purpose, in a program of their own that only
// leftover_guard_test.sh runs: each must fail with what it left, and the last must find the
// process as the first found it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "platform/message_box.h"
#include "platform/messages.h"

namespace t4::platform {
namespace {

std::filesystem::path g_startDir;
ScriptedMessageBoxBackend g_leftBoxes;

TEST(LeftoverGuardCases, LeavesTheCurrentFolder) {
  g_startDir = std::filesystem::current_path();
  ASSERT_EQ(chdir("/"), 0);
}

TEST(LeftoverGuardCases, LeavesAnEnvironmentVariable) { setenv("T4_LEFT_BEHIND", "1", 1); }

TEST(LeftoverGuardCases, LeavesAQuit) { PostQuitMessage(3); }

TEST(LeftoverGuardCases, LeavesAThreadMessage) { ASSERT_TRUE(PostMessage(nullptr, WM_USER + 7, 0, 0)); }

// A message for a window since destroyed reaches nobody: no failure.
TEST(LeftoverGuardCases, LeavesAMessageForADestroyedWindow) {
  const HWND window = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, nullptr);
  ASSERT_TRUE(PostMessage(window, WM_USER + 8, 0, 0));
  DestroyWindow(window);
}

TEST(LeftoverGuardCases, LeavesTheShutdown) { BeginShutdown(); }

TEST(LeftoverGuardCases, LeavesABackEnd) { SetMessageBoxBackend(&g_leftBoxes); }

TEST(LeftoverGuardCases, FindsTheProcessAsItWas) {
  EXPECT_EQ(std::filesystem::current_path(), g_startDir);
  EXPECT_EQ(getenv("T4_LEFT_BEHIND"), nullptr);
  MSG msg{};
  EXPECT_FALSE(PeekMessage(&msg, PM_NOREMOVE)) << msg.message;
  EXPECT_FALSE(IsShuttingDown());
  EXPECT_NE(&GetMessageBoxBackend(), &g_leftBoxes);
}

}  // namespace
}  // namespace t4::platform
