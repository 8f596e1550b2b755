// The dialog host of a run with a screen: draws the dialog in the SDL window over the game's last
// frame and over the dialogs already open there (the one that asked it a question, say), and feeds
// it the keyboard (with the key table kept current), typed and composed text of the system's input
// method (UTF-8 turned into Shift-JIS), the clipboard on Ctrl+V, mouse clicks and the joysticks.
// Before the game's window is open a dialog is shown in a window of its own. While a dialog is up
// the game's window takes no close; what else the desktop does to it meanwhile reaches the window
// after the dialog, in order.
#pragma once

#include <functional>
#include <vector>

#include "platform/present/display.h"
#include "platform/ui/dialog_host.h"

namespace t4::platform {
class SdlDisplay;
}

namespace t4::platform::text {
class Face;
}

namespace t4::platform::ui {

class SdlDialogHost final : public DialogHost {
 public:
  // `background` gives the frame the dialog is drawn over (an empty frame: black).
  SdlDialogHost(SdlDisplay& display, std::function<Frame()> background)
      : m_display(display), m_background(std::move(background)) {}
  void RunModal(DialogModel& model, const std::function<bool()>& done, const std::function<void()>& serve) override;

 private:
  // A dialog running over the game's window, with the face it is drawn in (null: not drawn).
  struct Layer {
    DialogModel* model;
    text::Face* face;
  };

  SdlDisplay& m_display;
  std::function<Frame()> m_background;
  // The dialogs running over the game's window, the innermost last.
  std::vector<Layer> m_open;
};

}  // namespace t4::platform::ui
