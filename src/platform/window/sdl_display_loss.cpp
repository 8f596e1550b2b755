#include <SDL.h>
#include <poll.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <string>

#include "platform/window/display_loss.h"

#ifdef T4_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib-xcb.h>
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
// Set before the loss is told when the connection was given up because an allocation failed.
std::atomic<bool> g_bLostForMemory{false};
// Set once the game's window is watched: a loss from then on closes the game in order.
std::atomic<bool> g_bWatching{false};
void (*g_lpfnOnDisplayLoss)(const char*) = nullptr;
void (*g_lpfnOnStartupLoss)(const char*) = nullptr;
// The status the process ends with when the connection is lost while its window is taken down.
std::atomic<int> g_nTakeDownStatus{-1};

#if defined(T4_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
void LoseDisplay(const char* what) {
  if (g_bDisplayLost.exchange(true)) return;
  if (g_lpfnOnDisplayLoss) g_lpfnOnDisplayLoss(what);
}

// What ends the process when the display is lost before the game's window is watched.
[[noreturn]] void EndAtStartup() {
  g_bDisplayLost.store(true);
  if (g_lpfnOnStartupLoss) g_lpfnOnStartupLoss("the connection to the display was lost");
  _exit(1);
}

::Window g_watchedWindow = 0;
bool g_bHandlersInstalled = false;

// The first error noted and how many followed it: numbers only, as the handler may not allocate.
// Read and cleared by TakeNotedXErrors on the window thread.
std::atomic<int> g_nNotedErrors{0};
std::atomic<int> g_nNotedCode{0};
std::atomic<int> g_nNotedRequest{0};
std::atomic<int> g_nNotedMinor{0};

// A window destroyed by another program makes every later request about it fail. Other errors
// about the window (a value or a match refused) leave it standing. Nothing goes on to X's own
// handler, which ends the process at the first error of any kind: a GL driver that cannot be
// loaded leaves errors of its context's making behind, reported at whatever X call comes next,
// and the game draws without GL all the same.
int OnXError(::Display*, XErrorEvent* error) {
  switch (JudgeXError(error->error_code, error->resourceid, g_watchedWindow, g_bDisplayLost.load())) {
    case XErrorVerdict::WindowGone: LoseDisplay("the game's window was destroyed"); return 0;
    case XErrorVerdict::Ignore: return 0;
    case XErrorVerdict::Note: break;
  }
  if (g_nNotedErrors.fetch_add(1) == 0) {
    g_nNotedCode.store(error->error_code);
    g_nNotedRequest.store(error->request_code);
    g_nNotedMinor.store(error->minor_code);
  }
  return 0;
}

