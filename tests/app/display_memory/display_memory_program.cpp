// The program whose window thread, in the middle of play, finds its connection to the X server
// given up for want of memory. T4_DISPLAY_MEMORY names how:
// - "reply" (the default): xcb closes it, as the buffer for the reply to a sync cannot be
//   allocated. Every allocation of 32 bytes or more on the window thread fails for as long as the
//   sync runs, so that whatever the X library's handlers call and allocates fails too; the X
//   library's own note of the request is smaller and still made.
// - "queue": the X library calls it lost, as the place of an event in its queue cannot be
//   allocated. The X library keeps the places of the events taken from its queue for later ones,
//   as many as the queue ever held at once: a play that once had many events waiting (a busy
//   window thread) leaves many, and this one first has. The thread then sends its window events,
//   counting the allocations of the queue's size or more, until the queue needs a new place; then
//   one more event, with those allocations failing. xcb's own, smaller, are still made.
// - "extension": xcb closes it as if the server lacked an extension, as its cache of extensions
//   cannot grow for the first request of one more: every allocation of 32 bytes or more on the
//   window thread fails for that request and the sync after it. The extension's place in the cache
//   lies past the end of any cache the libraries' own extensions made.
// The window thread is named "tarnwick4" meanwhile, as the program's own is, a name no other
// thread of this program carries (those it starts carry its name). After the failing sync the
// program says on stderr xcb's state of the connection, and at its end how many allocations were
// refused.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/program.h"
#include "app/test_program_main.h"
#include "platform/messages.h"
#include "support/failing_allocation.h"
#include "support/xcb_extension_request.h"

namespace {

constexpr UINT WM_FAIL_CONNECTION = WM_APP + 1;
// Well into the title, which the game thread reaches once start-up has succeeded.
constexpr int32_t FAIL_AT_FRAME = 60;

// Events sent in one go, and the size of the place of one in the X library's queue (its link, the
// event and its serial number), larger than what xcb allocates for one it reads.
constexpr int QUEUE_FLOOD = 2000;
constexpr size_t QUEUE_PLACE_BYTES = 2 * sizeof(unsigned long) + sizeof(XEvent);
// The events a busy play had waiting at once, taken since: their places are kept for later ones.
constexpr int PLAYED_BURST = 3 * QUEUE_FLOOD;
// Floods at most before the queue must have needed a new place.
constexpr int MAX_FLOODS = 64;

std::atomic<HWND> g_hFailer{nullptr};

bool GameWindow(::Display*& display, ::Window& window) {
  for (Uint32 id = 1; id < 64; ++id) {
    SDL_Window* sdlWindow = SDL_GetWindowFromID(id);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdlWindow && SDL_GetWindowWMInfo(sdlWindow, &info) && info.subsystem == SDL_SYSWM_X11) {
      display = info.info.x11.display;
      window = info.info.x11.window;
      return true;
    }
  }
  return false;
}

// Client messages of a type nobody listens for, sent to the window's own client.
void SendToItself(::Display* display, ::Window window, Atom type, int count) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  for (int i = 0; i < count; ++i) XSendEvent(display, window, False, 0, &event);
}

// The first request of an extension (that it is not one the server has matters not: the
// question about it is never sent).
void SendOfOneMoreExtension(::Display* display) {
  static xcb_extension_t extension = {"T4-DISPLAY-MEMORY", 4096};
  t4::test::SendExtensionRequest(display, extension);
}

Bool IsOfType(::Display*, XEvent* event, XPointer type) {
  return event->type == ClientMessage && event->xclient.message_type == *reinterpret_cast<Atom*>(type);
}

// First what a busy play leaves: many events waiting at once, then taken, their places kept. Then
// leaves the queue without a kept place: every event sent stays queued, as the window thread reads
// none meanwhile, until one needs a place of its own. False if none ever did.
bool FillTheKeptPlaces(::Display* display, ::Window window, Atom type) {
  SendToItself(display, window, type, PLAYED_BURST);
  XSync(display, False);
  XEvent taken;
  while (XCheckIfEvent(display, &taken, IsOfType, reinterpret_cast<XPointer>(&type))) {
  }
  for (int i = 0; i < MAX_FLOODS; ++i) {
    t4::test::FailAllocations("tarnwick4", QUEUE_PLACE_BYTES, UINT64_MAX);
    SendToItself(display, window, type, QUEUE_FLOOD);
    XSync(display, False);
    if (t4::test::AllocationsCountedHere() > 0) return true;
  }
  return false;
}

LRESULT FailerProc(HWND, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_FAIL_CONNECTION) return 0;
  ::Display* display = nullptr;
  ::Window window = 0;
  if (!GameWindow(display, window)) {
    std::fprintf(stderr, "display memory program: no X display\n");
    return 0;
  }
  const char* kind = std::getenv("T4_DISPLAY_MEMORY");
  const bool queue = kind && std::strcmp(kind, "queue") == 0;
  const bool extension = kind && std::strcmp(kind, "extension") == 0;
  const Atom type = XInternAtom(display, "T4_DISPLAY_MEMORY_FLOOD", False);
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  pthread_setname_np(pthread_self(), "tarnwick4");
  bool ready = true;
  if (queue) {
    ready = FillTheKeptPlaces(display, window, type);
    if (!ready)
      std::fprintf(stderr, "display memory program: the queue never needed a new place\n");
    else
      SendToItself(display, window, type, 1);
  }
  if (ready) {
    t4::test::FailAllocations("tarnwick4", queue ? QUEUE_PLACE_BYTES : 32, 0);
    if (extension) SendOfOneMoreExtension(display);
    XSync(display, False);
    t4::test::StopFailingAllocations();
    std::fprintf(stderr, "display memory program: xcb state %d after the sync\n",
                 xcb_connection_has_error(XGetXCBConnection(display)));
  }
  pthread_setname_np(pthread_self(), name);
  return 0;
}

// Window thread, once start-up has succeeded.
void MakeFailer() { g_hFailer = t4::platform::CreateMessageWindow(&FailerProc, nullptr); }

// Game thread.
void BeforeFrame(int32_t nFrame) {
  if (nFrame == FAIL_AT_FRAME) t4::platform::PostMessage(g_hFailer.load(), WM_FAIL_CONNECTION, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  RUNOPTIONS options;
  if (const int status = t4::test::ReadProgramCommandLine(argc, argv, "display memory program", options)) return status;
  options.lpfnStarted = &MakeFailer;
  options.lpfnBeforeFrame = &BeforeFrame;
  const int status = RunProgram(options);
  std::fprintf(stderr, "display memory program: %llu allocations refused\n",
               static_cast<unsigned long long>(t4::test::AllocationsFailed()));
  return status;
}
