#include <SDL.h>

#include <atomic>

#include "platform/window/display_loss.h"

#ifdef T4_HAVE_X11
#include <SDL_syswm.h>
#endif

namespace t4::platform {

namespace {

std::atomic<bool> g_bDisplayLost{false};
void (*g_lpfnOnDisplayLoss)(const char*) = nullptr;

#if defined(T4_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
void LoseDisplay(const char* what) {
  if (g_bDisplayLost.exchange(true)) return;
  if (g_lpfnOnDisplayLoss) g_lpfnOnDisplayLoss(what);
}

::Window g_watchedWindow = 0;
XErrorHandler g_previousErrorHandler = nullptr;

// A window destroyed by another program makes every later request about it fail, and X's own
// handler ends the process at the first such failure.
int OnXError(::Display* display, XErrorEvent* error) {
  if (g_watchedWindow != 0 && error->resourceid == g_watchedWindow) {
    LoseDisplay("the game's window was destroyed");
    return 0;
  }
  // Once the window is gone, what else fails goes with it.
  if (g_bDisplayLost.load()) return 0;
  return g_previousErrorHandler ? g_previousErrorHandler(display, error) : 0;
}

// X's own handlers end the process; returning from both instead leaves the connection marked
// broken, and the calls after it return at once.
int OnConnectionLost(::Display*) {
  LoseDisplay("the connection to the display was lost");
  return 0;
}
void StayAfterConnectionLost(::Display*, void*) {}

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

void WatchForDisplayLoss(SDL_Window* window, void (*onLoss)(const char* what)) {
  g_lpfnOnDisplayLoss = onLoss;
#if defined(T4_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_watchedWindow = info.info.x11.window;
  g_previousErrorHandler = XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnConnectionLost);
  XSetIOErrorExitHandler(info.info.x11.display, StayAfterConnectionLost, nullptr);
  SDL_SetEventFilter(FilterEvents, nullptr);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
  (void)window;
#endif
}

bool DisplayLost() { return g_bDisplayLost.load(); }

}  // namespace t4::platform
