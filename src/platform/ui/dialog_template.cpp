/*
 * Turns a font's metrics into dialog base units and scales dialog-unit rectangles to pixels with
 * them; DialogBaseUnits opens the template's font and measures it, falling back to the default
 * units when no face opens.
 */
#include "platform/ui/dialog_template.h"

#include "platform/text/rasterizer.h"

namespace t4::platform::ui {

namespace {

// Rounded a * b / c for non-negative b and c, as the window system scales dialog units.
int MulDivRound(int a, int b, int c) {
  if (c == 0) return 0;
  const long long p = static_cast<long long>(a) * b;
  // Halves round away from zero on either sign: 10 * 6 / 4 gives (60 + 2) / 4 = 15, and -10 * 6 /
  // 4 gives -15.
  return static_cast<int>(p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c));
}

}  // namespace

BaseUnits BaseUnitsOf(text::Face& face) {
  int sum = 0;
  for (char c = 'A'; c <= 'Z'; ++c) sum += face.Advance(static_cast<text::CharCode>(c));
  for (char c = 'a'; c <= 'z'; ++c) sum += face.Advance(static_cast<text::CharCode>(c));
  BaseUnits units;
  units.x = (sum + 26) / 52;
  units.y = face.CellHeight();
  if (units.x <= 0) units.x = 1;
  if (units.y <= 0) units.y = 1;
  return units;
}

Rect DluToPixels(const Rect& dlu, BaseUnits units) {
  return Rect{MulDivRound(dlu.x, units.x, 4), MulDivRound(dlu.y, units.y, 8), MulDivRound(dlu.w, units.x, 4),
              MulDivRound(dlu.h, units.y, 8)};
}

DialogFace OpenDialogFont(const DialogTemplate& tmpl) { return FaceForDialog(tmpl.fontFace, tmpl.pointSize); }

BaseUnits DialogBaseUnits(const DialogTemplate& tmpl) {
  const DialogFace face = OpenDialogFont(tmpl);
  return face ? BaseUnitsOf(*face) : BaseUnits{};
}

// For 9 points, (864 + 36) / 72 truncates 12.5 to 12, so the result is -12.
int FontHeightForPoints(int points) { return -MulDivRound(points, 96, 72); }

}  // namespace t4::platform::ui
