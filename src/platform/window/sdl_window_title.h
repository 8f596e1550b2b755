// A window's title as every window manager reads it. SDL writes the newer UTF-8 property right,
// but fills the older one from the title's bytes as if they were in the process's locale, so
// that a title beyond ASCII reads garbled in a frame or task bar that still reads the old one.
#pragma once

#include <string>

struct SDL_Window;

namespace t4::platform {

// Window thread: `titleUtf8` into both title properties of `window` (nothing without a window or
// once its display is lost).
void SetWindowTitle(SDL_Window* window, const std::string& titleUtf8);
// The title the window shows now, UTF-8.
std::string WindowTitle(SDL_Window* window);

}  // namespace t4::platform
