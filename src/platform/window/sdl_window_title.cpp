#include "platform/window/sdl_window_title.h"

#include <SDL.h>

#include "platform/window/display_loss.h"

#ifdef T4_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#endif

namespace t4::platform {

namespace {

#if defined(T4_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
// The old property as the protocol's conventions want it: plain Latin-1 where the title has
// nothing else, compound text otherwise. The conversion reads UTF-8 whatever the locale is.
void SetOldTitleProperty(SDL_Window* window, const std::string& titleUtf8) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  char* list[] = {const_cast<char*>(titleUtf8.c_str())};
  XTextProperty property{};
  // A positive result counts characters no character set of the property holds; they read as '?'.
  if (Xutf8TextListToTextProperty(info.info.x11.display, list, 1, XStdICCTextStyle, &property) < 0) return;
  XSetWMName(info.info.x11.display, info.info.x11.window, &property);
  XFree(property.value);
  XFlush(info.info.x11.display);
}
#else
void SetOldTitleProperty(SDL_Window*, const std::string&) {}
#endif

}  // namespace

void SetWindowTitle(SDL_Window* window, const std::string& titleUtf8) {
  if (!window || DisplayLost()) return;
  SDL_SetWindowTitle(window, titleUtf8.c_str());
  SetOldTitleProperty(window, titleUtf8);
}

std::string WindowTitle(SDL_Window* window) {
  const char* title = window ? SDL_GetWindowTitle(window) : nullptr;
  return title ? title : "";
}

}  // namespace t4::platform
