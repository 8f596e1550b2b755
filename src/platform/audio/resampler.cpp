#include "platform/audio/resampler.h"

#include <elf.h>
#include <link.h>
#include <soxr.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <numeric>
#include <string_view>
#include <utility>

namespace t4::platform {

namespace {

// Converted sounds are laid one after the other in regions of huge pages, each region unmapped once
// the last sound in it is gone.
constexpr size_t HUGE_PAGE = size_t{2} << 20;
constexpr size_t REGION_BYTES = size_t{32} << 20;

struct Region {
  char* start = nullptr;
  size_t bytes = 0;
  size_t used = 0;
  size_t live = 0;  // sounds still in it
};

std::mutex g_regionsMutex;
std::vector<Region> g_regions;  // the last one is filled next

Region MapRegion(size_t bytes) {
  bytes = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
  // Aligned to a huge page, so that the kernel can back all of it with them.
  void* mapped = mmap(nullptr, bytes + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  char* start = static_cast<char*>(mapped);
  const size_t lead = (HUGE_PAGE - reinterpret_cast<uintptr_t>(start) % HUGE_PAGE) % HUGE_PAGE;
  if (lead > 0) munmap(start, lead);
  if (HUGE_PAGE - lead > 0) munmap(start + lead + bytes, HUGE_PAGE - lead);
  madvise(start + lead, bytes, MADV_HUGEPAGE);
  return Region{start + lead, bytes, 0, 0};
}

}  // namespace

void* MapSoundPages(size_t bytes) {
  bytes = (std::max<size_t>(bytes, 1) + 63) / 64 * 64;
  std::lock_guard lock(g_regionsMutex);
  if (g_regions.empty() || g_regions.back().bytes - g_regions.back().used < bytes) {
    g_regions.reserve(g_regions.size() + 1);
    g_regions.push_back(MapRegion(std::max(bytes, REGION_BYTES)));
  }
  Region& region = g_regions.back();
  void* pages = region.start + region.used;
  region.used += bytes;
  ++region.live;
  return pages;
}

void ReleaseSoundPages(void* pages, size_t) {
  std::lock_guard lock(g_regionsMutex);
  auto it = std::find_if(g_regions.begin(), g_regions.end(), [pages](const Region& r) {
    return pages >= r.start && static_cast<char*>(pages) < r.start + r.bytes;
  });
  if (it == g_regions.end() || --it->live > 0) return;
  munmap(it->start, it->bytes);
  g_regions.erase(it);
}

namespace {

// libsoxr does not look whether its allocations succeed: one that fails ends the process. So its
// calls to malloc and its kin are sent to our own functions, which serve them, while one of our
// converters is at work on the thread, from memory that converter took beforehand (LibraryMemory):
// it could take that memory, or it is not made. A converter holds 1.4 MiB at most (a stereo sound at
// 100 Hz; tests/platform/resampler_memory_test.cpp goes through the rates), so the few MiB each is
// given leave room; anything beyond goes to malloc.
using MallocFunction = void* (*)(size_t);
using CallocFunction = void* (*)(size_t, size_t);
using ReallocFunction = void* (*)(void*, size_t);
using FreeFunction = void (*)(void*);
MallocFunction g_malloc = &malloc;
CallocFunction g_calloc = &calloc;
ReallocFunction g_realloc = &realloc;
FreeFunction g_free = &free;

}  // namespace

// Memory taken ahead for one converter, handed out in pieces, each after a header that gives its
// length and whether it is free. A piece is taken from the first free one long enough (neighbouring
// free ones joined as they are passed), or else from the untouched rest; so what the converter holds
// at once bounds what it takes, however often it gives pieces back.
class LibraryMemory {
 public:
  // Throws std::bad_alloc without the memory.
  explicit LibraryMemory(size_t bytes) : m_start(static_cast<char*>(g_malloc(bytes))), m_bytes(bytes) {
    if (!m_start) throw std::bad_alloc();
  }
  ~LibraryMemory() { g_free(m_start); }
  LibraryMemory(const LibraryMemory&) = delete;
  LibraryMemory& operator=(const LibraryMemory&) = delete;

