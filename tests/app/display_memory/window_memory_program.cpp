// The program (src/app/main.cpp's main, renamed) whose game window SDL cannot make for want of
// memory: every allocation of the thread fails while SDL_CreateWindow runs for the first window.
// Later windows (the boxes' own) are made as usual. It says on stderr what SDL said of the
// window it could not make.
//
// With T4_WINDOW_MEMORY=fresh-thread it runs no game: the first window is opened on a thread of its
// own, on which SDL has never had an error to tell, and it says on stderr how the failure was told.
#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "app/program.h"
#include "platform/present/sdl_display.h"
#include "support/failing_allocation.h"

// src/app/main.cpp's main, renamed for this program, and its call of RunProgram, which this
// program makes (tests/app/CMakeLists.txt).
int ProgramMain(int argc, char** argv);
int RunScriptedProgram(const RUNOPTIONS& options) { return RunProgram(options); }

// Takes the place of SDL's for the program's calls; SDL's own is the next of the name.
extern "C" SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  using Create = SDL_Window* (*)(const char*, int, int, int, int, Uint32);
  static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "SDL_CreateWindow"));
  static std::atomic<bool> failedOne{false};
  if (failedOne.exchange(true)) return create(title, x, y, w, h, flags);
  t4::test::FailAllocationsHere(0);
  SDL_Window* window = create(title, x, y, w, h, flags);
  t4::test::StopFailingAllocations();
  if (!window) std::fprintf(stderr, "window memory program: SDL said \"%s\"\n", SDL_GetError() ? SDL_GetError() : "");
  return window;
}

namespace {

// The window opened on a new thread: SDL keeps its error text by thread.
int OpenOnAFreshThread() {
  const char* told = "nothing: the window was made";
  std::thread([&told] {
    t4::platform::SdlDisplay display;
    try {
      if (!display.Open("", 1, false, false, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED))
        told = display.NoDisplay() ? "no display" : "a window that cannot be made";
    } catch (const std::bad_alloc&) {
      told = "memory run out";
    }
    display.Close();
  }).join();
  std::fprintf(stderr, "window memory program: told as %s\n", told);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = std::getenv("T4_WINDOW_MEMORY");
  if (mode && std::strcmp(mode, "fresh-thread") == 0) return OpenOnAFreshThread();
  return ProgramMain(argc, argv);
}
