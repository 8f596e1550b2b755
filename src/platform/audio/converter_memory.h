// The converter library's memory: libsoxr does not look whether its allocations succeed, so a failed
// one ends the process. Each of our converters therefore takes its memory ahead, as it is made (a
// LibraryMemory: made, or the converter is not), and the library's calls to malloc, calloc, realloc
// and free are redirected, once, to functions that serve them from the memory of the converter at
// work on the calling thread (a LibraryMemoryScope says which). A converter holds 1.4 MiB at most (a
// stereo sound at 100 Hz; tests/platform/resampler_memory_test.cpp goes through the rates), so the
// few MiB each is given leave room; anything beyond goes to the heap, and is counted.
//
// The redirect holds only while all of these hold:
// - The library imports no allocation function but those four (a test reads its dynamic symbol
//   table): memory it took in any other way would come from the heap, unprotected.
// - The library runs no thread of its own: its converters are made for one thread
//   (soxr_runtime_spec(1)). A worker thread of the library runs outside the caller's scope: what it
//   grows or frees of the converter's memory goes to the heap ("realloc(): invalid pointer").
// - Every call into the library that may allocate or free runs inside its converter's memory scope,
//   soxr_delete included: a free outside it goes to the heap with a piece of the converter's memory
//   ("free(): invalid pointer").
// - A converter's memory outlives what the library keeps of it: a converter is deleted, in its scope,
//   before its memory is given back.
// Where the library's references cannot be redirected (the library is linked into the program, not
// a shared object of its own) a line on stderr says so once, and the converters work as before,
// their allocations unprotected.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace t4::platform {

// Memory taken ahead for one converter, handed out in pieces, each after a header that gives its
// length and whether it is free. A piece is taken from the first free one long enough (neighbouring
// free ones joined as they are passed), or else from the untouched rest; so what the converter holds
// at once bounds what it takes, however often it gives pieces back.
class LibraryMemory {
 public:
  // Throws std::bad_alloc without the memory.
  explicit LibraryMemory(size_t bytes);
  ~LibraryMemory();
  LibraryMemory(const LibraryMemory&) = delete;
  LibraryMemory& operator=(const LibraryMemory&) = delete;

  // Null when there is no room for that much.
  void* Take(size_t bytes);
  bool Holds(const void* p) const { return p >= m_start && p < m_start + m_bytes; }
  // How long the piece at `p` is: at least what was asked for it.
  size_t SizeOf(const void* p) const { return HeaderOf(p).bytes; }
  void Give(const void* p);
  // Makes the piece at `p` `bytes` long where it lies, from free pieces after it or the untouched
  // rest; false without the room there.
  bool Grow(const void* p, size_t bytes);
  bool Empty() const { return m_live == 0; }

  // Across every converter: the most one has taken, and the allocations that found no room.
  static std::atomic<size_t> g_most;
  static std::atomic<size_t> g_beyond;

 private:
  struct Header {
    size_t bytes;  // of the piece after the header
    bool free;
  };
  // Every piece and header is this long (or a whole number of times it): the converter's vector
  // code wants at least 16.
  static constexpr size_t UNIT = 64;
  static_assert(sizeof(Header) <= UNIT);
  Header& HeaderAt(size_t at) const { return *reinterpret_cast<Header*>(m_start + at); }
  Header& HeaderOf(const void* p) const {
    return HeaderAt(static_cast<size_t>(static_cast<const char*>(p) - m_start) - UNIT);
  }
  // Joins the free pieces that follow the free one at `at` to it.
  void Join(size_t at);
  void* Beyond();
  void RaiseMost();
  char* m_start;
  size_t m_bytes;
  size_t m_top = 0;  // where the untouched rest starts
  size_t m_live = 0;
};

// What one converter of a whole sound, and one of a stream, is given ahead.
constexpr size_t SOUND_LIBRARY_BYTES = size_t{8} << 20;
constexpr size_t STREAM_LIBRARY_BYTES = size_t{4} << 20;

// Runs the calls made while it lives with `memory` as the memory of the converter at work on this
// thread (null: none, the heap serves). Every library call on a converter runs inside one, with that
// converter's memory.
class LibraryMemoryScope {
 public:
  explicit LibraryMemoryScope(LibraryMemory* memory);
  ~LibraryMemoryScope();
  LibraryMemoryScope(const LibraryMemoryScope&) = delete;
  LibraryMemoryScope& operator=(const LibraryMemoryScope&) = delete;

 private:
  LibraryMemory* m_outer;
};

// Points the library's references to malloc, calloc, realloc and free (its calls and the tables that
// hold them) at functions that serve the converter at work from its memory; the functions they
// pointed to serve everything else. Done once, by the first call, before the first converter is
// made: every converter is made after a call. False when the references could not be redirected;
// that first call then writes a line on stderr, and the library allocates from the heap as it
// would without us.
bool RedirectLibraryAllocations();

// The memory of a whole sound's converter: one kept from a converter before it, or taken afresh
// (throws std::bad_alloc without the memory). Given back once the converter is deleted, it is kept
// for the next one while nothing of it is held and there is room among the few kept.
std::unique_ptr<LibraryMemory> TakeSoundMemory();
void GiveSoundMemory(std::unique_ptr<LibraryMemory> memory);

// What the converters have taken of the memory each is given ahead (SOUND_LIBRARY_BYTES for a whole
// sound's, STREAM_LIBRARY_BYTES for a stream's), since the program started: the most one has held at
// once, and how many of their allocations found no room left in it (those went to the heap, where
// they may fail).
struct ConverterMemoryUse {
  size_t most = 0;
  size_t beyond = 0;
};
ConverterMemoryUse ConverterMemoryUsed();

}  // namespace t4::platform
