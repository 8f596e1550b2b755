// The dialog host of a run with a screen: draws the dialog in the SDL window over the game's last
// frame and over the dialogs already open there (the one that asked it a question, say), and feeds
// it the keyboard (with the key table kept current), typed and composed text of the system's input
// method (UTF-8 turned into Shift-JIS), the clipboard on Ctrl+V, mouse clicks and the joysticks
// (a pad plugged in while a dialog is up is opened for it, and is the game's after it).
// Before the game's window is open a dialog is shown in a window of its own. While a dialog is up
// the game's window takes no close; what else the desktop does to it meanwhile reaches the window
// after the dialog, in order.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/present/display.h"
#include "platform/ui/dialog_host.h"

union SDL_Event;

namespace t4::platform {
class SdlDisplay;
}

namespace t4::platform::text {
class Face;
}

namespace t4::platform::ui {

class SdlDialogHost final : public DialogHost {
 public:
  // `copyBackground` copies the frame the dialog is drawn over into the frame it is given, in the
  // room that frame already has (false, or a frame not of the screen's size: black);
  // `backgroundCount`, when given, a number that changes whenever that frame does (the frames the
  // game has presented), so that a new game frame behind a dialog is drawn over again. The frame
  // behind is read each time the dialogs are drawn.
  SdlDialogHost(SdlDisplay& display, std::function<bool(Frame&)> copyBackground,
                std::function<uint64_t()> backgroundCount = {})
      : m_display(display),
        m_copyBackground(std::move(copyBackground)),
        m_backgroundCount(std::move(backgroundCount)) {}
  // The same with the frame behind given whole each time (tests, tools).
  SdlDialogHost(SdlDisplay& display, std::function<Frame()> background, std::function<uint64_t()> backgroundCount = {})
      : SdlDialogHost(
            display,
            [background = std::move(background)](Frame& into) {
              Frame frame = background();
              if (frame.pixels.empty()) return false;
              into = std::move(frame);
              return true;
            },
            std::move(backgroundCount)) {}
  // Makes the frames the dialogs are painted into, so that a dialog shown where memory has run
  // short (the out-of-memory box) needs none: at the start, once the program has a window.
  void MakeFramesReady();
  // Where a dialog that the host gives up on is said (one line, Shift-JIS; the thread that ran it).
  // A message box is not: the box says so in its own line, with its text.
  void ReportGivenUp(std::function<void(const char*)> report) { m_reportGivenUp = std::move(report); }
  // Runs the dialog in the game's window (or a window of its own before that exists). A dialog
  // that cannot be drawn (no font, no frame, no window) is not left waiting unseen: the host gives
  // up on it at once, `done()` not holding. Memory that ran out for its picture is memory run out
  // as anywhere else: once the dialog has been given up and taken down, std::bad_alloc is thrown
  // to the dialog's caller.
  void RunModal(DialogModel& model, const std::function<bool()>& done, const std::function<void()>& serve) override;

  // What the host has drawn so far: dialogs painted (a layer each) and frames presented. A dialog
  // is drawn again only when something changed, so one left alone costs nothing. `idleLooks`
  // counts the waits that ended with nothing having come: a message is never left for one.
  struct DrawCounts {
    uint64_t paints = 0;
    uint64_t presents = 0;
    uint64_t idleLooks = 0;
  };
  DrawCounts Counts() const { return m_counts; }

 private:
  // A dialog running over the game's window, with the face it is drawn in (null: not drawn).
  struct Layer {
    DialogModel* model;
    text::Face* face;
  };
  // What a drawn picture was made of: when any of it changes, the picture is drawn again.
  struct Drawn {
    uint64_t layers = 0;
    uint64_t revisions = 0;
    uint64_t background = 0;
    bool operator==(const Drawn&) const = default;
  };

  // Paints the dialogs over the frame behind them and presents the picture: null, or why it could
  // not (NO_FONT, NO_MEMORY).
  static constexpr const char* NO_FONT = "no font to draw it";
  static constexpr const char* NO_MEMORY = "no memory for its picture";
  const char* Draw(SdlDisplay& screen, const Layer* own);
  // A frame of the screen's size to paint into, from those made ready; one made now only where
  // none is left (the display hands back what it held for each one presented).
  Frame& ReadyFrame();
  Drawn Now(const Layer* own) const;
  // Wakes the window thread's wait for events when a message is posted or sent to it.
  void WakeOnMessages(bool wake);
  // Any thread: puts one wake-up in SDL's queue unless one is already waiting there.
  void PostWake();
  // RunModal's dialog, shown until `done()` holds (null) or given up because its picture could
  // not be drawn (why, as Draw says it).
  const char* ServeUntilDone(DialogModel& model, const std::function<bool()>& done, const std::function<void()>& serve,
                             SdlDisplay& screen, const Layer* drawnAlone, bool ownWindow,
                             std::vector<SDL_Event>& later);
  // Takes RunModal's dialog down, however it ended: text input, pointer, lent title, its own
  // window, the window's events handed back (`later` first), keys and buttons let go. Throws
  // nothing, also where memory has run out.
  void TakeDown(SdlDisplay& screen, bool ownWindow, int cursorWas, const std::string& lentTitle,
                const std::vector<SDL_Event>& later);
  void HandBack(const std::vector<SDL_Event>& later);
  // Says that `model` could not be drawn (`why`) and was given up.
  void SayGivenUp(const DialogModel& model, const char* why) const;

  SdlDisplay& m_display;
  std::function<bool(Frame&)> m_copyBackground;
  std::function<uint64_t()> m_backgroundCount;
  std::function<void(const char*)> m_reportGivenUp;
  // The frames painted into. Each one presented is swapped for the frame the display held, which
  // may be none: three, so that one has room while the display holds the other two.
  static constexpr size_t READY_FRAMES = 3;
  std::array<Frame, READY_FRAMES> m_frames;
  // The dialogs running over the game's window, the innermost last; m_layerChanges counts what
  // opened and closed there.
  std::vector<Layer> m_open;
  uint64_t m_layerChanges = 0;
  int m_depth = 0;
  uint32_t m_wakeEvent = 0;
  std::atomic<bool> m_wakePending{false};
  DrawCounts m_counts;
};

}  // namespace t4::platform::ui