  // Null when there is no room for that much.
  void* Take(size_t bytes) {
    if (bytes > m_bytes) return Beyond();
    const size_t need = std::max<size_t>((bytes + UNIT - 1) / UNIT * UNIT, UNIT);
    for (size_t at = 0; at < m_top;) {
      Header& piece = HeaderAt(at);
      if (piece.free) {
        Join(at);
        if (at + UNIT + piece.bytes == m_top) {
          // Free up to the untouched rest: it joins that.
          m_top = at;
          break;
        }
        if (piece.bytes >= need) {
          if (piece.bytes >= need + 2 * UNIT) {
            Header& rest = HeaderAt(at + UNIT + need);
            rest = Header{piece.bytes - need - UNIT, true};
            piece.bytes = need;
          }
          piece.free = false;
          ++m_live;
          return m_start + at + UNIT;
        }
      }
      at += UNIT + piece.bytes;
    }
    if (m_bytes - m_top < UNIT + need) return Beyond();
    HeaderAt(m_top) = Header{need, false};
    void* p = m_start + m_top + UNIT;
    m_top += UNIT + need;
    ++m_live;
    RaiseMost();
    return p;
  }
  bool Holds(const void* p) const { return p >= m_start && p < m_start + m_bytes; }
  // How long the piece at `p` is: at least what was asked for it.
  size_t SizeOf(const void* p) const { return HeaderOf(p).bytes; }
  void Give(const void* p) {
    Header& piece = HeaderOf(p);
    piece.free = true;
    if (--m_live == 0) {
      m_top = 0;
    } else if (static_cast<const char*>(p) + piece.bytes == m_start + m_top) {
      m_top = static_cast<size_t>(static_cast<const char*>(p) - m_start) - UNIT;
    }
  }
  // Makes the piece at `p` `bytes` long where it lies, from free pieces after it or the untouched
  // rest; false without the room there.
  bool Grow(const void* p, size_t bytes) {
    const auto at = static_cast<size_t>(static_cast<const char*>(p) - m_start) - UNIT;
    Header& piece = HeaderAt(at);
    const size_t need = (bytes + UNIT - 1) / UNIT * UNIT;
    if (bytes > m_bytes || need <= piece.bytes) return need <= piece.bytes;
    const size_t next = at + UNIT + piece.bytes;
    if (next < m_top && HeaderAt(next).free) {
      Join(next);
      if (next + UNIT + HeaderAt(next).bytes == m_top) {
        m_top = next;
      } else if (piece.bytes + UNIT + HeaderAt(next).bytes >= need) {
        piece.bytes += UNIT + HeaderAt(next).bytes;
        return true;
      }
    }
    if (at + UNIT + piece.bytes != m_top || m_bytes - at - UNIT < need) return false;
    piece.bytes = need;
    m_top = at + UNIT + need;
    RaiseMost();
    return true;
  }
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
  void Join(size_t at) {
    Header& piece = HeaderAt(at);
    for (size_t next = at + UNIT + piece.bytes; next < m_top && HeaderAt(next).free; next = at + UNIT + piece.bytes)
      piece.bytes += UNIT + HeaderAt(next).bytes;
  }
  void* Beyond() {
    g_beyond.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  void RaiseMost() {
    for (size_t most = g_most.load(std::memory_order_relaxed);
         m_top > most && !g_most.compare_exchange_weak(most, m_top, std::memory_order_relaxed);) {
    }
  }
  char* m_start;
  size_t m_bytes;
  size_t m_top = 0;  // where the untouched rest starts
  size_t m_live = 0;
};

std::atomic<size_t> LibraryMemory::g_most{0};
std::atomic<size_t> LibraryMemory::g_beyond{0};

ConverterMemoryUse ConverterMemoryUsed() {
  return {LibraryMemory::g_most.load(std::memory_order_relaxed),
          LibraryMemory::g_beyond.load(std::memory_order_relaxed)};
}

namespace {

// The memory of the converter at work on this thread, if any.
thread_local LibraryMemory* t_libraryMemory = nullptr;

void* LibraryMalloc(size_t bytes) {
  if (LibraryMemory* memory = t_libraryMemory) {
    if (void* p = memory->Take(bytes)) return p;
  }
  return g_malloc(bytes);
}

void* LibraryCalloc(size_t count, size_t bytes) {
  LibraryMemory* memory = t_libraryMemory;
  if (memory && (bytes == 0 || count <= SIZE_MAX / bytes)) {
    if (void* p = memory->Take(count * bytes)) return std::memset(p, 0, count * bytes);
  }
  return g_calloc(count, bytes);
}

void LibraryFree(void* p) {
  if (!p) return;
  LibraryMemory* memory = t_libraryMemory;
  if (memory && memory->Holds(p)) {
    memory->Give(p);
    return;
  }
  g_free(p);
}

void* LibraryRealloc(void* p, size_t bytes) {
  LibraryMemory* memory = t_libraryMemory;
  // The library grows its queues by realloc from what malloc gave them; a realloc of nothing is
  // its table for the discrete Fourier transform of its plain (not vector) code, which all its
  // converters share for the life of the process, so it must not lie in one converter's memory.
  if (!p || !memory || !memory->Holds(p)) return g_realloc(p, bytes);
  // The library grows its queues a little at a time: each is given twice what it held, so that it
  // moves a few times rather than at every step, and what it leaves behind stays a fraction of it.
  const size_t held = memory->SizeOf(p);
  if (bytes <= held) return p;
  if (memory->Grow(p, bytes)) return p;
  void* moved = memory->Take(bytes);
  if (!moved) moved = LibraryMalloc(bytes);
  if (!moved) return nullptr;
  std::memcpy(moved, p, held);
  memory->Give(p);
  return moved;
}

// Points libsoxr's references to malloc, calloc, realloc and free (its calls and the tables that hold
// them) at the functions above; the functions they pointed to serve everything else. Once, before
// the first converter. False when the library's references could not be found.
bool RedirectLibraryAllocations() {
  static const bool redirected = [] {
    struct Found {
      bool library = false;
      bool any = false;
    } found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
          auto& found = *static_cast<Found*>(data);
          if (!info->dlpi_name || std::string_view(info->dlpi_name).find("libsoxr.so") == std::string_view::npos)
            return 0;
          found.library = true;
          const ElfW(Addr) base = info->dlpi_addr;
          const ElfW(Dyn)* dynamic = nullptr;
          const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
          // The pages the loader made read-only once it had relocated them: the whole pages within
          // the library's relocation read-only segment.
          uintptr_t readOnlyFrom = 0;
          uintptr_t readOnlyTo = 0;
          for (int i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr)& segment = info->dlpi_phdr[i];
            if (segment.p_type == PT_DYNAMIC) dynamic = reinterpret_cast<const ElfW(Dyn)*>(base + segment.p_vaddr);
            if (segment.p_type == PT_GNU_RELRO) {
              readOnlyFrom = (base + segment.p_vaddr) / page * page;
              readOnlyTo = (base + segment.p_vaddr + segment.p_memsz) / page * page;
            }
          }
          // The protection of the page at `at` as the loader left it.
          const auto protection = [&](uintptr_t at) {
            if (at >= readOnlyFrom && at + page <= readOnlyTo) return PROT_READ;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
              const ElfW(Phdr)& segment = info->dlpi_phdr[i];
              if (segment.p_type != PT_LOAD || at + page <= base + segment.p_vaddr ||
                  at >= base + segment.p_vaddr + segment.p_memsz)
                continue;
              return ((segment.p_flags & PF_R) ? PROT_READ : 0) | ((segment.p_flags & PF_W) ? PROT_WRITE : 0) |
                     ((segment.p_flags & PF_X) ? PROT_EXEC : 0);
            }
            return PROT_READ;
          };
          if (!dynamic) return 1;
          // The loader has made these addresses absolute in place, or not, by system.
          const auto absolute = [base](ElfW(Addr) a) { return a < base ? a + base : a; };
          const ElfW(Sym)* symbols = nullptr;
          const char* names = nullptr;
          std::array<std::pair<const ElfW(Rela)*, size_t>, 2> tables{};
          for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
            switch (d->d_tag) {
              case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(absolute(d->d_un.d_ptr)); break;
              case DT_STRTAB: names = reinterpret_cast<const char*>(absolute(d->d_un.d_ptr)); break;
              case DT_RELA: tables[0].first = reinterpret_cast<const ElfW(Rela)*>(absolute(d->d_un.d_ptr)); break;
              case DT_RELASZ: tables[0].second = d->d_un.d_val / sizeof(ElfW(Rela)); break;
              case DT_JMPREL: tables[1].first = reinterpret_cast<const ElfW(Rela)*>(absolute(d->d_un.d_ptr)); break;
              case DT_PLTRELSZ: tables[1].second = d->d_un.d_val / sizeof(ElfW(Rela)); break;
              default: break;
            }
          }
          if (!symbols || !names) return 1;
          for (const auto& [table, count] : tables) {
            for (size_t i = 0; table && i < count; ++i) {
              const auto type = ELF64_R_TYPE(table[i].r_info);
#if defined(__x86_64__)
              if (type != R_X86_64_64 && type != R_X86_64_GLOB_DAT && type != R_X86_64_JUMP_SLOT) continue;
#elif defined(__aarch64__)
              if (type != R_AARCH64_ABS64 && type != R_AARCH64_GLOB_DAT && type != R_AARCH64_JUMP_SLOT) continue;
#else
              continue;
#endif
              const std::string_view name = names + symbols[ELF64_R_SYM(table[i].r_info)].st_name;
              void* to = nullptr;
              if (name == "malloc") to = reinterpret_cast<void*>(&LibraryMalloc);
              if (name == "calloc") to = reinterpret_cast<void*>(&LibraryCalloc);
              if (name == "realloc") to = reinterpret_cast<void*>(&LibraryRealloc);
              if (name == "free") to = reinterpret_cast<void*>(&LibraryFree);
              if (!to) continue;
              auto** slot = reinterpret_cast<void**>(base + table[i].r_offset);
              // A page the loader made read-only is opened for the write and closed again, so that
              // nothing can overwrite the library's references afterwards.
              const uintptr_t first = reinterpret_cast<uintptr_t>(slot) / page * page;
              const int was = protection(first);
              const size_t span = reinterpret_cast<uintptr_t>(slot + 1) - first;
              if ((was & PROT_WRITE) == 0 &&
                  mprotect(reinterpret_cast<void*>(first), span, PROT_READ | PROT_WRITE) != 0)
                return 1;
              *slot = to;
              if ((was & PROT_WRITE) == 0) mprotect(reinterpret_cast<void*>(first), span, was);
              found.any = true;
            }
          }
          return 1;
        },
        &found);
    return found.library && found.any;
  }();
  return redirected;
}

