// The program whose window thread, in the middle of play, finds its connection to the X server
// closed by xcb for want of memory: the buffer for the reply to a sync cannot be allocated. Every
// allocation of 32 bytes or more on the window thread fails for as long as the sync runs, so that
// whatever the X library's handlers call and allocates fails too; the X library's own note of the
// request is smaller and still made. The window thread is named "tarnwick4" meanwhile, as the
// program's own is, a name no other thread of this program carries (those it starts carry its
// name). At its end the program says on stderr how many allocations were refused.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "app/program.h"
#include "app/test_program_main.h"
#include "platform/messages.h"
#include "support/failing_allocation.h"

namespace {

constexpr UINT WM_FAIL_CONNECTION = WM_APP + 1;
// Well into the title, which the game thread reaches once start-up has succeeded.
constexpr int32_t FAIL_AT_FRAME = 60;

std::atomic<HWND> g_hFailer{nullptr};

::Display* GameDisplay() {
  for (Uint32 id = 1; id < 64; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
  }
  return nullptr;
}

LRESULT FailerProc(HWND, UINT msg, WPARAM, LPARAM) {
  if (msg != WM_FAIL_CONNECTION) return 0;
  ::Display* display = GameDisplay();
  if (!display) {
    std::fprintf(stderr, "display memory program: no X display\n");
    return 0;
  }
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  pthread_setname_np(pthread_self(), "tarnwick4");
  t4::test::FailAllocations("tarnwick4", 32, 0);
  XSync(display, False);
  t4::test::StopFailingAllocations();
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
