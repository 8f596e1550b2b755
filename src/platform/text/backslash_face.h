// A face that shows the byte 0x5C as a backslash. Shift-JIS gives that byte the yen sign's place,
// and the Japanese faces draw it as ¥; in English text it is the path separator a player knows as
// `\`. The backslash is the face's own slash turned over, so it has the face's stroke and width.
#pragma once

#include "platform/text/rasterizer.h"

namespace t4::platform::text {

class BackslashFace final : public Face {
 public:
  // `inner` stays its owner's and must outlive this face.
  explicit BackslashFace(Face& inner) : m_inner(inner) {}
  int CellHeight() const override { return m_inner.CellHeight(); }
  int Advance(CharCode code) override;
  GlyphBitmap Render(CharCode code, GlyphMode mode) override;
  std::string_view FamilyName() const override { return m_inner.FamilyName(); }

 private:
  Face& m_inner;
};

}  // namespace t4::platform::text
