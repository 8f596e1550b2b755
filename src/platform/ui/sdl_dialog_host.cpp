#include "platform/ui/sdl_dialog_host.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/present/sdl_display.h"
#include "platform/text/rasterizer.h"
#include "platform/text_codec.h"
#include "platform/ui/dialog_painter.h"
#include "platform/window/input_devices.h"
#include "platform/window/sdl_joysticks.h"
#include "platform/window/sdl_window_title.h"

namespace t4::platform::ui {

namespace {

// A stick counts as pushed past a quarter of its travel; only the push itself moves the focus.
constexpr int STICK_THRESHOLD = 16384;

struct StickState {
  int x = 0;
  int y = 0;
};

int AxisDirection(int value) { return value < -STICK_THRESHOLD ? -1 : value > STICK_THRESHOLD ? 1 : 0; }

// The close box of the game's window, or the last window of the program closed.
bool IsCloseRequest(const SDL_Event& e) {
  return e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
}

// Events the game's window must still see after a dialog over it, in the order they came: what
// the desktop did to the window meanwhile (activation above all: a game left inactive stands
// still). A close is not among them: the window takes none while a dialog is modal to it; nor is
// a pad plugged in or out, which the dialog takes as the game does. Of each kind of window event
// only the latest tells anything (where the window stands, whether it has the focus), so a
// dialog left up while its window is dragged or uncovered again and again keeps a few events,
// not one for each.
void KeepForLater(std::vector<SDL_Event>& later, const SDL_Event& e) {
  if (e.type != SDL_WINDOWEVENT || IsCloseRequest(e)) return;
  std::erase_if(later, [&](const SDL_Event& k) {
    return k.type == SDL_WINDOWEVENT && k.window.windowID == e.window.windowID && k.window.event == e.window.event;
  });
  later.push_back(e);
}

// `closable`: a close request ends the dialog (one in a window of its own); over the game's
// window it does nothing.
void HandleEvent(const SDL_Event& e, DialogModel& model, StickState& stick, bool closable) {
  if (IsCloseRequest(e)) {
    if (closable) model.RequestClose();
    return;
  }
  // A pad plugged in (or woken) while the dialog is up is opened here, so that it answers the
  // dialog at once; its buttons and stick keep the game's table current, as the keys do theirs.
  TakeSdlJoystickEvent(e);
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAllKeys();
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      if (down && (e.key.keysym.mod & KMOD_CTRL) && e.key.keysym.sym == SDLK_v) {
        if (char* clip = SDL_GetClipboardText()) {
          model.TypeText(Utf8ToCp932Lossy(clip));
          SDL_free(clip);
        }
        break;
      }
      const int vk =
          SetKeyFromSdlKey(e.key.keysym.sym, e.key.keysym.scancode, (e.key.keysym.mod & KMOD_NUM) != 0, down);
      if (vk == 0) break;
      model.Key(SharedVirtualKey(vk), down, (e.key.keysym.mod & KMOD_SHIFT) != 0);
      break;
    }
    case SDL_TEXTEDITING: model.SetComposition(Utf8ToCp932Lossy(e.edit.text)); break;
    case SDL_TEXTINPUT:
      model.SetComposition("");
      model.TypeText(Utf8ToCp932Lossy(e.text.text));
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) model.MouseDown(e.button.x, e.button.y, e.button.clicks >= 2);
      break;
    case SDL_JOYBUTTONDOWN: model.JoyButton(e.jbutton.button); break;
    case SDL_JOYHATMOTION: {
      const Uint8 h = e.jhat.value;
      const int dx = (h & SDL_HAT_LEFT) ? -1 : (h & SDL_HAT_RIGHT) ? 1 : 0;
      const int dy = (h & SDL_HAT_UP) ? -1 : (h & SDL_HAT_DOWN) ? 1 : 0;
      if (dx != 0 || dy != 0) model.JoyDirection(dx, dy);
      break;
    }
    case SDL_JOYAXISMOTION: {
      if (e.jaxis.axis > 1) break;
      int& was = e.jaxis.axis == 0 ? stick.x : stick.y;
      const int now = AxisDirection(e.jaxis.value);
      if (now != was && now != 0) model.JoyDirection(e.jaxis.axis == 0 ? now : 0, e.jaxis.axis == 1 ? now : 0);
      was = now;
      break;
    }
    default: break;
  }
}

