// The dialog host over a real SDL window on a private X server: what the desktop does to the
// game's window while dialogs are up reaches the window after them, each kind once in the order
// of its latest, and a close does not reach it at all.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/present/sdl_display.h"
#include "platform/text/fixed_face.h"
#include "platform/ui/message_box_dialog.h"
#include "platform/ui/sdl_dialog_host.h"
#include "support/xvfb.h"

// SDL's video on X loads the desktop bus library, which keeps an allocation of its own to the end.
// Not ours to mend: the leak checker of a sanitizer build leaves it out, so that the program run
// whole reports only leaks of its own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace t4::platform::ui {
namespace {

// The events the test sends are addressed to a window id no real window has, so that what the
// X server itself sends the window does not count.
constexpr Uint32 SENT_TO = 4242;
// Stands for whatever the window got after the dialogs had ended.
constexpr int AFTER = -1;

using Seen = std::vector<std::pair<int, int>>;  // window event (SDL_QUIT, AFTER), its data1

void Send(Uint8 what, int data1 = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SENT_TO;
  e.window.event = what;
  e.window.data1 = data1;
  SDL_PushEvent(&e);
}

void SendQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

void SendAfter() {
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
}

// What waits for the game's window in SDL's queue, in order.
Seen Waiting() {
  Seen out;
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (e.type == SDL_WINDOWEVENT && e.window.windowID == SENT_TO) out.emplace_back(e.window.event, e.window.data1);
    if (e.type == SDL_QUIT) out.emplace_back(SDL_QUIT, 0);
    if (e.type == SDL_USEREVENT) out.emplace_back(AFTER, 0);
  }
  return out;
}

// The window on a private X server for one test. SDL's video, which the display's Open starts,
// ends before the server does: a connection left open to a server that is gone ends the whole
// process at the next event pump of whatever test runs next. DISPLAY is put back as it was.
class SdlDialogHostEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
    if (const char* was = std::getenv("DISPLAY")) m_oldDisplay = was;
    m_x = std::make_unique<test::Xvfb>(800, 600);
    ASSERT_FALSE(m_x->Display().empty()) << "no private X server: " << m_x->Status();
    ASSERT_EQ(setenv("DISPLAY", m_x->Display().c_str(), 1), 0);
  }
  void TearDown() override {
    m_display.Close();
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_x.reset();
    if (m_oldDisplay)
      setenv("DISPLAY", m_oldDisplay->c_str(), 1);
    else
      unsetenv("DISPLAY");
    // The server is gone: an event pump now reaches no X connection, or it ends this process.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_PumpEvents();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }
  SdlDisplay m_display;

 private:
  std::unique_ptr<test::Xvfb> m_x;
  std::optional<std::string> m_oldDisplay;
};

TEST_F(SdlDialogHostEvents, ABoxInADialogHandsTheWindowItsLatestEventsOnceInOrderAndNoClose) {
  ASSERT_TRUE(m_display.Open("dialogs", 1, false, false, 0, 0)) << SDL_GetError();
  SdlDialogHost host(m_display, [] { return Frame{}; });
  text::FixedMetricRasterizer fixed(false);
  const std::unique_ptr<text::Face> face = fixed.Open("x", 0, -12);
  const std::unique_ptr<DialogModel> dialog = MakeMessageBoxModel("dialog", "dialog", MB_OK, *face);
  const std::unique_ptr<DialogModel> box = MakeMessageBoxModel("box", "box", MB_YESNO, *face);

  // While the dialog is up the window loses the focus and is uncovered and dragged at length;
  // then a box of the dialog comes up, and meanwhile the window is minimised, dragged on, closed
  // and given back. The dialog goes on a little after the box, then ends.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  Send(SDL_WINDOWEVENT_FOCUS_LOST);
  for (int i = 0; i < 300; ++i) {
    Send(SDL_WINDOWEVENT_EXPOSED);
    Send(SDL_WINDOWEVENT_MOVED, i);
  }
  int dialogServed = 0;
  host.RunModal(
      *dialog, [&] { return dialogServed == 2; },
      [&] {
        if (++dialogServed == 2) {
          SendAfter();
          return;
        }
        Send(SDL_WINDOWEVENT_MINIMIZED);
        for (int i = 300; i < 600; ++i) {
          Send(SDL_WINDOWEVENT_MOVED, i);
          Send(SDL_WINDOWEVENT_EXPOSED);
        }
        Send(SDL_WINDOWEVENT_CLOSE);
        SendQuit();
        Send(SDL_WINDOWEVENT_RESTORED);
        Send(SDL_WINDOWEVENT_FOCUS_GAINED);
        bool boxServed = false;
        host.RunModal(
            *box, [&] { return boxServed; }, [&] { boxServed = true; });
      });
  const Seen expected = {{SDL_WINDOWEVENT_FOCUS_LOST, 0},
                         {SDL_WINDOWEVENT_MINIMIZED, 0},
                         {SDL_WINDOWEVENT_MOVED, 599},
                         {SDL_WINDOWEVENT_EXPOSED, 0},
                         {SDL_WINDOWEVENT_RESTORED, 0},
                         {SDL_WINDOWEVENT_FOCUS_GAINED, 0},
                         {AFTER, 0}};
  const Seen seen = Waiting();
  EXPECT_EQ(seen, expected) << seen.size() << " events";
}

}  // namespace
}  // namespace t4::platform::ui