// Runs the calls made while it lives with `memory` as the memory of the converter at work.
class LibraryMemoryScope {
 public:
  explicit LibraryMemoryScope(LibraryMemory* memory) : m_outer(t_libraryMemory) { t_libraryMemory = memory; }
  ~LibraryMemoryScope() { t_libraryMemory = m_outer; }
  LibraryMemoryScope(const LibraryMemoryScope&) = delete;
  LibraryMemoryScope& operator=(const LibraryMemoryScope&) = delete;

 private:
  LibraryMemory* m_outer;
};

// What one converter of a whole sound, and one of a stream, is given ahead.
constexpr size_t SOUND_LIBRARY_BYTES = size_t{8} << 20;
constexpr size_t STREAM_LIBRARY_BYTES = size_t{4} << 20;

// The memory of whole sounds' converters, kept for the next one: taken afresh, it would cost its
// page faults again for every sound. At most a few, as many as convert at once.
std::mutex g_spareMemoryMutex;
std::array<LibraryMemory*, 8> g_spareMemory{};

std::unique_ptr<LibraryMemory> TakeSoundMemory() {
  {
    std::lock_guard lock(g_spareMemoryMutex);
    for (LibraryMemory*& spare : g_spareMemory) {
      if (spare) return std::unique_ptr<LibraryMemory>(std::exchange(spare, nullptr));
    }
  }
  return std::make_unique<LibraryMemory>(SOUND_LIBRARY_BYTES);
}