// What makes the picture be drawn again besides a change of a dialog: what the desktop did to the
// window's picture (uncovered, sized, shown again). The focus or the pointer coming and going
// changes nothing drawn.
bool RedrawsWindow(const SDL_Event& e) {
  if (e.type != SDL_WINDOWEVENT) return e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: return true;
    default: return false;
  }
}

}  // namespace

SdlDialogHost::Drawn SdlDialogHost::Now(const Layer* own) const {
  Drawn d;
  d.layers = m_layerChanges;
  if (own) {
    d.revisions = own->model->Revision();
  } else {
    for (const Layer& l : m_open) d.revisions += l.model->Revision();
    if (m_backgroundCount) d.background = m_backgroundCount();
  }
  return d;
}

void SdlDialogHost::MakeFramesReady() {
  for (Frame& frame : m_frames) frame.pixels.reserve(static_cast<size_t>(FRAME_W) * FRAME_H);
}

Frame& SdlDialogHost::ReadyFrame() {
  constexpr size_t PIXELS = static_cast<size_t>(FRAME_W) * FRAME_H;
  for (Frame& frame : m_frames)
    if (frame.pixels.capacity() >= PIXELS) return frame;
  m_frames[0].pixels.reserve(PIXELS);
  return m_frames[0];
}

const char* SdlDialogHost::Draw(SdlDisplay& screen, const Layer* own) {
  // A dialog without its font would be a blank frame waiting for an answer nobody can see.
  if (own ? !own->face : std::any_of(m_open.begin(), m_open.end(), [](const Layer& l) { return !l.face; }))
    return NO_FONT;
  try {
    Frame& frame = ReadyFrame();
    const bool behind = !own && m_copyBackground && m_copyBackground(frame) && frame.width == FRAME_W &&
                        frame.height == FRAME_H && frame.pixels.size() == static_cast<size_t>(FRAME_W) * FRAME_H;
    if (!behind) {
      frame.width = FRAME_W;
      frame.height = FRAME_H;
      frame.pixels.assign(static_cast<size_t>(FRAME_W) * FRAME_H, 0);
    }
    auto paint = [&](const Layer& l) {
      PaintDialog(*l.model, *l.face, frame);
      ++m_counts.paints;
    };
    if (own)
      paint(*own);
    else
      for (const Layer& l : m_open) paint(l);
    screen.PresentFrame(frame);
  } catch (const std::bad_alloc&) {
    return NO_MEMORY;
  }
  ++m_counts.presents;
  return nullptr;
}

void SdlDialogHost::WakeOnMessages(bool wake) {
  // A wake-up still waiting when the dialogs end goes with their events.
  m_wakePending.store(false);
  if (!wake) {
    SetQueueWakeHook(GetCurrentThreadId(), nullptr);
    return;
  }
  if (m_wakeEvent == 0) m_wakeEvent = SDL_RegisterEvents(1);
  if (m_wakeEvent == static_cast<uint32_t>(-1)) return;
  SetQueueWakeHook(GetCurrentThreadId(), [this] { PostWake(); });
}

void SdlDialogHost::PostWake() {
  if (m_wakeEvent == 0 || m_wakeEvent == static_cast<uint32_t>(-1)) return;
  // One wake-up waiting is enough, however many messages come meanwhile.
  if (m_wakePending.exchange(true)) return;
  SDL_Event e{};
  e.type = m_wakeEvent;
  if (SDL_PushEvent(&e) != 1) m_wakePending.store(false);
}

