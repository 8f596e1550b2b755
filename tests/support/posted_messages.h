// What a test posted to its own thread's queue for a window it stands in for, taken off again.
#pragma once

#include "platform/messages.h"

namespace t4::test {

// Takes every message posted to the calling thread off its queue, a quit included, without
// serving any: the next test's first message loop would read them as its own.
inline void DropPostedMessages() {
  MSG msg{};
  while (t4::platform::PeekMessage(&msg, PM_REMOVE)) {
  }
}

}  // namespace t4::test
