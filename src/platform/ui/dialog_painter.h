// Draws a dialog of the UI kit into a frame, in the plain look of the system's classic dialogs:
// a grey face, raised buttons, sunken edit and list boxes, the caption bar, the focus marks, the
// edit caret and the IME composition.
#pragma once

#include <string_view>
#include <vector>

#include "platform/present/display.h"
#include "platform/ui/dialog_model.h"

namespace t4::platform::text {
class Face;
}

namespace t4::platform::ui {

// Draws `model` at its place in `frame` (pixels outside the frame are left out). `face` is the
// dialog's font; the template's language says how its texts break and show the backslash.
void PaintDialog(const DialogModel& model, text::Face& face, Frame& frame);

// Shift-JIS text broken into lines at each line feed and wherever a line would pass `width`
// pixels: English text at the last space before that point (the spaces there are left out);
// Japanese text between any two characters but before a closing mark or small kana and after an
// opening mark, with a run of ASCII (a Latin word, a file name) moved whole to the next line where
// it fits there (spaces that would begin that line are left out); either, inside a word longer
// than a whole line. A line keeps at least one character. A text that ends with a line feed has no
// empty line after it. `face` measures as the text is drawn (for English text, the face that draws
// the backslash).
std::vector<std::string_view> BreakLines(text::Face& face, std::string_view textSjis, int width,
                                         TextLanguage language = TextLanguage::Japanese);

// Draws one line of Shift-JIS text with its cell's top-left at (x, y), clipped to `clip`;
// returns the pen position after it.
int PaintText(Frame& frame, text::Face& face, int x, int y, std::string_view textSjis, uint32_t rgb, const Rect& clip);

}  // namespace t4::platform::ui
