// The dialog host over a real SDL window on a private X server: what the desktop does to the
// game's window while dialogs are up reaches the window after them, each kind once in the order
// of its latest, and a close does not reach it at all; a dialog is drawn again only when
// something changed, and a message for it wakes it at once; every window reads its title in both
// title properties; a pad plugged in while a dialog is up answers it, and what a pad lets go of in
// a dialog is let go for the game.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "platform/present/sdl_display.h"
#include "platform/text/fixed_face.h"
#include "platform/text_codec.h"
#include "platform/ui/dialog_font.h"
#include "platform/ui/message_box_dialog.h"
#include "platform/ui/sdl_dialog_host.h"
#include "platform/window/input_devices.h"
#include "platform/window/sdl_window_title.h"
#include "platform/window/window_host.h"
#include "support/patience.h"
#include "support/posted_messages.h"
#include "support/xvfb.h"
#include "utf8_literal.h"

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
    // What the game's window host posted for the window it stands in for.
    test::DropPostedMessages();
    m_display.Close();
    // Each window of a dialog of its own started the video once more.
    while (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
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

// A dialog like the name entry: a focused edit box with its caret, and the OK button.
std::unique_ptr<DialogModel> EntryModel(int resourceId = 0) {
  DialogTemplate t;
  t.resourceId = resourceId;
  t.caption = "entry";
  t.hasCaption = true;
  t.width = 110;
  t.height = 65;
  t.controls = {{10, ControlKind::Edit, "ABC", {75, 12, 24, 14}}, {1, ControlKind::DefButton, "OK", {30, 35, 50, 18}}};
  auto model = std::make_unique<DialogModel>(t, BaseUnits{});
  model->MoveTo(100, 100);
  model->SetFocus(10);
  return model;
}

void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

TEST_F(SdlDialogHostEvents, ADialogIsDrawnAgainOnlyWhenSomethingChangedAndOnceForEachChange) {
  ASSERT_TRUE(m_display.Open("dialogs", 1, false, false, 0, 0)) << SDL_GetError();
  const Uint32 windowId = SDL_GetWindowID(m_display.Window());
  uint64_t gameFrames = 0;
  SdlDialogHost host(
      m_display, [] { return Frame{}; }, [&] { return gameFrames; });
  text::FixedMetricRasterizer fixed(false);
  const std::unique_ptr<text::Face> face = fixed.Open("x", 0, -12);

  // Every round the pointer moves over the window and the thread gets a message: the thread wakes,
  // and nothing that is drawn changes.
  HWND hWnd = CreateMessageWindow([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, nullptr);
  auto idle = [&] {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowId;
    e.motion.x = 5;
    Push(e);
    PostMessage(hWnd, WM_USER, 0, 0);
    MSG msg;
    while (PeekMessage(&msg, PM_REMOVE)) DispatchMessage(&msg);
  };
  auto key = [&](SDL_Keycode sym) {
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.windowID = windowId;
      e.key.keysym.sym = sym;
      Push(e);
    }
  };
  auto windowEvent = [&](Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = what;
    Push(e);
  };
  const std::unique_ptr<DialogModel> entry = EntryModel();
  const struct Case {
    const char* what;
    std::function<void()> act;
    uint64_t paints, presents;  // what the change costs, beyond the first picture
  } cases[] = {
      {"nothing", [] {}, 0, 0},
      {"a typed letter",
       [&] {
         SDL_Event e{};
         e.type = SDL_TEXTINPUT;
         e.text.windowID = windowId;
         std::snprintf(e.text.text, sizeof(e.text.text), "x");
         Push(e);
       },
       1, 1},
      {"Tab, pressed and let go", [&] { key(SDLK_TAB); }, 1, 1},
      {"a click on the edit box",
       [&] {
         const ControlState* edit = entry->Find(10);
         SDL_Event e{};
         e.type = SDL_MOUSEBUTTONDOWN;
         e.button.windowID = windowId;
         e.button.button = SDL_BUTTON_LEFT;
         e.button.clicks = 1;
         e.button.x = entry->ClientX() + edit->rect.x + 2;
         e.button.y = entry->ClientY() + edit->rect.y + 2;
         Push(e);
       },
       1, 1},
      {"a key that changes nothing", [&] { key(SDLK_F5); }, 1, 1},
      {"the window uncovered", [&] { windowEvent(SDL_WINDOWEVENT_EXPOSED); }, 1, 1},
      {"the pointer and the focus going elsewhere",
       [&] {
         windowEvent(SDL_WINDOWEVENT_LEAVE);
         windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
       },
       0, 0},
      {"a new game frame behind", [&] { ++gameFrames; }, 1, 1},
      {"a message that sets a text", [&] { entry->SetText(10, "DEF"); }, 1, 1},
      // The box is drawn over the dialog (two paints), then the dialog alone once the box is gone.
      {"a box asked and answered",
       [&] {
         const std::unique_ptr<DialogModel> box = MakeMessageBoxModel("box", "box", MB_OK, *face);
         int served = 0;
         host.RunModal(
             *box, [&] { return served == 3; }, [&] { ++served, idle(); });
       },
       3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Three rounds to settle, the change, and then rounds enough for it to be handled and drawn.
    constexpr int SETTLED = 3;
    constexpr int ROUNDS = 12;
    SdlDialogHost::DrawCounts before;
    int round = 0;
    host.RunModal(
        *entry, [&] { return round == ROUNDS; },
        [&] {
          ++round;
          idle();
          if (round == SETTLED) {
            before = host.Counts();
            c.act();
          }
        });
    const SdlDialogHost::DrawCounts after = host.Counts();
    EXPECT_EQ(after.paints - before.paints, c.paints);
    EXPECT_EQ(after.presents - before.presents, c.presents);
  }
  DestroyWindow(hWnd);
}

TEST_F(SdlDialogHostEvents, AMessageForADialogWakesItWithoutWaitingForAnIdleLook) {
  ASSERT_TRUE(m_display.Open("dialogs", 1, false, false, 0, 0)) << SDL_GetError();
  SdlDialogHost host(m_display, [] { return Frame{}; });
  text::FixedMetricRasterizer fixed(false);
  const std::unique_ptr<text::Face> face = fixed.Open("x", 0, -12);
  int handled = 0;
  HWND hWnd = CreateMessageWindow(
      [](HWND h, UINT, WPARAM, LPARAM) -> LRESULT {
        ++*static_cast<int*>(GetWindowUserData(h));
        return 0;
      },
      &handled);
  auto post = [&] { ASSERT_TRUE(PostMessage(hWnd, WM_USER, 0, 0)); };
  auto serveAll = [] {
    MSG msg;
    while (PeekMessage(&msg, PM_REMOVE)) DispatchMessage(&msg);
  };
  const std::unique_ptr<DialogModel> dialog = MakeMessageBoxModel("dialog", "dialog", MB_OK, *face);
  const std::unique_ptr<DialogModel> box = MakeMessageBoxModel("box", "box", MB_OK, *face);
  // Each case serves the dialog's messages at every round and posts some of its own; the dialog
  // ends once `messages` have been handled. A message posted while the dialog has nothing else to
  // do must wake it: no wait may end for want of anything coming.
  const struct {
    const char* what;
    int messages;
    std::function<void(int round)> act;
  } cases[] = {
      // The window's events from before (its opening) are drawn by the second round.
      {"while the dialog is idle", 1,
       [&](int round) {
         if (round == 2) post();
       }},
      // The box ends with a wake-up of its own still waiting in the queue.
      {"after a box over the dialog ended", 3,
       [&](int round) {
         if (round == 1) {
           bool answered = false;
           host.RunModal(
               *box, [&] { return answered; },
               [&] {
                 post();
                 answered = true;
               });
           post();
         }
         if (round == 2) post();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    handled = 0;
    int round = 0;
    const uint64_t before = host.Counts().idleLooks;
    // Without a wake-up each round waits for an idle look: the rounds still end.
    constexpr int MAX_ROUNDS = 20;
    host.RunModal(
        *dialog, [&] { return handled == c.messages || round == MAX_ROUNDS; },
        [&] {
          serveAll();
          c.act(++round);
        });
    EXPECT_EQ(handled, c.messages) << "not all messages were handled in " << MAX_ROUNDS << " rounds";
    EXPECT_EQ(host.Counts().idleLooks - before, 0u);
  }
  DestroyWindow(hWnd);
}

// The title properties, as xprop reads them (UTF-8), of this process's one window: the old one and
// the newer one.
std::map<std::string, std::string> TitlesOfOurWindow() {
  std::map<std::string, std::string> titles;
  const std::string command = "for id in $(xdotool search --pid " + std::to_string(getpid()) +
                              "); do LC_ALL=C.UTF-8 xprop -id $id WM_NAME _NET_WM_NAME; done";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return titles;
  char line[1024];
  while (std::fgets(line, sizeof(line), p)) {
    // NAME(TYPE) = "value", or NAME(TYPE) = for an empty one
    const std::string l = line;
    const size_t type = l.find('(');
    const size_t is = l.find(" = ");
    if (type == std::string::npos || is == std::string::npos) continue;
    const size_t open = l.find('"', is);
    const size_t close = l.rfind('"');
    const std::string value = open == std::string::npos || close <= open ? "" : l.substr(open + 1, close - open - 1);
    const std::string name = l.substr(0, type);
    // A second window of the process would show as a second title.
    titles[titles.count(name) ? name + " again" : name] = value;
  }
  pclose(p);
  return titles;
}

std::map<std::string, std::string> BothTitles(const std::string& utf8) {
  return {{"WM_NAME", utf8}, {"_NET_WM_NAME", utf8}};
}

TEST_F(SdlDialogHostEvents, EveryWindowReadsItsTitleInBothTitleProperties) {
  if (std::system("command -v xprop > /dev/null && command -v xdotool > /dev/null") != 0)
    GTEST_SKIP() << "xprop or xdotool is not installed";
  const std::string titles[] = {test::Utf8(u8"ターンウィック4 デモ"), test::Utf8(u8"A±B×C"), "plain"};
  text::FixedMetricRasterizer fixed(false);
  const std::unique_ptr<text::Face> face = fixed.Open("x", 0, -12);
  SdlDialogHost host(m_display, [] { return Frame{}; });

  // A dialog before the game's window exists, in a window of its own.
  for (const std::string& title : titles) {
    SCOPED_TRACE(title);
    const std::unique_ptr<DialogModel> box = MakeMessageBoxModel("box", Utf8ToCp932Lossy(title), MB_OK, *face);
    std::map<std::string, std::string> seen;
    host.RunModal(
        *box, [&] { return !seen.empty(); },
        [&] {
          seen = TitlesOfOurWindow();
          if (seen.empty()) seen["none"] = "read";
        });
    EXPECT_EQ(seen, BothTitles(title));
  }

  ASSERT_TRUE(m_display.Open("", 1, false, false, 0, 0)) << SDL_GetError();
  // A dialog over the game's window before its title is given: the window names the dialog
  // meanwhile.
  const std::unique_ptr<DialogModel> boot = MakeMessageBoxModel("boot", Utf8ToCp932Lossy(titles[0]), MB_OK, *face);
  std::map<std::string, std::string> during;
  host.RunModal(
      *boot, [&] { return !during.empty(); }, [&] { during = TitlesOfOurWindow(); });
  EXPECT_EQ(during, BothTitles(titles[0]));
  EXPECT_EQ(TitlesOfOurWindow(), BothTitles(""));

  // The game's window with its title, kept while a dialog with a caption of its own is over it.
  SdlWindowHost game(m_display);
  for (const std::string& title : titles) {
    SCOPED_TRACE(title);
    game.SetTitle(Utf8ToCp932Lossy(title));
    EXPECT_EQ(TitlesOfOurWindow(), BothTitles(title));
  }
  const std::unique_ptr<DialogModel> quit = MakeMessageBoxModel("quit?", "quit", MB_YESNO, *face);
  bool served = false;
  host.RunModal(
      *quit, [&] { return served; }, [&] { served = true; });
  EXPECT_EQ(TitlesOfOurWindow(), BothTitles(titles[2]));
}

// A pad of SDL's own, plugged in for a test and out again at its end. The test never opens it:
// SDL sends a pad's events only once the program has opened it, which is what is looked at.
class VirtualPad {
 public:
  VirtualPad()
      : m_id(SDL_JoystickGetDeviceInstanceID(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 1))) {}
  ~VirtualPad() { Unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;
  bool Plugged() const { return m_id >= 0; }
  // The pad as the program opened it; null until then.
  SDL_Joystick* Opened() const { return m_id >= 0 ? SDL_JoystickFromInstanceID(m_id) : nullptr; }
  void Unplug() {
    for (int i = 0; m_id >= 0 && i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == m_id) SDL_JoystickDetachVirtual(i);
    m_id = -1;
  }

 private:
  SDL_JoystickID m_id;
};

// A dialog with one button, which reports the command that ended it.
std::unique_ptr<DialogModel> OneButtonModel(int& command) {
  DialogTemplate t;
  t.caption = "pad";
  t.hasCaption = true;
  t.width = 110;
  t.height = 40;
  t.controls = {{1, ControlKind::DefButton, "OK", {30, 10, 50, 18}}};
  auto model = std::make_unique<DialogModel>(t, BaseUnits{});
  model->MoveTo(100, 100);
  model->SetFocus(1);
  model->OnCommand([&command](int id, int) { command = id; });
  return model;
}

// Runs `model` on `host` until it is answered, with `step` called after each look at the events
// (its argument counts the calls); false when no answer came before the deadline.
bool AnsweredInTime(SdlDialogHost& host, DialogModel& model, const int& command, const std::function<void(int)>& step) {
  const Uint64 deadline = SDL_GetTicks64() + 20000u * static_cast<Uint64>(test::Patience());
  int steps = 0;
  host.RunModal(
      model, [&] { return command != 0 || SDL_GetTicks64() > deadline; }, [&] { step(steps++); });
  return command != 0;
}

// The game's window takes a pad's news until the pad reads `done` in the joystick table.
bool GameSees(SdlWindowHost& game, const std::function<bool(const JOYINFOEX&)>& done) {
  return test::WaitFor(20, 10, [&] {
    game.Pump(nullptr);
    JOYINFOEX info;
    return joyGetPosEx(0, &info) == JOYERR_NOERROR && done(info);
  });
}

TEST_F(SdlDialogHostEvents, APadPluggedInOrWokenWhileADialogIsUpAnswersItAndServesTheGameAfter) {
  ASSERT_TRUE(m_display.Open("dialogs", 1, false, false, 0, 0)) << SDL_GetError();
  ResetInputDevices();
  SdlWindowHost game(m_display);
  SdlDialogHost host(m_display, [] { return Frame{}; });
  // A pad plugged in for the first time, and one the game had that is plugged in again (a
  // wireless pad that slept, a loose cable): SDL tells of it as a new pad.
  for (const bool again : {false, true}) {
    SCOPED_TRACE(again ? "plugged in again" : "plugged in");
    std::optional<VirtualPad> before;
    if (again) {
      before.emplace();
      ASSERT_TRUE(GameSees(game, [](const JOYINFOEX&) { return true; })) << "the game did not take the pad";
    }
    std::optional<VirtualPad> late;
    int command = 0;
    const std::unique_ptr<DialogModel> dialog = OneButtonModel(command);
    const bool answered = AnsweredInTime(host, *dialog, command, [&](int) {
      if (!late) {
        if (before) before->Unplug();
        late.emplace();
        ASSERT_TRUE(late->Plugged()) << SDL_GetError();
      } else if (SDL_Joystick* pad = late->Opened()) {
        SDL_JoystickSetVirtualButton(pad, 0, SDL_PRESSED);
      }
    });
    EXPECT_TRUE(answered) << "the pad plugged in while the dialog was up did not answer it"
                          << (late && late->Opened() ? "" : ": the dialog never opened it");
    EXPECT_EQ(command, 1);
    // The game has the pad, and the press that answered the dialog is not the game's.
    if (!late || !late->Opened()) continue;
    SDL_JoystickSetVirtualButton(late->Opened(), 0, SDL_RELEASED);
    EXPECT_TRUE(GameSees(game, [](const JOYINFOEX& i) { return i.dwButtons == 0; })) << "the game has no pad";
    SDL_JoystickSetVirtualButton(late->Opened(), 0, SDL_PRESSED);
    EXPECT_TRUE(GameSees(game, [](const JOYINFOEX& i) { return i.dwButtons == 1; }))
        << "the game does not see the pad's press";
    late.reset();
    game.Pump(nullptr);
  }
}

TEST_F(SdlDialogHostEvents, WhatAPadLetsGoOfInADialogIsLetGoForTheGame) {
  ASSERT_TRUE(m_display.Open("dialogs", 1, false, false, 0, 0)) << SDL_GetError();
  ResetInputDevices();
  SdlWindowHost game(m_display);
  SdlDialogHost host(m_display, [] { return Frame{}; });
  VirtualPad pad;
  ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
  ASSERT_TRUE(GameSees(game, [](const JOYINFOEX&) { return true; })) << "the game did not take the pad";
  SDL_Joystick* j = pad.Opened();
  ASSERT_NE(j, nullptr);
  // Each held while the dialog comes up, let go in it; then the back button, held on, ends it.
  const struct {
    const char* name;
    std::function<void(bool)> hold;
  } cases[] = {
      {"button", [j](bool down) { SDL_JoystickSetVirtualButton(j, 0, down ? SDL_PRESSED : SDL_RELEASED); }},
      {"stick", [j](bool down) { SDL_JoystickSetVirtualAxis(j, 0, down ? 32767 : 0); }},
      {"cross", [j](bool down) { SDL_JoystickSetVirtualHat(j, 0, down ? SDL_HAT_RIGHT : SDL_HAT_CENTERED); }},
  };
  auto atRest = [](const JOYINFOEX& i) { return i.dwButtons == 0 && i.dwXpos > 16384 && i.dwXpos < 49152; };
  // What SDL has taken of the pad by now: its events for it are queued.
  auto letGo = [j] {
    return SDL_JoystickGetButton(j, 0) == 0 && SDL_JoystickGetAxis(j, 0) == 0 &&
           SDL_JoystickGetHat(j, 0) == SDL_HAT_CENTERED;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.hold(true);
    ASSERT_TRUE(GameSees(game, [&](const JOYINFOEX& i) { return !atRest(i); })) << "the game did not see it held";
    int command = 0;
    const std::unique_ptr<DialogModel> dialog = OneButtonModel(command);
    EXPECT_TRUE(AnsweredInTime(host, *dialog, command, [&](int step) {
      if (step == 0)
        c.hold(false);
      else if (letGo())
        SDL_JoystickSetVirtualButton(j, 1, SDL_PRESSED);
    })) << "the back button did not end the dialog";
    EXPECT_EQ(command, ID_CANCEL);
    JOYINFOEX after;
    ASSERT_EQ(joyGetPosEx(0, &after), JOYERR_NOERROR);
    EXPECT_TRUE(atRest(after)) << "the game still reads it held: buttons " << after.dwButtons << ", x " << after.dwXpos;
    SDL_JoystickSetVirtualButton(j, 1, SDL_RELEASED);
    game.Pump(nullptr);
  }
}

// A machine where the dialogs' font was not found at the start.
class NoFaces final : public text::Rasterizer {
 public:
  std::unique_ptr<text::Face> Open(std::string_view, int, int) override { return nullptr; }
};

// A dialog that cannot be drawn is given up at once, over the game's window and in a window of its
// own, rather than wait for an answer behind a picture that does not show it.
TEST_F(SdlDialogHostEvents, ADialogThatCannotBeDrawnIsGivenUpAtOnce) {
  text::FixedMetricRasterizer fixed(false);
  const std::unique_ptr<text::Face> layout = fixed.Open("x", 0, -12);
  const std::unique_ptr<DialogModel> box = MakeMessageBoxModel("box", "box", MB_OK, *layout);
  NoFaces none;
  text::ScopedRasterizer installedFaces(none);
  const KeptDialogFont kept;
  ASSERT_EQ(kept.Face(), nullptr);
  for (const bool overGame : {true, false}) {
    SCOPED_TRACE(overGame ? "over the game's window" : "in a window of its own");
    if (overGame) {
      ASSERT_TRUE(m_display.Open("dialogs", 1, false, false, 0, 0)) << SDL_GetError();
    }
    SdlDialogHost host(m_display, [] { return Frame{}; });
    int looks = 0;
    host.RunModal(*box, [&] { return ++looks > 3; }, {});
    EXPECT_LE(looks, 1) << "the dialog waited";
    EXPECT_EQ(host.Counts().presents, 0u) << "a picture without the dialog was shown";
    m_display.Close();
  }
}

// A dialog given up because it could not be drawn, at its first picture or at a redraw whose
// memory ran out part-way, says so in one line naming it, and waits for nothing; a message box
// given up leaves that line to the box's own. Memory run out reaches the caller, once the dialog
// is down, to be told and closed on as anywhere else.
TEST_F(SdlDialogHostEvents, ADialogGivenUpForWantOfItsPictureOrFontSaysSo) {
  ASSERT_TRUE(m_display.Open("dialogs", 1, false, false, 0, 0)) << SDL_GetError();
  NoFaces none;
  const struct Case {
    const char* what;
    bool font;         // the dialogs' font was found at the start
    int resource;      // 0: a message box
    const char* line;  // what the line says, "" for none
    uint64_t presents;
    bool outOfMemory;  // std::bad_alloc reaches the caller
  } cases[] = {
      {"a redraw out of memory", true, 120, "the dialog \"entry\" (120) could not be drawn (no memory for its picture)",
       1, true},
      {"no font", false, 121, "the dialog \"entry\" (121) could not be drawn (no font to draw it)", 0, false},
      {"a box's redraw out of memory", true, 0, "", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<text::ScopedRasterizer> noFaces;
    if (!c.font) noFaces.emplace(none);
    std::optional<KeptDialogFont> kept;
    if (!c.font) kept.emplace();
    // The game's frames keep coming behind the dialog; the copy of the second runs out of memory.
    uint64_t gameFrames = 0;
    int copies = 0;
    SdlDialogHost host(
        m_display,
        [&](Frame&) {
          if (++copies > 1) throw std::bad_alloc();
          return false;
        },
        [&] { return ++gameFrames; });
    std::vector<std::string> lines;
    host.ReportGivenUp([&](const char* line) { lines.emplace_back(line); });
    const std::unique_ptr<DialogModel> entry = EntryModel(c.resource);
    // Its owner would end it only after many looks (each event the window gets is one).
    constexpr int LOOKS = 40;
    int looks = 0;
    bool outOfMemory = false;
    try {
      host.RunModal(*entry, [&] { return ++looks > LOOKS; }, {});
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
    EXPECT_LE(looks, LOOKS) << "the dialog waited until its owner ended it";
    EXPECT_EQ(outOfMemory, c.outOfMemory) << "memory run out was kept from the caller, or said where none ran out";
    EXPECT_FALSE(SDL_IsTextInputActive()) << "the dialog was not taken down";
    EXPECT_EQ(host.Counts().presents, c.presents);
    if (*c.line) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{});
    }
  }
}

// A dialog ended by what it serves (the file browser's "replace?" box over it whose picture ran
// out of memory, or a box of another thread) is taken down as one that ends: the events the
// window got meanwhile reach it, its title and pointer are as they were, and the host keeps no
// layer of it.
TEST_F(SdlDialogHostEvents, ADialogEndedByMemoryRunOutInABoxOverItIsTakenDown) {
  ASSERT_TRUE(m_display.Open("dialogs", 1, false, false, 0, 0)) << SDL_GetError();
  SetWindowTitle(m_display.Window(), "");
  // The game hides the pointer in full screen.
  SDL_ShowCursor(SDL_DISABLE);
  bool runOut = false;
  SdlDialogHost host(m_display, [&](Frame&) {
    if (runOut) throw std::bad_alloc();
    return false;
  });
  text::FixedMetricRasterizer fixed(false);
  const std::unique_ptr<text::Face> face = fixed.Open("x", 0, -12);
  const std::unique_ptr<DialogModel> entry = EntryModel(120);
  const std::unique_ptr<DialogModel> box = MakeMessageBoxModel("box", "box", MB_YESNO, *face);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  Send(SDL_WINDOWEVENT_FOCUS_LOST);
  bool outOfMemory = false;
  try {
    host.RunModal(
        *entry, [] { return false; },
        [&] {
          runOut = true;
          host.RunModal(*box, [] { return false; }, {});
        });
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  ASSERT_TRUE(outOfMemory) << "the box's memory run out did not reach the dialog's caller";
  EXPECT_EQ(Waiting(), (Seen{{SDL_WINDOWEVENT_FOCUS_LOST, 0}})) << "the window's events were lost";
  EXPECT_EQ(WindowTitle(m_display.Window()), "") << "the dialog's caption stayed in the window's title";
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "the pointer the game hides stayed shown";
  EXPECT_FALSE(SDL_IsTextInputActive());
  // A dialog after it is drawn alone, and over a window whose events are its own again.
  runOut = false;
  const uint64_t paints = host.Counts().paints;
  int looks = 0;
  host.RunModal(*box, [&] { return ++looks > 1; }, {});
  EXPECT_EQ(host.Counts().paints - paints, 1u) << "a layer of the dialog that ended was left in the host";
  SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace
}  // namespace t4::platform::ui
