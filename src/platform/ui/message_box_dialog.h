// A message box as a dialog of the UI kit: its text, broken into lines at each line feed and where
// a line would be too wide (between words in an English box), above a centred row of buttons, in
// a window sized to both and to the caption, in the dialogs' font. The buttons carry the texts a
// Japanese desktop shows (はい / いいえ, OK / キャンセル, OK alone), or an English one's (Yes /
// No, OK / Cancel) for a game set to English, and each button's control id is the answer it gives.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/dialog_font.h"
#include "platform/ui/dialog_host.h"
#include "platform/ui/dialog_model.h"
#include "platform/win_types.h"

namespace t4::platform::text {
class Face;
}

namespace t4::platform::ui {

// The box is laid out in pixels: its model takes one dialog unit as one pixel.
constexpr BaseUnits MESSAGE_BOX_UNITS{4, 8};
constexpr int MESSAGE_BOX_MARGIN = 12;
constexpr int MESSAGE_BOX_BUTTON_W = 75;
constexpr int MESSAGE_BOX_BUTTON_H = 23;
constexpr int MESSAGE_BOX_BUTTON_GAP = 6;

// The language of the box: its buttons' texts, and how its text breaks and shows the backslash.
using BoxLanguage = TextLanguage;

// The box's description; `face` measures the text (the box's font, OpenMessageBoxFont).
DialogTemplate MessageBoxTemplate(std::string_view textSjis, std::string_view captionSjis, UINT type, text::Face& face,
                                  BoxLanguage language = BoxLanguage::Japanese);
// The box's font: the dialogs' kept font where there is one (dialog_font.h); empty when no face
// can be had.
DialogFace OpenMessageBoxFont();

// The box ready to run: laid out with `face`, centred in the game's frame, the default button
// focused. Its commands and its close give answers through MessageBoxAnswer.
std::unique_ptr<DialogModel> MakeMessageBoxModel(std::string_view textSjis, std::string_view captionSjis, UINT type,
                                                 text::Face& face, BoxLanguage language = BoxLanguage::Japanese);
// The answer a command of the box gives: its button's own, or the escape button's for the
// Escape key (and a close of the box).
int MessageBoxAnswer(UINT type, int commandId);

// Window thread: shows the box on `host` until it is answered, serving the thread's messages
// meanwhile. A box ended by WM_QUIT gives the escape button's answer. A box that cannot be shown
// (no font to draw it, or a host that could not show it) answers as an unattended box does, with
// its default button, and `whyNotShown` (when given) gets the reason as one line.
int RunMessageBoxDialog(DialogHost& host, std::string_view textSjis, std::string_view captionSjis, UINT type,
                        std::string* whyNotShown = nullptr, BoxLanguage language = BoxLanguage::Japanese);

}  // namespace t4::platform::ui
