// Which X protocol errors mean that the game's window is gone: only a window or drawable that
// does not exist, named by the window itself. Anything else about the window closes nothing.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib-xcb.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>
#include <thread>

#include "platform/window/display_loss.h"
#include "support/xcb_extension_request.h"
#include "support/xvfb.h"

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
      // Not the game's window, or none watched yet: noted, and nothing ends.
      {BAD_WINDOW, OTHER, WINDOW, false, XErrorVerdict::Note},
      {BAD_DRAWABLE, 0, 0, false, XErrorVerdict::Note},
      {BAD_WINDOW, WINDOW, 0, false, XErrorVerdict::Note},
      // After the loss, whatever else fails goes with it.
      {BAD_VALUE, OTHER, WINDOW, true, XErrorVerdict::Ignore},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JudgeXError(c.code, c.resource, c.watched, c.lost), c.verdict)
        << "error " << c.code << " about " << std::hex << c.resource << ", watching " << c.watched
        << (c.lost ? ", display lost" : "");
}

// The guard of the window's setup, on a real window of a private X server. Each case runs in a
// process of its own with its own server: a fault the guard takes ends that process with the
// status its loss handler gives (LOST below), any other stays the crash it is.
namespace guard {

constexpr int LOST = 42;

enum class When { ServerUp, ServerKilled };
enum class Where { SetupThread, OtherThread, AfterSetup, AfterASetupThatThrew };

// A real fault (an access to a page that allows none), not a signal sent.
void Fault() {
  static void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
}

void Run(When when, Where where) {
  t4::test::Xvfb x(320, 240);
  if (x.Display().empty()) _exit(3);
  setenv("DISPLAY", x.Display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) _exit(4);
  t4::platform::EndOnDisplayLoss([](const char*) { _exit(LOST); });
  SDL_Window* window = SDL_CreateWindow("guard", 0, 0, 64, 64, 0);
  if (!window) _exit(5);
  if (when == When::ServerKilled) x.Kill();
  try {
    t4::platform::SetUpWindowGuarded(window, [&] {
      if (where == Where::SetupThread) Fault();
      if (where == Where::OtherThread) std::thread(Fault).join();
      if (where == Where::AfterASetupThatThrew) throw std::bad_alloc();
      return true;
    });
  } catch (const std::bad_alloc&) {
  }
  if (where == Where::AfterSetup || where == Where::AfterASetupThatThrew) Fault();
  _exit(0);
}

// A write that meets a connection closed to writing, although the wait before it found the
// connection open: what a server killed between the two leaves. By the kernel's default that ends
// the process on the spot with a broken-pipe signal; the X library must get the failed write
// instead, and so end as a lost display. The connection's descriptor is taken over by a socket
// that this side has closed to writing and whose other end stays open and silent, so the wait
// finds it writable with nothing to read, every time. The server's own connection closed to
// writing would not do: the server sees its end and hangs up, and a wait that sees that first
// reports the loss without any write.
void RunWriteOnClosedConnection() {
  t4::test::Xvfb x(320, 240);
  if (x.Display().empty()) _exit(3);
  setenv("DISPLAY", x.Display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  t4::platform::EndOnDisplayLoss([](const char*) { _exit(LOST); });
  if (SDL_Init(SDL_INIT_VIDEO) != 0) _exit(4);
  SDL_Window* window = SDL_CreateWindow("writes", 0, 0, 64, 64, 0);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) _exit(5);
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0 || shutdown(ends[0], SHUT_WR) != 0 ||
      dup2(ends[0], ConnectionNumber(info.info.x11.display)) < 0)
    _exit(6);
  // The title goes out at once.
  SDL_SetWindowTitle(window, "written");
  _exit(0);
}

// How a connection ends, with errno as the X library finds it when it calls the loss handler: the
// display is lost, or memory ran out, whatever errno an earlier call left. The handler ends the
// process with LOST or, told as memory, with LOST_FOR_MEMORY.
constexpr int LOST_FOR_MEMORY = 43;

