// Helper of the end-to-end window tests: what a desktop does to the game's window, by Xlib.
//
//   t4_window_events close WINDOW_ID
//     Sends the window the message of its close box (WM_DELETE_WINDOW), as a window manager does.
//
//   t4_window_events cover WINDOW_ID
//     Takes the focus to a window of its own, so that the game pauses in the background; waits
//     for the game's picture to stand still; covers the middle of the game's window with a red
//     window until the red shows there; takes the red window away; and waits for the game's
//     picture to come back where it was covered. Ends with 1 and a line that says what did not
//     happen.
//
//   t4_window_events wm
//     Waits for a window manager to take the screen (the root window names its check window).
//
//   t4_window_events run PID WINDOW_ID X,Y,W,H MS
//     Continues the stopped program PID and stops it again once MS milliseconds have passed and
//     its window's pixels inside the rectangle have changed, whichever comes later: a key held
//     meanwhile is held for that long, and at least until the program has answered it.
//
// Every wait has a deadline, stretched at a lower priority (Patience).
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "support/patience.h"
#include "support/real_time.h"

namespace {

using t4::test::NowMs;
using t4::test::SleepMs;

constexpr int POLL_MS = 50;
// The game's picture counts as still after this long without a change.
const int STILL_MS = 1500 * std::min(t4::test::Patience(), 4);
const int LIMIT_MS = 60000 * t4::test::Patience();
// The covering window's colour, which the game's picture does not have there.
constexpr unsigned long COVER_RGB = 0xC82828;

int g_nXErrors = 0;
int OnXError(Display*, XErrorEvent*) {
  ++g_nXErrors;
  return 0;
}

struct Area {
  int x = 0, y = 0, w = 0, h = 0;
};

// What window `w` shows inside `a`: a hash of its pixels and how many are the cover's colour.
// False when it cannot be read. A cover is looked for on the screen (the root window), not in the
// game's window: a window reads black where it is covered.
bool Look(Display* d, Window w, const Area& a, uint64_t& hash, int& covered) {
  const int errors = g_nXErrors;
  XImage* image = XGetImage(d, w, a.x, a.y, static_cast<unsigned>(a.w), static_cast<unsigned>(a.h), AllPlanes, ZPixmap);
  if (!image || g_nXErrors != errors) return false;
  hash = 14695981039346656037ull;
  covered = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
      hash = (hash ^ pixel) * 1099511628211ull;
      covered += pixel == COVER_RGB;
    }
  XDestroyImage(image);
  return true;
}

bool WaitMapped(Display* d, Window w) {
  for (const int64_t end = NowMs() + LIMIT_MS; NowMs() < end; SleepMs(POLL_MS)) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return true;
  }
  return false;
}

Window MakeWindow(Display* d, const Area& at, unsigned long background) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;  // placed where asked, also under a window manager
  attributes.background_pixel = background;
  const Window w =
      XCreateWindow(d, DefaultRootWindow(d), at.x, at.y, static_cast<unsigned>(at.w), static_cast<unsigned>(at.h), 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(d, w);
  XSync(d, False);
  return w;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "t4_window_events: %s\n", why.c_str());
  return 1;
}

int Close(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
  return g_nXErrors == 0 ? 0 : Fail("the window could not be sent its close message");
}

int Cover(Display* d, Window game) {
  const Window screen = DefaultRootWindow(d);
  XWindowAttributes attributes;
  Window child = 0;
  int left = 0, top = 0;
  if (!XGetWindowAttributes(d, game, &attributes) || !XTranslateCoordinates(d, game, screen, 0, 0, &left, &top, &child))
    return Fail("the game's window is gone");
  // The middle of the game's window, on the screen.
  const Area middle{left + attributes.width / 4, top + attributes.height / 4, attributes.width / 2,
                    attributes.height / 2};

  // Another window takes the focus: the game pauses, and draws no frame that would paint over
  // what is uncovered later.
  const Window focus = MakeWindow(d, Area{0, 0, 8, 8}, 0);
  if (!WaitMapped(d, focus)) return Fail("the window taking the focus was not shown");
  XSetInputFocus(d, focus, RevertToParent, CurrentTime);
  XSync(d, False);
  uint64_t before = 0, now = 0;
  int covered = 0;
  int64_t since = NowMs();
  for (const int64_t end = NowMs() + LIMIT_MS;; SleepMs(POLL_MS)) {
    if (!Look(d, screen, middle, now, covered)) return Fail("the screen could not be read");
    if (now != before) {
      before = now;
      since = NowMs();
    } else if (NowMs() - since >= STILL_MS) {
      break;
    }
    if (NowMs() >= end) return Fail("the game's picture did not stand still in the background");
  }

  const Window cover = MakeWindow(d, middle, COVER_RGB);
  const int all = middle.w * middle.h;
  for (const int64_t end = NowMs() + LIMIT_MS; !(Look(d, screen, middle, now, covered) && covered == all);
       SleepMs(POLL_MS))
    if (NowMs() >= end) return Fail("the covering window never showed over the game's");
  XDestroyWindow(d, cover);
  XSync(d, False);
  for (const int64_t end = NowMs() + LIMIT_MS; !(Look(d, screen, middle, now, covered) && now == before);
       SleepMs(POLL_MS))
    if (NowMs() >= end)
      return Fail("the uncovered part of the game's window did not show the game's picture again (" +
                  std::to_string(covered) + " of " + std::to_string(all) + " pixels keep the covering window's red)");
  XDestroyWindow(d, focus);
  XSync(d, False);
  return 0;
}

