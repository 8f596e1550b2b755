// Memory for converted sounds, laid one after the other in regions the kernel may back with huge
// pages. A converted sound is written once, all of it, as it is loaded: taken a small page at a
// time as the converter writes it, its memory costs more than the conversion itself on a virtual
// machine (some 30 us a fault, 0.8-1.3 s for 107 MiB); a huge page takes one fault where small
// ones take 512.
#pragma once

#include <cstddef>

namespace t4::platform {

// Throws std::bad_alloc without the memory. ReleaseSoundPages gives back one sound's share of its
// region, and unmaps the region once its last sound is gone.
void* MapSoundPages(size_t bytes);
void ReleaseSoundPages(void* pages, size_t bytes);
template <class T>
struct SoundPagesAllocator {
  using value_type = T;
  SoundPagesAllocator() = default;
  template <class U>
  explicit SoundPagesAllocator(const SoundPagesAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(MapSoundPages(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { ReleaseSoundPages(p, n * sizeof(T)); }
  friend bool operator==(const SoundPagesAllocator&, const SoundPagesAllocator&) { return true; }
};

}  // namespace t4::platform