// Whether the server has hung up the connection's socket: gone, whatever xcb says of it.
bool ServerHungUp(int socket) {
  pollfd watched{socket, POLLRDHUP, 0};
  int ready;
  do ready = poll(&watched, 1, 0);
  while (ready < 0 && errno == EINTR);
  return ready > 0 && (watched.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

// Whether the connection was given up because an allocation failed: memory run out, not a display
// gone. xcb closes it and mostly says so. Two ways leave errno at ENOMEM instead: the X library,
// when it cannot allocate the place of an event in its queue, calls the connection lost with xcb's
// still sound; xcb, when its cache of extensions cannot grow for the first request of one more
// extension, closes it as if the server lacked that extension. xcb gives that state over any other
// when its question to the server about the extension fails, a server gone among them, so that
// one counts only while the server is still there. Otherwise a server or connection that really
// went away has closed xcb's side first (its read or write failed), so errno left over from an
// earlier call cannot make it memory. A request of an extension the server really lacks is told
// as memory only when errno happens to say so. `error`: errno as the X library left it. Reads the
// connection's state and polls its socket only.
bool ClosedForWantOfMemory(::Display* display, int error) {
  xcb_connection_t* connection = display ? XGetXCBConnection(display) : nullptr;
  if (!connection) return false;
  const int state = xcb_connection_has_error(connection);
  if (state == XCB_CONN_CLOSED_MEM_INSUFFICIENT) return true;
  if (error != ENOMEM) return false;
  return state == 0 ||
         (state == XCB_CONN_CLOSED_EXT_NOTSUPPORTED && !ServerHungUp(xcb_get_file_descriptor(connection)));
}

// X's own handler ends the process through exit(), which runs the static destructors (the
// graphics library's among them) under threads that still run. Before the game's window is
// watched the process ends here instead, without them; afterwards the handler returns, and with
// the exit handler below the connection stays marked broken and the calls after it return at once.
// Called from inside the X library: what it calls allocates nothing and throws nothing.
int OnConnectionLost(::Display* display) {
  const int error = errno;
  if (ClosedForWantOfMemory(display, error)) g_bLostForMemory.store(true);
  const int takingDown = g_nTakeDownStatus.load();
  if (takingDown >= 0) {
    // All else is closed and flushed by now; this line alone tells why the take-down was cut short.
    static constexpr char line[] =
        "tarnwick4: the connection to the display was lost while the window was taken down: the game ends\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    _exit(takingDown);
  }
  if (g_bWatching.load()) {
    LoseDisplay("the connection to the display was lost");
    return 0;
  }
  EndAtStartup();
}
void StayAfterConnectionLost(::Display*, void*) {}

// Both handlers are the process's, not a connection's: set before the first connection is made,
// they also cover the connections made while the window is being set up. The error handler is set
// once: SDL's own handler, set on top of it, passes on to it, and SDL's handlers of a single call
// (a GL context's making) give it back when the call is done.
void InstallHandlers() {
  if (g_bHandlersInstalled) return;
  g_bHandlersInstalled = true;
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnConnectionLost);
}

// The guard of the window's setup: the connection's socket, the thread making the window, and
// where a fault of that thread on the lost connection goes back to.
volatile sig_atomic_t g_nSetupSocket = -1;
volatile sig_atomic_t g_nSetupThread = 0;
sigjmp_buf g_setupFault;
struct sigaction g_previousSegv;
struct sigaction g_previousBus;

// Whether the server's end of the socket is closed (a killed server, a killed connection).
bool HungUp(int fd) {
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

// Only calls that are safe in a signal handler; a fault that is not the lost connection's is
// given back to the handler before, and happens again as it would have. A fault of another thread
// (the music's or the fonts' loading, running meanwhile) is never the setup's, whatever the
// connection's state: jumping would land on a stack that is not its own.
void OnSetupFault(int sig, siginfo_t* info, void*) {
  const int fd = g_nSetupSocket;
  if (fd >= 0 && gettid() == g_nSetupThread && HungUp(fd)) siglongjmp(g_setupFault, 1);
  sigaction(sig, sig == SIGSEGV ? &g_previousSegv : &g_previousBus, nullptr);
  // A signal that was sent (kill, raise) rather than met is not met again on return: it is sent
  // again.
  if (info->si_code <= 0) raise(sig);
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
  return displayLost ? XErrorVerdict::Ignore : XErrorVerdict::Note;
}

std::string TakeNotedXErrors() {
#if defined(T4_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
  const int count = g_nNotedErrors.exchange(0);
  if (count == 0) return std::string();
  // The protocol's own names; the connection the error came on may be closed by now, so the X
  // library is not asked.
  static constexpr const char* NAMES[] = {"BadRequest", "BadValue",         "BadWindow", "BadPixmap",   "BadAtom",
                                          "BadCursor",  "BadFont",          "BadMatch",  "BadDrawable", "BadAccess",
                                          "BadAlloc",   "BadColor",         "BadGC",     "BadIDChoice", "BadName",
                                          "BadLength",  "BadImplementation"};
  const int code = g_nNotedCode.load();
  char name[32];
  if (code >= 1 && code <= static_cast<int>(std::size(NAMES)))
    std::snprintf(name, sizeof name, "%s", NAMES[code - 1]);
  else
    std::snprintf(name, sizeof name, "error %d", code);
  char text[160];
  std::snprintf(text, sizeof text, "X %s of request %d.%d%s", name, g_nNotedRequest.load(), g_nNotedMinor.load(),
                count > 1 ? " and others" : "");
  return text;
#else
  return std::string();
#endif
}

void EndOnDisplayLoss(void (*onLoss)(const char* what)) {
  g_lpfnOnStartupLoss = onLoss;
  // A server that goes between the X library's wait on the connection and its write leaves the
  // write on a closed socket, which by default ends the process on the spot with a broken-pipe
  // signal. Ignored, the write fails and the library reports the connection lost, as it does when
  // its wait sees the server gone. Nothing of the program relies on that signal.
  signal(SIGPIPE, SIG_IGN);
#if defined(T4_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
  InstallHandlers();
#endif
}

bool SetUpWindowGuarded(SDL_Window* window, const std::function<bool()>& setup) {
#if defined(T4_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return setup();
  if (sigsetjmp(g_setupFault, 1) != 0) {
    // Back from a fault on the lost connection: nothing of the setup can be used or undone.
    g_nSetupSocket = -1;
    sigaction(SIGSEGV, &g_previousSegv, nullptr);
    sigaction(SIGBUS, &g_previousBus, nullptr);
    EndAtStartup();
  }
  struct sigaction guard {};
  guard.sa_sigaction = OnSetupFault;
  // On the thread's alternate stack where it has one (a sanitizer gives every thread one), so
  // that an overflowed stack still reaches the handler before.
  guard.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
  sigemptyset(&guard.sa_mask);
  sigaction(SIGSEGV, &guard, &g_previousSegv);
  sigaction(SIGBUS, &guard, &g_previousBus);
  g_nSetupThread = gettid();
  g_nSetupSocket = XConnectionNumber(info.info.x11.display);
  const auto takeDown = [] {
    g_nSetupSocket = -1;
    sigaction(SIGSEGV, &g_previousSegv, nullptr);
    sigaction(SIGBUS, &g_previousBus, nullptr);
  };
  bool made = false;
  try {
    made = setup();
  } catch (...) {
    // Memory run out in the setup goes on to be told; the guard, left up, would take a later
    // fault for the setup's and jump back into a call that has returned.
    takeDown();
    throw;
  }
  takeDown();
  return made;
#else
  (void)window;
  return setup();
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

void EndOnDisplayLossWhileTakingDown(int status) { g_nTakeDownStatus.store(status); }

bool DisplayLost() { return g_bDisplayLost.load(); }

bool DisplayLostForWantOfMemory() { return g_bLostForMemory.load(); }

}  // namespace t4::platform