void SdlDialogHost::SayGivenUp(const DialogModel& model, const char* why) const {
  if (!m_reportGivenUp || model.Template().resourceId == 0) return;
  // Said where memory may have run out: the line is made in place, and one that cannot be
  // written is no reason to end the dialog's caller.
  char line[512];
  std::snprintf(line, sizeof(line), "the dialog \"%s\" (%d) could not be drawn (%s); it was given up",
                model.Caption().c_str(), model.Template().resourceId, why);
  try {
    m_reportGivenUp(line);
  } catch (const std::bad_alloc&) {
  }
}

void SdlDialogHost::RunModal(DialogModel& model, const std::function<bool()>& done,
                             const std::function<void()>& serve) {
  // The font kept from the start: no lookup and no mapping here. A dialog without one cannot be
  // drawn, and is not shown at all.
  const DialogFace face = OpenDialogFont(model.Template());
  if (!face) {
    SayGivenUp(model, NO_FONT);
    return;
  }
  // Before the game's window exists (a start-up error, the question of a second copy) the dialog
  // gets a window of its own, which goes with it; without a display it cannot be shown at all.
  SdlDisplay own;
  const bool bOwnWindow = !m_display.Window();
  const std::string caption = Cp932ToUtf8Lossy(model.Caption());
  if (bOwnWindow && !own.Open(caption.c_str(), 1, false, false, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED)) {
    SayGivenUp(model, "no window for it");
    return;
  }
  SdlDisplay& screen = bOwnWindow ? own : m_display;
  // A window's frame names the dialog when the window has no title of its own yet: the start-up
  // dialog comes before the game's title is given to its window.
  std::string lentTitle;
  if (bOwnWindow) {
    SetWindowTitle(own.Window(), caption);
  } else if (WindowTitle(screen.Window()).empty() && !caption.empty()) {
    lentTitle = caption;
    SetWindowTitle(screen.Window(), caption);
  }
  // Opening a window drops the events waiting, the news of a pad plugged in meanwhile among them:
  // the dialog takes the pads as they are.
  OpenPresentSdlJoysticks();
  SDL_StartTextInput();
  // The mouse works in dialogs also where the game hides it (full screen).
  const int cursorWas = SDL_ShowCursor(SDL_QUERY);
  SDL_ShowCursor(SDL_ENABLE);
  if (model.CursorX() >= 0 && SDL_GetWindowFlags(screen.Window()) & SDL_WINDOW_INPUT_FOCUS) {
    SDL_Renderer* renderer = SDL_GetRenderer(screen.Window());
    float wx = static_cast<float>(model.CursorX());
    float wy = static_cast<float>(model.CursorY());
    int x = 0;
    int y = 0;
    if (renderer) {
      SDL_RenderLogicalToWindow(renderer, wx, wy, &x, &y);
      SDL_WarpMouseInWindow(screen.Window(), x, y);
    }
  }
  // A dialog over the game's window is drawn over the dialogs below it (the one that asked a
  // question, say), as they stand now. Its coming and going changes what the window shows.
  struct Opened {
    SdlDialogHost& host;
    bool over;
    Opened(SdlDialogHost& h, bool o, const Layer& l) : host(h), over(o) {
      if (over) host.m_open.push_back(l);
      ++host.m_layerChanges;
      if (host.m_depth++ == 0) host.WakeOnMessages(true);
    }
    ~Opened() {
      if (over) host.m_open.pop_back();
      ++host.m_layerChanges;
      if (--host.m_depth == 0) host.WakeOnMessages(false);
    }
  } opened(*this, !bOwnWindow, Layer{&model, face.get()});
  const Layer ownLayer{&model, face.get()};
  const Layer* drawnAlone = bOwnWindow ? &ownLayer : nullptr;
  std::vector<SDL_Event> later;
  const char* givenUp = nullptr;
  try {
    givenUp = ServeUntilDone(model, done, serve, screen, drawnAlone, bOwnWindow, later);
  } catch (...) {
    // Ended by what it serves (a box over it that ran out of memory, a message of the game's
    // window): taken down all the same, for whoever tells it.
    TakeDown(screen, bOwnWindow, cursorWas, lentTitle, later);
    throw;
  }
  TakeDown(screen, bOwnWindow, cursorWas, lentTitle, later);
  // Told and closed on as any memory run out is, by whoever catches it: a dialog given up in
  // silence would leave the player without what it was for (a replay not saved, say) and unaware.
  if (givenUp == NO_MEMORY) throw std::bad_alloc();
}