enum class Ending {
  ServerKilled,
  // A request of an extension the server lacks: xcb closes the connection with the state it also
  // gives, errno at ENOMEM, when its cache of extensions cannot grow to hold one more extension.
  ExtensionRefused,
  // The server killed, then the first request of an extension: xcb's question to the server about
  // it fails, and xcb closes the connection with that same state, over the one the failure gave.
  KilledThenExtension,
};

void RunEnding(Ending ending, int error) {
  t4::test::Xvfb x(320, 240);
  if (x.Display().empty()) _exit(3);
  t4::platform::EndOnDisplayLoss(
      [](const char*) { _exit(t4::platform::DisplayLostForWantOfMemory() ? LOST_FOR_MEMORY : LOST); });
  ::Display* display = XOpenDisplay(x.Display().c_str());
  if (!display) _exit(5);
  // Nothing left to write: the read alone meets the hang-up, and no failed write sets errno anew.
  XSync(display, False);
  if (ending != Ending::ExtensionRefused) x.Kill();
  if (ending != Ending::ServerKilled) {
    static xcb_extension_t absent = {"T4-ABSENT", 0};
    t4::test::SendExtensionRequest(display, absent);
    if (xcb_connection_has_error(XGetXCBConnection(display)) != XCB_CONN_CLOSED_EXT_NOTSUPPORTED) _exit(6);
  }
  errno = error;
  XEventsQueued(display, QueuedAfterReading);
  _exit(0);
}

}  // namespace guard

TEST(DisplayLossGuard, OnlyAFaultOfTheSetupOnAConnectionThatHungUpEndsAsALostDisplay) {
  if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using guard::When;
  using guard::Where;
  // A crash either ends by the signal or, under a sanitizer, with its report and status.
  const auto crashed = [](int status) {
    return WIFSIGNALED(status) ? WTERMSIG(status) == SIGSEGV
                               : WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != guard::LOST;
  };
  EXPECT_EXIT(guard::Run(When::ServerKilled, Where::SetupThread), ::testing::ExitedWithCode(guard::LOST), "");
  EXPECT_EXIT(guard::Run(When::ServerUp, Where::SetupThread), crashed, "") << "a fault with the server up";
  EXPECT_EXIT(guard::Run(When::ServerKilled, Where::OtherThread), crashed, "") << "another thread's fault";
  EXPECT_EXIT(guard::Run(When::ServerKilled, Where::AfterSetup), crashed, "") << "a fault after the setup";
  EXPECT_EXIT(guard::Run(When::ServerKilled, Where::AfterASetupThatThrew), crashed, "")
      << "a fault after a setup that ran out of memory";
}

TEST(DisplayLossGuard, AWriteOnAClosedConnectionEndsAsALostDisplayNotByASignal) {
  if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(guard::RunWriteOnClosedConnection(), ::testing::ExitedWithCode(guard::LOST), "");
}

TEST(DisplayLossGuard, OnlyAConnectionGivenUpWithoutItsServerGoingIsMemoryWhenErrnoSaysSo) {
  if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using guard::Ending;
  const struct {
    const char* what;
    Ending ending;
    int error;
    int status;
  } cases[] = {
      {"a server killed, errno left at ENOMEM", Ending::ServerKilled, ENOMEM, guard::LOST},
      {"an extension the server lacks", Ending::ExtensionRefused, 0, guard::LOST},
      {"an extension refused, errno at ENOMEM as a cache that could not grow leaves it", Ending::ExtensionRefused,
       ENOMEM, guard::LOST_FOR_MEMORY},
      {"a server killed, then an extension's first request, errno left at ENOMEM", Ending::KilledThenExtension, ENOMEM,
       guard::LOST},
  };
  for (const auto& c : cases)
    EXPECT_EXIT(guard::RunEnding(c.ending, c.error), ::testing::ExitedWithCode(c.status), "")
        << c.what << " (" << guard::LOST << ": told as a lost display, " << guard::LOST_FOR_MEMORY
        << ": as memory run out)";
}

}  // namespace