void GiveSoundMemory(std::unique_ptr<LibraryMemory> memory) {
  if (!memory || !memory->Empty()) {
    // Something of it is still held: it stays where it is.
    (void)memory.release();
    return;
  }
  std::lock_guard lock(g_spareMemoryMutex);
  for (LibraryMemory*& spare : g_spareMemory) {
    if (!spare) {
      spare = memory.release();
      return;
    }
  }
}

// libsoxr's high quality (20 bits): every image and fold lies some 140 dB below full scale, far under
// what a 16-bit source carries, at half the cost of its very high quality.
// A stream's converter works in smaller blocks than the default, so that it takes fewer frames ahead
// of what it gives out (some 450 rather than 960): a song's short links and passes need fewer turns
// of its decoder before they are heard.
// Made with the memory of the converter at work on the thread (LibraryMemoryScope).
soxr_t MakeConverter(double from, double to, int channels, bool stream = false) {
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  if (stream) {
    runtime.log2_min_dft_size = 6;
    runtime.log2_large_dft_size = 10;
  }
  soxr_error_t error = nullptr;
  soxr_t state = soxr_create(from, to, static_cast<unsigned>(channels), &error, nullptr, &quality, &runtime);
  if (error && state) {
    soxr_delete(state);
    return nullptr;
  }
  return state;
}

