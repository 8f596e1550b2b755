// Which X protocol errors mean that the game's window is gone: only a window or drawable that
// does not exist, named by the window itself. Anything else about the window closes nothing.
#include <gtest/gtest.h>

#include "platform/window/display_loss.h"

namespace {

using t4::platform::JudgeXError;
using t4::platform::XErrorVerdict;

// The protocol's error codes.
constexpr int BAD_VALUE = 2;
constexpr int BAD_WINDOW = 3;
constexpr int BAD_MATCH = 8;
constexpr int BAD_DRAWABLE = 9;
constexpr int BAD_ACCESS = 10;
constexpr int BAD_ALLOC = 11;

TEST(DisplayLossErrors, OnlyAMissingWindowOrDrawableNamingTheGamesWindowLosesIt) {
  constexpr unsigned long WINDOW = 0x2a00007;
  constexpr unsigned long OTHER = 0x2a00012;
  struct Case {
    int code;
    unsigned long resource;
    unsigned long watched;
    bool lost;
    XErrorVerdict verdict;
  };
  const Case cases[] = {
      {BAD_WINDOW, WINDOW, WINDOW, false, XErrorVerdict::WindowGone},
      {BAD_DRAWABLE, WINDOW, WINDOW, false, XErrorVerdict::WindowGone},
      // Refusals about a window that still stands.
      {BAD_VALUE, WINDOW, WINDOW, false, XErrorVerdict::Ignore},
      {BAD_MATCH, WINDOW, WINDOW, false, XErrorVerdict::Ignore},
      {BAD_ACCESS, WINDOW, WINDOW, false, XErrorVerdict::Ignore},
      {BAD_ALLOC, WINDOW, WINDOW, false, XErrorVerdict::Ignore},
      // Not the game's window, or none watched yet: for the handler before.
      {BAD_WINDOW, OTHER, WINDOW, false, XErrorVerdict::PassOn},
      {BAD_DRAWABLE, 0, 0, false, XErrorVerdict::PassOn},
      {BAD_WINDOW, WINDOW, 0, false, XErrorVerdict::PassOn},
      // After the loss, whatever else fails goes with it.
      {BAD_VALUE, OTHER, WINDOW, true, XErrorVerdict::Ignore},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JudgeXError(c.code, c.resource, c.watched, c.lost), c.verdict)
        << "error " << c.code << " about " << std::hex << c.resource << ", watching " << c.watched
        << (c.lost ? ", display lost" : "");
}

}  // namespace
