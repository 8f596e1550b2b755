#include "platform/ui/dialog_font.h"

#include <atomic>
#include <new>

#include "platform/text/rasterizer.h"
#include "platform/ui/dialog_template.h"

namespace t4::platform::ui {

namespace {

// The kept font, read on the window thread as each dialog opens; `g_bKept` says whether one is
// kept at all (its face may be none).
std::atomic<bool> g_bKept{false};
std::atomic<text::Face*> g_lpKept{nullptr};

}  // namespace

KeptDialogFont::KeptDialogFont() {
  // A font that memory is too short to open is kept as none too: a lookup tried again when a box
  // opens would meet less memory still.
  try {
    m_face = text::GetRasterizer().Open(DIALOG_FONT_FACE, 0, FontHeightForPoints(DIALOG_FONT_POINTS));
  } catch (const std::bad_alloc&) {
    m_bRanOut = true;
  }
  g_lpKept.store(m_face.get());
  g_bKept.store(true);
}

KeptDialogFont::~KeptDialogFont() {
  g_bKept.store(false);
  g_lpKept.store(nullptr);
}

DialogFace FaceForDialog(std::string_view faceCp932, int points) {
  if (g_bKept.load() && faceCp932 == DIALOG_FONT_FACE && points == DIALOG_FONT_POINTS)
    return DialogFace(g_lpKept.load());
  return DialogFace(text::GetRasterizer().Open(faceCp932, 0, FontHeightForPoints(points)));
}

}  // namespace t4::platform::ui