// A whole sound goes through the converter this many frames at a time, and comes out this many.
constexpr size_t PIECE_FRAMES = 4096;

// One pass of a converter over a stream made of held frames and stretches of the sound; what comes
// out is handed on with its index in the pass's output.
class Pass {
 public:
  using Sink = std::function<void(const float* frames, size_t count, size_t first)>;

  // Throws std::bad_alloc without the memory, the converter's included.
  Pass(int channels, uint32_t from, uint32_t to)
      : m_memory(TakeSoundMemory()), m_width(static_cast<size_t>(channels)), m_out(PIECE_FRAMES * m_width) {
    RedirectLibraryAllocations();
    const LibraryMemoryScope scope(m_memory.get());
    m_state = MakeConverter(from, to, channels);
  }
  ~Pass() {
    {
      const LibraryMemoryScope scope(m_memory.get());
      if (m_state) soxr_delete(m_state);
    }
    GiveSoundMemory(std::move(m_memory));
  }
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;
  bool Ok() const { return m_state != nullptr; }
  // Takes all of `count` frames. False when the converter fails.
  bool Feed(const float* in, size_t count, const Sink& sink) {
    for (size_t used = 0; used < count;) {
      size_t took = 0;
      size_t made = 0;
      const LibraryMemoryScope scope(m_memory.get());
      if (soxr_process(m_state, in + used * m_width, count - used, &took, m_out.data(), PIECE_FRAMES, &made))
        return false;
      // A converter that neither takes nor gives has failed.
      if (took == 0 && made == 0) return false;
      used += took;
      Give(made, sink);
    }
    return true;
  }
  // Gives out the converter's tail: no input follows.
  bool Finish(const Sink& sink) {
    for (;;) {
      size_t made = 0;
      const LibraryMemoryScope scope(m_memory.get());
      if (soxr_process(m_state, nullptr, 0, nullptr, m_out.data(), PIECE_FRAMES, &made)) return false;
      if (made == 0) return true;
      Give(made, sink);
    }
  }

 private:
  void Give(size_t made, const Sink& sink) {
    if (made > 0) sink(m_out.data(), made, m_made);
    m_made += made;
  }
  std::unique_ptr<LibraryMemory> m_memory;
  soxr_t m_state = nullptr;
  size_t m_width;
  std::vector<float> m_out;
  size_t m_made = 0;
};

}  // namespace

