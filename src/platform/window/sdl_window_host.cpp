#include <SDL.h>

#include <algorithm>

#include "platform/messages.h"
#include "platform/present/sdl_display.h"
#include "platform/text_codec.h"
#include "platform/window/display_loss.h"
#include "platform/window/input_devices.h"
#include "platform/window/sdl_joysticks.h"
#include "platform/window/sdl_window_title.h"
#include "platform/window/window_host.h"

namespace t4::platform {

namespace {

constexpr int MAX_CLIENT_SIZE = 16384;

// A window manager's frame around the window: its left and top sizes, 0 without one.
void FrameSize(SDL_Window* w, int& left, int& top) {
  left = 0;
  top = 0;
  if (SDL_GetWindowBordersSize(w, &top, &left, nullptr, nullptr) != 0 || left < 0 || top < 0) left = top = 0;
}

}  // namespace

SdlWindowHost::SdlWindowHost(SdlDisplay& display) : m_display(display) {
  SDL_InitSubSystem(SDL_INIT_JOYSTICK);
  SDL_JoystickEventState(SDL_ENABLE);
  // SDL sends a pad's events only once it is opened. The pads present are opened now, not when
  // the window first reads its events: a box shown before that (a second copy's question, in a
  // window of its own) answers them too.
  OpenPresentSdlJoysticks();
}

SdlWindowHost::~SdlWindowHost() {
  CloseSdlJoysticks();
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void SdlWindowHost::SetTitle(std::string_view titleSjis) {
  SetWindowTitle(m_display.Window(), Cp932ToUtf8Lossy(titleSjis));
}

WindowPlacement SdlWindowHost::Placement() const {
  WindowPlacement p;
  SDL_Window* w = m_display.Window();
  if (!w) return p;
  // The corner of the whole window, frame included, as MoveTo takes it.
  int left = 0, top = 0;
  FrameSize(w, left, top);
  SDL_GetWindowPosition(w, &p.x, &p.y);
  p.x -= left;
  p.y -= top;
  SDL_GetWindowSize(w, &p.clientWidth, &p.clientHeight);
  const Uint32 flags = SDL_GetWindowFlags(w);
  // A window destroyed with its display was unmapped first, which reads as minimised; where it
  // stood before still holds.
  p.minimised = (flags & SDL_WINDOW_MINIMIZED) != 0 && !DisplayLost();
  p.maximised = (flags & SDL_WINDOW_MAXIMIZED) != 0;
  return p;
}

void SdlWindowHost::MoveTo(int x, int y) {
  // SDL places the inside of the window and takes off the frame it knows of; a window manager
  // that has not told it its frame yet places the frame itself at the point asked for. Adding the
  // frame SDL knows of puts the frame's corner at (x, y) either way.
  SDL_Window* w = m_display.Window();
  if (!w) return;
  int left = 0, top = 0;
  FrameSize(w, left, top);
  SDL_SetWindowPosition(w, x + left, y + top);
}

void SdlWindowHost::SetClientSize(int width, int height) {
  // Sizes come from Window.dat too, which nothing bounds; X has no windows past 32767 pixels.
  if (width <= 0 || height <= 0) return;
  if (SDL_Window* w = m_display.Window())
    SDL_SetWindowSize(w, std::min(width, MAX_CLIENT_SIZE), std::min(height, MAX_CLIENT_SIZE));
}

void SdlWindowHost::SetResizable(bool resizable) { m_display.SetResizable(resizable); }

RECT SdlWindowHost::WorkArea() const {
  SDL_Rect r{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) SDL_GetDisplayBounds(0, &r);
  return RECT{r.x, r.y, r.x + r.w, r.y + r.h};
}

void SdlWindowHost::Show(HWND hWnd, bool maximised) {
  if (SDL_Window* w = m_display.Window()) {
    SDL_ShowWindow(w);
    if (maximised) SDL_MaximizeWindow(w);
  }
  // No window manager under a bare X server ever sends focus: the first show activates.
  PostMessage(hWnd, WM_ACTIVATEAPP, 1, 0);
}

void SdlWindowHost::Repaint() { m_display.Redraw(); }

void SdlWindowHost::Pump(HWND hWnd) {
  // Nothing comes from a display that is gone, and nothing can be shown there.
  if (DisplayLost()) return;
  // The window's setup dropped the events waiting then (SDL's event filter is set with a flush),
  // the news of a pad plugged in or out since the start among them (while a second copy asked
  // its question, say): the first look takes the pads as they are.
  if (!m_bPumped) {
    m_bPumped = true;
    OpenPresentSdlJoysticks();
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: PostMessage(hWnd, WM_CLOSE, 0, 0); break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: PostMessage(hWnd, WM_CLOSE, 0, 0); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_RESTORED: PostMessage(hWnd, WM_ACTIVATEAPP, 1, 0); break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_MINIMIZED:
            // Keys let go while the window is away never send their key-up.
            ReleaseAllKeys();
            PostMessage(hWnd, WM_ACTIVATEAPP, 0, 0);
            break;
          // Nothing keeps a covered part of the window: it is painted again from the frame.
          case SDL_WINDOWEVENT_EXPOSED: PostMessage(hWnd, WM_PAINT, 0, 0); break;
          case SDL_WINDOWEVENT_MOVED: PostMessage(hWnd, WM_MOVE, 0, 0); break;
          case SDL_WINDOWEVENT_SIZE_CHANGED: PostMessage(hWnd, WM_SIZE, 0, 0); break;
          default: break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        const int vk =
            SetKeyFromSdlKey(e.key.keysym.sym, e.key.keysym.scancode, (e.key.keysym.mod & KMOD_NUM) != 0, down);
        if (vk == 0) break;
        // Alt+1 .. Alt+5 stand for the 100% .. 500% items of the window menu.
        if (down && (e.key.keysym.mod & KMOD_ALT) && vk >= '1' && vk <= '5')
          PostMessage(hWnd, WM_SYSCOMMAND, static_cast<WPARAM>(vk - '0'), 0);
        else if (down)
          PostMessage(hWnd, WM_KEYDOWN, static_cast<WPARAM>(SharedVirtualKey(vk)), 0);
        break;
      }
      default: TakeSdlJoystickEvent(e); break;
    }
  }
  m_display.Pump();
}

}  // namespace t4::platform
