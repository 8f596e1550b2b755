#include "platform/text/backslash_face.h"

#include <algorithm>

namespace t4::platform::text {

namespace {

constexpr CharCode BACKSLASH = 0x5C;
constexpr CharCode SLASH = 0x2F;

}  // namespace

int BackslashFace::Advance(CharCode code) { return m_inner.Advance(code == BACKSLASH ? SLASH : code); }

GlyphBitmap BackslashFace::Render(CharCode code, GlyphMode mode) {
  if (code != BACKSLASH) return m_inner.Render(code, mode);
  GlyphBitmap g = m_inner.Render(SLASH, mode);
  // Mirrored within its advance: the ink keeps its distance from the other side of the cell.
  for (int y = 0; y < g.height; ++y) {
    const auto row = g.coverage.begin() + static_cast<ptrdiff_t>(y) * g.width;
    std::reverse(row, row + g.width);
  }
  g.left = g.advance - (g.left + g.width);
  return g;
}

}  // namespace t4::platform::text