std::optional<ConvertedSound> ConvertSound(const SoundFrameReader& read, size_t frames, int channels, uint32_t from,
                                           uint32_t to, const std::function<bool()>& stop) {
  const auto width = static_cast<size_t>(channels);
  if (frames == 0 || from == 0 || to == 0 || channels < 1 || channels > 2) return std::nullopt;
  const double ratio = static_cast<double>(to) / from;
  if (ratio < RESAMPLE_RATIO_MIN || ratio > RESAMPLE_RATIO_MAX) return std::nullopt;
  const auto want = static_cast<size_t>(std::max<long long>(std::llround(static_cast<double>(frames) * ratio), 1));
  // The converter's reach in source frames.
  const auto reach = static_cast<size_t>(std::ceil(RESAMPLE_REACH / std::min(ratio, 1.0)));
  // Every pass reads one stream: `pad` held copies of the first frame, the sound, and after it either
  // `pad` copies of its last frame or its own start again. A pass that starts at a whole number of
  // `whole` frames into it puts its output frames where the others do. Where that costs little,
  // `pad` is such a number too, so that the sound's first frame falls on an output frame.
  const size_t whole = from / std::gcd(from, to);
  const bool aligned = whole <= 4096;
  size_t pad = reach;
  if (aligned) pad = (pad + whole - 1) / whole * whole;
  const auto skip = static_cast<size_t>(std::llround(static_cast<double>(pad) * ratio));

  std::vector<float> piece(PIECE_FRAMES * width);
  // Feeds the pass `count` frames of the stream from `at` on (stream frames, the sound's start at
  // `pad`), with the sound's start after its end when `wrap`, else its last frame held.
  const auto stopped = [&stop] { return stop && stop(); };
  const auto feed = [&](Pass& pass, size_t at, size_t count, bool wrap, const Pass::Sink& sink) {
    for (size_t done = 0; done < count;) {
      if (stopped()) return false;
      const size_t p = at + done;
      size_t n = std::min(count - done, PIECE_FRAMES);
      if (p < pad || (!wrap && p >= pad + frames)) {
        // Held frames: as many as stand before the sound's start or after its end.
        if (p < pad) n = std::min(n, pad - p);
        read(p < pad ? 0 : frames - 1, 1, piece.data());
        for (size_t f = 1; f < n; ++f) std::copy_n(piece.data(), width, piece.data() + f * width);
      } else {
        const size_t in = (p - pad) % frames;
        n = std::min(n, frames - in);
        read(in, n, piece.data());
      }
      if (!pass.Feed(piece.data(), n, sink)) return false;
      done += n;
    }
    return true;
  };
  // Keeps what a pass starting at stream frame `start` makes for the sound's output frames
  // [first, last) into `into`.
  const auto keeper = [&](auto& into, size_t start, size_t first, size_t last) {
    const auto offset = static_cast<size_t>(std::llround(static_cast<double>(start) * ratio));
    return [&into, offset, first, last, skip, width](const float* p, size_t count, size_t index) {
      const size_t at = index + offset;
      const size_t from = std::clamp(at, skip + first, skip + last);
      const size_t to = std::clamp(at + count, skip + first, skip + last);
      // A piece wholly before or after the kept frames gives nothing (and no pointer outside it).
      if (from >= to) return;
      for (const float* x = p + (from - at) * width; x < p + (to - at) * width; ++x)
        into.push_back(ConvertedSample(*x));
    };
  };
  const auto run = [&](size_t start, size_t count, bool wrap, const Pass::Sink& sink) {
    Pass pass(channels, from, to);
    return pass.Ok() && feed(pass, start, count, wrap, sink) && pass.Finish(sink);
  };

  ConvertedSound sound;
  sound.frames.reserve(want * width);
  if (!run(0, 2 * pad + frames, false, keeper(sound.frames, 0, 0, want))) return std::nullopt;
  // A loop's end followed by its start: from a stream frame at a whole number of `whole` (or from the
  // stream's start) far enough before the end that the pass has reached its own level where the
  // kept frames begin.
  // Before `settled` the pass gives what the sound's own conversion gave.
  size_t tailStart = 0;
  if (aligned && pad + frames > 2 * reach + whole) tailStart = (pad + frames - 2 * reach) / whole * whole;
  size_t settled = static_cast<size_t>(std::ceil(static_cast<double>(tailStart + reach) * ratio));
  if (tailStart == 0)
    settled = pad + frames > 2 * reach ? static_cast<size_t>(static_cast<double>(pad + frames - 2 * reach) * ratio) : 0;
  sound.loopFrom = std::min(settled > skip ? settled - skip : 0, want);
  sound.loopTail.reserve((want - sound.loopFrom) * width);
  if (!run(tailStart, 2 * pad + frames - tailStart, true, keeper(sound.loopTail, tailStart, sound.loopFrom, want)))
    return std::nullopt;
  // A loop's start after its end, as far as the converter's reach: the stream from `pad` frames
  // before the end, wrapped, seen as standing where the held frames before the start do.
  const size_t headFrames = std::min(want, skip);
  const auto headKeep = keeper(sound.loopHead, 0, 0, headFrames);
  Pass head(channels, from, to);
  const size_t headSource = static_cast<size_t>(std::ceil(static_cast<double>(headFrames) / ratio)) + 2 * pad;
  for (size_t done = 0; done < pad && head.Ok();) {
    if (stopped()) return std::nullopt;
    const size_t in = (frames - pad % frames + done) % frames;
    const size_t n = std::min({pad - done, PIECE_FRAMES, frames - in});
    read(in, n, piece.data());
    if (!head.Feed(piece.data(), n, headKeep)) return std::nullopt;
    done += n;
  }
  if (!head.Ok() || !feed(head, pad, headSource, true, headKeep) || !head.Finish(headKeep)) return std::nullopt;
  if (sound.frames.size() != want * width || sound.loopTail.size() != (want - sound.loopFrom) * width ||
      sound.loopHead.size() != headFrames * width)
    return std::nullopt;
  return sound;
}

