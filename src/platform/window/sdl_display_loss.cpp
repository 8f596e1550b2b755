#include <SDL.h>
#include <unistd.h>

#include <atomic>

#include "platform/window/display_loss.h"

#ifdef T4_HAVE_X11
#include <SDL_syswm.h>
#endif

namespace t4::platform {

namespace {

// The protocol's error codes for a window and for a drawable that does not exist.
constexpr int X_BAD_WINDOW = 3;
constexpr int X_BAD_DRAWABLE = 9;
#ifdef T4_HAVE_X11
static_assert(X_BAD_WINDOW == BadWindow && X_BAD_DRAWABLE == BadDrawable);
#endif

std::atomic<bool> g_bDisplayLost{false};
// Set once the game's window is watched: a loss from then on closes the game in order.
std::atomic<bool> g_bWatching{false};
void (*g_lpfnOnDisplayLoss)(const char*) = nullptr;
void (*g_lpfnOnStartupLoss)(const char*) = nullptr;

#if defined(T4_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
void LoseDisplay(const char* what) {
  if (g_bDisplayLost.exchange(true)) return;
  if (g_lpfnOnDisplayLoss) g_lpfnOnDisplayLoss(what);
}

::Window g_watchedWindow = 0;
XErrorHandler g_previousErrorHandler = nullptr;
bool g_bHandlersInstalled = false;

// A window destroyed by another program makes every later request about it fail, and X's own
// handler ends the process at the first such failure. Other errors about the window (a value or
// a match refused) leave it standing.
int OnXError(::Display* display, XErrorEvent* error) {
  switch (JudgeXError(error->error_code, error->resourceid, g_watchedWindow, g_bDisplayLost.load())) {
    case XErrorVerdict::WindowGone: LoseDisplay("the game's window was destroyed"); return 0;
    case XErrorVerdict::Ignore: return 0;
    case XErrorVerdict::PassOn: break;
  }
  return g_previousErrorHandler ? g_previousErrorHandler(display, error) : 0;
}

// X's own handler ends the process through exit(), which runs the static destructors (the
// graphics library's among them) under threads that still run. Before the game's window is
// watched the process ends here instead, without them; afterwards the handler returns, and with
// the exit handler below the connection stays marked broken and the calls after it return at once.
int OnConnectionLost(::Display*) {
  if (g_bWatching.load()) {
    LoseDisplay("the connection to the display was lost");
    return 0;
  }
  g_bDisplayLost.store(true);
  if (g_lpfnOnStartupLoss) g_lpfnOnStartupLoss("the connection to the display was lost");
  _exit(1);
}
void StayAfterConnectionLost(::Display*, void*) {}

// Both handlers are the process's, not a connection's: set before the first connection is made,
// they also cover the connections made while the window is being set up. The error handler is set
// once: SDL's own handler, set on top of it, passes on to it.
void InstallHandlers() {
  if (g_bHandlersInstalled) return;
  g_bHandlersInstalled = true;
  g_previousErrorHandler = XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnConnectionLost);
}

// The window's destruction is also seen when nothing draws in it (a game paused in the
// background); the X events that carry it are dropped here, nobody else reads them.
int FilterEvents(void*, SDL_Event* e) {
  if (e->type != SDL_SYSWMEVENT) return 1;
  const SDL_SysWMmsg* msg = e->syswm.msg;
  if (msg && msg->subsystem == SDL_SYSWM_X11 && msg->msg.x11.event.type == DestroyNotify &&
      msg->msg.x11.event.xdestroywindow.window == g_watchedWindow)
    LoseDisplay("the game's window was destroyed");
  return 0;
}
#endif

}  // namespace

XErrorVerdict JudgeXError(int errorCode, unsigned long resource, unsigned long watchedWindow, bool displayLost) {
  if (watchedWindow != 0 && resource == watchedWindow)
    return errorCode == X_BAD_WINDOW || errorCode == X_BAD_DRAWABLE ? XErrorVerdict::WindowGone : XErrorVerdict::Ignore;
  // Once the window is gone, what else fails goes with it.
  return displayLost ? XErrorVerdict::Ignore : XErrorVerdict::PassOn;
}

void EndOnDisplayLoss(void (*onLoss)(const char* what)) {
  g_lpfnOnStartupLoss = onLoss;
#if defined(T4_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
  InstallHandlers();
#endif
}

void WatchForDisplayLoss(SDL_Window* window, void (*onLoss)(const char* what)) {
  g_lpfnOnDisplayLoss = onLoss;
#if defined(T4_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_watchedWindow = info.info.x11.window;
  InstallHandlers();
  XSetIOErrorExitHandler(info.info.x11.display, StayAfterConnectionLost, nullptr);
  g_bWatching.store(true);
  SDL_SetEventFilter(FilterEvents, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
  (void)window;
#endif
}

bool DisplayLost() { return g_bDisplayLost.load(); }

}  // namespace t4::platform
