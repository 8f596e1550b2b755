// The font every box and dialog of the UI kit is drawn in, found and opened once at the start and
// kept for the run: a box is shown where memory or the font configuration has run short (the
// out-of-memory box above all), and then a font looked up and mapped as the box opens may not be
// had. A dialog asks for its font by its template's face and size; the kept font serves every one
// that asks for it without a lookup, and only a dialog of another font (or a run that keeps none:
// tests, tools) opens one of its own.
#pragma once

#include <memory>
#include <string_view>

#include "platform/text/rasterizer.h"

namespace t4::platform::ui {

// The font of the system's dialogs and boxes, which the game's dialogs name too.
constexpr const char* DIALOG_FONT_FACE = "ＭＳ Ｐゴシック";
constexpr int DIALOG_FONT_POINTS = 9;

// A dialog's face: the kept one (not owned), or one opened for this dialog alone. Empty when no
// face could be had.
class DialogFace {
 public:
  DialogFace() = default;
  explicit DialogFace(text::Face* kept) : m_face(kept) {}
  explicit DialogFace(std::unique_ptr<text::Face> opened) : m_opened(std::move(opened)), m_face(m_opened.get()) {}
  text::Face* get() const { return m_face; }
  text::Face& operator*() const { return *m_face; }
  text::Face* operator->() const { return m_face; }
  explicit operator bool() const { return m_face != nullptr; }

 private:
  std::unique_ptr<text::Face> m_opened;
  text::Face* m_face = nullptr;
};

// Opens the dialogs' font with the text rasteriser installed now and keeps it, installed, for as
// long as it lives (it must go before that rasteriser does). One that cannot be found is kept as
// none: the boxes are then not drawn, and no later lookup is tried. Memory run out in the
// opening is kept as none as well, and said by RanOutOfMemory (the start tells it).
class KeptDialogFont {
 public:
  KeptDialogFont();
  ~KeptDialogFont();
  KeptDialogFont(const KeptDialogFont&) = delete;
  KeptDialogFont& operator=(const KeptDialogFont&) = delete;
  text::Face* Face() const { return m_face.get(); }
  bool RanOutOfMemory() const { return m_bRanOut; }

 private:
  std::unique_ptr<text::Face> m_face;
  bool m_bRanOut = false;
};

// The face for a dialog of `faceCp932` at `points`: the kept font when it is that one (none when
// it could not be found), else one opened now.
DialogFace FaceForDialog(std::string_view faceCp932, int points);

}  // namespace t4::platform::ui