const char* SdlDialogHost::ServeUntilDone(DialogModel& model, const std::function<bool()>& done,
                                          const std::function<void()>& serve, SdlDisplay& screen,
                                          const Layer* drawnAlone, bool ownWindow, std::vector<SDL_Event>& later) {
  StickState stick;
  // Nothing in a dialog changes by itself (the caret does not blink): the picture is drawn when a
  // dialog changed, a dialog came or went, the frame behind changed or the desktop did something
  // to the window. In between the thread sleeps until an event, a message for it or a new frame
  // of the game wakes it; the timeout only looks again whether something ended the dialog.
  constexpr int IDLE_WAKE_MS = 500;
  Drawn drawn;
  bool firstDraw = true;
  bool windowChanged = false;
  while (!done()) {
    const Drawn now = Now(drawnAlone);
    if (firstDraw || windowChanged || !(now == drawn)) {
      // What cannot be drawn is given up on, not left waiting for an answer in a picture that
      // does not show it.
      if (const char* why = Draw(screen, drawnAlone)) {
        SayGivenUp(model, why);
        return why;
      }
      drawn = now;
      firstDraw = false;
      windowChanged = false;
    }
    screen.Pump();
    SDL_Event e;
    bool more = SDL_WaitEventTimeout(&e, IDLE_WAKE_MS) != 0;
    if (!more) ++m_counts.idleLooks;
    while (more) {
      if (e.type == m_wakeEvent) m_wakePending.store(false);
      windowChanged = windowChanged || RedrawsWindow(e);
      KeepForLater(later, e);
      HandleEvent(e, model, stick, ownWindow);
      more = !done() && SDL_PollEvent(&e);
    }
    if (serve) serve();
  }
  return nullptr;
}

void SdlDialogHost::TakeDown(SdlDisplay& screen, bool ownWindow, int cursorWas, const std::string& lentTitle,
                             const std::vector<SDL_Event>& later) {
  SDL_StopTextInput();
  SDL_ShowCursor(cursorWas);
  // Taken down also where memory has run out: what cannot be had for the title's look is left.
  try {
    if (!lentTitle.empty() && WindowTitle(screen.Window()) == lentTitle) SetWindowTitle(screen.Window(), "");
  } catch (const std::bad_alloc&) {
  }
  if (ownWindow) {
    // What was meant for the dialog's own window (its close above all) ends with it.
    screen.Close();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  } else {
    HandBack(later);
  }
  // A wake-up dropped above may have been for a message to the dialog below, and while it was
  // waiting no other was sent: that dialog is woken afresh.
  if (m_depth > 1) {
    m_wakePending.store(false);
    PostWake();
  }
  // Keys and pad buttons still held when the dialog ends must not reach the game as fresh
  // presses, and those let go in the dialog are let go for the game too.
  ReleaseAllKeys();
  ReleaseJoysticks();
}

void SdlDialogHost::HandBack(const std::vector<SDL_Event>& later) {
  // The kept events go before those still waiting, which came after them. A wake-up for a
  // message is the dialogs' own and goes with them. Where memory runs out for holding those a
  // moment, they go back behind the rest, the kept ones after them: none is lost.
  std::vector<SDL_Event> waiting;
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    if (e.type == m_wakeEvent) continue;
    try {
      waiting.push_back(e);
    } catch (const std::bad_alloc&) {
      for (SDL_Event& w : waiting) SDL_PushEvent(&w);
      SDL_PushEvent(&e);
      waiting.clear();
      break;
    }
  }
  for (SDL_Event k : later) SDL_PushEvent(&k);
  for (SDL_Event& w : waiting) SDL_PushEvent(&w);
}

}  // namespace t4::platform::ui
