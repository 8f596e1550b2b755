// The converter library's memory and the redirect of its allocations to it (converter_memory.h says
// why, and what must hold for it): the first-fit allocator each converter takes its memory ahead
// with, the functions the library's malloc, calloc, realloc and free are pointed at, the rewrite of
// the library's references to them, and the whole sounds' converters' memory kept for the next one.
#include "platform/audio/converter_memory.h"

#include <elf.h>
#include <link.h>
#include <soxr.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>

#include "platform/language.h"

namespace t4::platform {

namespace {

// What the library's references pointed to before the redirect, which serve everything beyond a
// converter's memory (and every call outside a converter's scope).
using MallocFunction = void* (*)(size_t);
using CallocFunction = void* (*)(size_t, size_t);
using ReallocFunction = void* (*)(void*, size_t);
using FreeFunction = void (*)(void*);
MallocFunction g_malloc = &malloc;
CallocFunction g_calloc = &calloc;
ReallocFunction g_realloc = &realloc;
FreeFunction g_free = &free;

// The memory of the converter at work on this thread, if any (LibraryMemoryScope).
thread_local LibraryMemory* t_libraryMemory = nullptr;

}  // namespace

LibraryMemory::LibraryMemory(size_t bytes) : m_start(static_cast<char*>(g_malloc(bytes))), m_bytes(bytes) {
  if (!m_start) throw std::bad_alloc();
}

LibraryMemory::~LibraryMemory() { g_free(m_start); }

void* LibraryMemory::Take(size_t bytes) {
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

void LibraryMemory::Give(const void* p) {
  Header& piece = HeaderOf(p);
  piece.free = true;
  if (--m_live == 0) {
    m_top = 0;
  } else if (static_cast<const char*>(p) + piece.bytes == m_start + m_top) {
    m_top = static_cast<size_t>(static_cast<const char*>(p) - m_start) - UNIT;
  }
}

bool LibraryMemory::Grow(const void* p, size_t bytes) {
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

void LibraryMemory::Join(size_t at) {
  Header& piece = HeaderAt(at);
  for (size_t next = at + UNIT + piece.bytes; next < m_top && HeaderAt(next).free; next = at + UNIT + piece.bytes)
    piece.bytes += UNIT + HeaderAt(next).bytes;
}

void* LibraryMemory::Beyond() {
  g_beyond.fetch_add(1, std::memory_order_relaxed);
  return nullptr;
}

void LibraryMemory::RaiseMost() {
  for (size_t most = g_most.load(std::memory_order_relaxed);
       m_top > most && !g_most.compare_exchange_weak(most, m_top, std::memory_order_relaxed);) {
  }
}

std::atomic<size_t> LibraryMemory::g_most{0};
std::atomic<size_t> LibraryMemory::g_beyond{0};

ConverterMemoryUse ConverterMemoryUsed() {
  return {LibraryMemory::g_most.load(std::memory_order_relaxed),
          LibraryMemory::g_beyond.load(std::memory_order_relaxed)};
}

LibraryMemoryScope::LibraryMemoryScope(LibraryMemory* memory) : m_outer(t_libraryMemory) { t_libraryMemory = memory; }

LibraryMemoryScope::~LibraryMemoryScope() { t_libraryMemory = m_outer; }

namespace {

// What the library's references are pointed at. Outside a converter's scope, and for what its
// memory has no room for, they do what the functions they replace do; a piece of a converter's
// memory given to them outside its scope would go to the heap's free and end the process.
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

// One of the library's references to an allocation function, and the function it is to hold.
struct Slot {
  void** at;
  void* to;
};

// What the search of the loaded objects finds of the library.
struct LibrarySearch {
  // An address in the library's own data, and one in this program's code.
  const void* library = nullptr;
  const void* ours = nullptr;
  // The loaded object that holds the library is a shared object of its own, not this program's.
  bool apart = false;
  // The library's references to the four functions, each with the page protection the loader left
  // it under. A library whose references do not all fit is not redirected.
  std::array<Slot, 32> slots{};
  std::array<int, 32> protections{};
  size_t count = 0;
  bool complete = true;
};

// Whether `address` lies in one of the segments the loader mapped for the object.
bool LoadedIn(const dl_phdr_info& info, const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info.dlpi_phdr[i];
    if (segment.p_type == PT_LOAD && at >= info.dlpi_addr + segment.p_vaddr &&
        at < info.dlpi_addr + segment.p_vaddr + segment.p_memsz)
      return true;
  }
  return false;
}

// Finds, in the object that holds the library, the relocated references to the four functions.
int FindLibrarySlots(dl_phdr_info* info, size_t, void* data) {
  auto& search = *static_cast<LibrarySearch*>(data);
  if (!LoadedIn(*info, search.library)) return 0;
  // Linked into a program or library of ours, its references are ours too: rewritten, they would
  // send our own allocations to the converters' memory.
  if (LoadedIn(*info, search.ours)) return 1;
  search.apart = true;
  const ElfW(Addr) base = info->dlpi_addr;
  const ElfW(Dyn)* dynamic = nullptr;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // The pages the loader made read-only once it had relocated them: the whole pages within the
  // library's relocation read-only segment.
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
      if (search.count == search.slots.size()) {
        search.complete = false;
        return 1;
      }
      auto** at = reinterpret_cast<void**>(base + table[i].r_offset);
      search.protections[search.count] = protection(reinterpret_cast<uintptr_t>(at) / page * page);
      search.slots[search.count++] = Slot{at, to};
    }
  }
  return 1;
}

// Gives the page of the slot `i` that the loader left without write permission `protection`.
bool ProtectSlot(const LibrarySearch& search, size_t i, int protection) {
  if (search.protections[i] & PROT_WRITE) return true;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(search.slots[i].at) / page * page;
  const size_t span = reinterpret_cast<uintptr_t>(search.slots[i].at + 1) - first;
  return mprotect(reinterpret_cast<void*>(first), span, protection) == 0;
}

// All of the library's references are rewritten, or none: a library that took from a converter's
// memory and gave back to the heap, or the other way round, would end the process.
bool Redirect() {
  LibrarySearch search;
  // The text the library gives its version in lies in its own data, wherever the loader found it
  // and whatever its file is named.
  search.library = soxr_version();
  search.ours = reinterpret_cast<const void*>(&LibraryMalloc);
  dl_iterate_phdr(&FindLibrarySlots, &search);
  if (!search.apart || !search.complete || search.count == 0) return false;
  // A page the loader made read-only is opened for the writes and closed again after them, so that
  // nothing can overwrite the library's references afterwards.
  for (size_t i = 0; i < search.count; ++i) {
    if (!ProtectSlot(search, i, PROT_READ | PROT_WRITE)) {
      while (i-- > 0) ProtectSlot(search, i, search.protections[i]);
      return false;
    }
  }
  for (size_t i = 0; i < search.count; ++i) *search.slots[i].at = search.slots[i].to;
  for (size_t i = 0; i < search.count; ++i) ProtectSlot(search, i, search.protections[i]);
  return true;
}

// Written straight to stderr in UTF-8 (the report log is not the platform's): it may be the audio
// thread that makes the first converter, which must not allocate.
void SayNotRedirected() {
  const char8_t* line =
      LinesInEnglish()
          ? u8"tarnwick4: libsoxr's allocations could not be pointed at the memory its converters take "
            u8"ahead: sounds are converted as before, but one that runs out of memory as it is converted "
            u8"may end the game\n"
          : u8"tarnwick4: libsoxr のメモリ確保を変換ごとに前もって取ったメモリへ向けられませんでした。"
            u8"音はこれまでどおり変換しますが、変換中にメモリが足りなくなるとゲームが終了することがあります\n";
  std::fputs(reinterpret_cast<const char*>(line), stderr);
}

// The memory of whole sounds' converters, kept for the next one: taken afresh, it would cost its
// page faults again for every sound. At most a few, as many as convert at once.
std::mutex g_spareMemoryMutex;
std::array<LibraryMemory*, 8> g_spareMemory{};

}  // namespace

bool RedirectLibraryAllocations() {
  static const bool redirected = [] {
    const bool made = Redirect();
    if (!made) SayNotRedirected();
    return made;
  }();
  return redirected;
}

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

}  // namespace t4::platform