Resampler::Resampler(int channels) : m_channels(channels) {
  try {
    m_memory = std::make_unique<LibraryMemory>(STREAM_LIBRARY_BYTES);
  } catch (const std::bad_alloc&) {
    // Without it no converter is made: Prepare fails.
  }
}

Resampler::~Resampler() {
  const LibraryMemoryScope scope(m_memory.get());
  if (m_state) soxr_delete(m_state);
}

bool Resampler::Prepare(double ratio) {
  ratio = std::clamp(ratio, RESAMPLE_RATIO_MIN, RESAMPLE_RATIO_MAX);
  if (m_state && ratio == m_ratio) {
    Reset();
    return m_state != nullptr;
  }
  if (!m_memory) return false;
  RedirectLibraryAllocations();
  const LibraryMemoryScope scope(m_memory.get());
  if (m_state) soxr_delete(m_state);
  m_state = MakeConverter(1.0, ratio, m_channels, true);
  m_ratio = m_state ? ratio : 0.0;
  m_ending = false;
  m_fresh = true;
  return m_state != nullptr;
}

void Resampler::Reset() {
  m_ending = false;
  if (!m_state || m_fresh) return;
  // Made afresh rather than cleared: all of its memory is given back first, so that it is taken
  // again from the start of what it was given, never beyond.
  const LibraryMemoryScope scope(m_memory.get());
  soxr_delete(m_state);
  m_state = MakeConverter(1.0, m_ratio, m_channels, true);
  if (!m_state) m_ratio = 0.0;
  m_fresh = true;
}

Resampler::Result Resampler::Process(const float* in, size_t inFrames, float* out, size_t outFrames, double ratio,
                                     bool end) {
  Result result;
  if (std::clamp(ratio, RESAMPLE_RATIO_MIN, RESAMPLE_RATIO_MAX) != m_ratio && !Prepare(ratio)) return result;
  if (!m_state) return result;
  const LibraryMemoryScope scope(m_memory.get());
  m_fresh = false;
  if (!m_ending && inFrames > 0) {
    if (soxr_process(m_state, in, inFrames, &result.used, out, outFrames, &result.made)) return Result{};
    if (!end || result.used < inFrames) return result;
  }
  if (!end) return result;
  // All the input is in: the converter's tail into what room is left.
  m_ending = true;
  size_t made = 0;
  if (soxr_process(m_state, nullptr, 0, nullptr, out + result.made * static_cast<size_t>(m_channels),
                   outFrames - result.made, &made))
    return result;
  result.made += made;
  return result;
}

}  // namespace t4::platform