int WaitForWindowManager(Display* d) {
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  for (const int64_t end = NowMs() + LIMIT_MS; NowMs() < end; SleepMs(POLL_MS)) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &left, &data) == Success &&
                       count == 1;
    if (data) XFree(data);
    if (found) return 0;
  }
  return Fail("no window manager took the screen");
}

// The state letter /proc shows of process `pid` ('T' when stopped), '?' when it is gone.
char ProcessState(pid_t pid) {
  std::string stat;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
  const size_t name = stat.rfind(')');
  return name != std::string::npos && name + 2 < stat.size() ? stat[name + 2] : '?';
}

// A hash of the pixels of window `w` inside `a`; false when they cannot be read.
bool WindowHash(Display* d, Window w, const Area& a, uint64_t& hash) {
  int covered = 0;
  return Look(d, w, a, hash, covered);
}

int RunFor(Display* d, pid_t pid, Window w, const Area& area, int ms) {
  uint64_t before = 0;
  if (!WindowHash(d, w, area, before)) return Fail("the game's window cannot be read");
  const int64_t start = NowMs();
  if (kill(pid, SIGCONT) != 0) return Fail("the program is gone");
  for (uint64_t now = before; now == before || NowMs() - start < ms; SleepMs(1)) {
    if (now == before && !WindowHash(d, w, area, now)) {
      kill(pid, SIGSTOP);
      return Fail("the game's window cannot be read");
    }
    if (NowMs() - start > LIMIT_MS) {
      kill(pid, SIGSTOP);
      return Fail("the program's window did not change within " + std::to_string(LIMIT_MS / 1000) + " s");
    }
  }
  if (kill(pid, SIGSTOP) != 0) return Fail("the program is gone");
  for (const int64_t end = NowMs() + LIMIT_MS; ProcessState(pid) != 'T'; SleepMs(1))
    if (NowMs() > end) return Fail("the program did not stop");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool wm = argc == 2 && std::strcmp(argv[1], "wm") == 0;
  const bool run = argc == 6 && std::strcmp(argv[1], "run") == 0;
  Area area;
  if (run && std::sscanf(argv[4], "%d,%d,%d,%d", &area.x, &area.y, &area.w, &area.h) != 4) area.w = 0;
  if (!wm && !(run && area.w > 0 && area.h > 0) &&
      (argc != 3 || (std::strcmp(argv[1], "close") != 0 && std::strcmp(argv[1], "cover") != 0))) {
    std::fprintf(stderr, "usage: t4_window_events close|cover WINDOW_ID | wm | run PID WINDOW_ID X,Y,W,H MS\n");
    return 2;
  }
  XSetErrorHandler(OnXError);
  Display* d = XOpenDisplay(nullptr);
  if (!d) return Fail("no X display");
  if (run) {
    const int status = RunFor(d, static_cast<pid_t>(std::atoi(argv[2])),
                              static_cast<Window>(std::strtoul(argv[3], nullptr, 0)), area, std::atoi(argv[5]));
    XCloseDisplay(d);
    return status;
  }
  if (wm) {
    const int status = WaitForWindowManager(d);
    XCloseDisplay(d);
    return status;
  }
  const Window w = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
  const int status = std::strcmp(argv[1], "close") == 0 ? Close(d, w) : Cover(d, w);
  XCloseDisplay(d);
  return status;
}
