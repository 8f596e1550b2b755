// Room for a long-lived object that is built when the program asks, not by the static
// initialisers: its constructor may allocate, and memory run out before main could only end the
// process. A reference bound to the room allocates nothing. The object is never destroyed: the
// process ends without tearing its objects down.
#pragma once

#include <new>
#include <utility>

namespace t4::platform {

template <class T>
struct LateObject {
  // Builds the object once; later calls do nothing.
  template <class... Args>
  void Make(Args&&... args) {
    if (made) return;
    ::new (static_cast<void*>(bytes)) T(std::forward<Args>(args)...);
    made = true;
  }

  // Bind a global reference as *reinterpret_cast<T*>(room.bytes): that binding is constant, so it
  // holds before any static initialiser runs.
  alignas(T) unsigned char bytes[sizeof(T)];
  bool made;
};

// Whether the program's main builds the libraries' long-lived objects itself (the program does,
// and defines t4_objects_made_in_main); everywhere else they are built before main, as before.
bool ObjectsMadeInMain();

// A static object that calls its maker before main unless the program's main builds the objects.
// Each file holding late objects has one, so that whichever of them a program links brings the
// library's maker with it.
struct MadeBeforeMain {
  explicit MadeBeforeMain(void (*make)()) {
    if (!ObjectsMadeInMain()) make();
  }
};

}  // namespace t4::platform
