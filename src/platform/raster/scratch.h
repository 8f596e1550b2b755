// Buffers a thread keeps from one drawing call to the next, so that drawing allocates nothing once
// they have grown to what it draws. They are plain thread-locals, with no destructor: a thread-local
// with one registers it with the C library at its first use, which allocates, and a registration
// that fails for want of memory ends the process on the spot, with no box and no saves. Their
// memory goes back when the thread ends, through a key of the thread library, made known before
// the first buffer is had (where the system has a key to give).
#pragma once

#include <cstddef>

namespace t4::platform::raster {

// The buffers of a thread, one for each use.
enum class Scratch : int { QuadColumns, QuadRows, StretchColumns, WindowSums, Count };

// At least `bytes` bytes of the calling thread's buffer `which`, aligned for any plain type; what it
// held is lost when it has to grow. Throws std::bad_alloc when it cannot.
void* ScratchBuffer(Scratch which, size_t bytes);

// `count` elements of T (a type that needs no construction, such as integers or plain structs)
// in that buffer.
template <typename T>
T* ScratchArray(Scratch which, size_t count) {
  return static_cast<T*>(ScratchBuffer(which, count * sizeof(T)));
}

}  // namespace t4::platform::raster
