// Sets the language of the program's own lines for the lifetime of the object, as the game's
// English setting would, and puts Japanese back at the end so that no later test inherits it.
#pragma once

#include "platform/language.h"

namespace t4::test {

class ScopedLineLanguage {
 public:
  explicit ScopedLineLanguage(bool english) {
    t4::platform::SetLineLanguage(english ? +[] { return true; } : nullptr);
  }
  ~ScopedLineLanguage() { t4::platform::SetLineLanguage(nullptr); }
  ScopedLineLanguage(const ScopedLineLanguage&) = delete;
  ScopedLineLanguage& operator=(const ScopedLineLanguage&) = delete;
};

}  // namespace t4::test
