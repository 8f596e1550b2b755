// What a recording fixed-metric face drew, as text: for tests that check the words a screen wrote.
#pragma once

#include <string>

#include "platform/text/fixed_face.h"

namespace t4::test {

// Every character `faces` rendered since the last call, as Shift-JIS bytes; the record is emptied.
inline std::string TakeRendered(platform::text::FixedMetricRasterizer& faces) {
  std::string text;
  for (auto code : faces.rendered) {
    if (code > 255) text += static_cast<char>(code >> 8);
    text += static_cast<char>(code & 255);
  }
  faces.rendered.clear();
  return text;
}

}  // namespace t4::test
