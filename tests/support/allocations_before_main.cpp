// Preloaded into a program (LD_PRELOAD), this says on stderr, as main begins, every allocation made
// before main from the program's own code: its static initialisers, or a library they called.
// Each is one line, "allocation before main: <bytes> bytes from <frames>", its frames the return
// addresses inside the program file as offsets from its start ("+0x1f2e4"), for addr2line; then a
// line "allocations before main: <n> from the program". Libraries' own initialisers do not count.
// It replaces malloc and its kin (they forward to the C library's own), so it is never preloaded
// under the sanitizers, which own malloc.
#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>
#include <unwind.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t bytes);
void* __libc_calloc(size_t count, size_t bytes);
void* __libc_realloc(void* p, size_t bytes);
void __libc_free(void* p);
void* __libc_memalign(size_t alignment, size_t bytes);
}

namespace {

constexpr int FRAMES = 40;
constexpr int RECORDS = 4096;

struct Record {
  size_t bytes;
  int frames;
  uintptr_t at[FRAMES];
};

// Written only before main, on the one thread there is then (a thread a library starts before main
// may race; its records are only ever looked at, never relied on).
Record g_records[RECORDS];
int g_recorded = 0;
int g_dropped = 0;
bool g_mainBegun = false;
__thread bool t_inside = false;

struct Walk {
  Record* record;
};

_Unwind_Reason_Code Step(_Unwind_Context* context, void* arg) {
  Record& r = *static_cast<Walk*>(arg)->record;
  if (r.frames >= FRAMES) return _URC_END_OF_STACK;
  r.at[r.frames++] = _Unwind_GetIP(context);
  return _URC_NO_REASON;
}

void Note(size_t bytes) {
  if (g_mainBegun || t_inside) return;
  t_inside = true;
  if (g_recorded < RECORDS) {
    Record& r = g_records[g_recorded++];
    r.bytes = bytes;
    r.frames = 0;
    Walk walk{&r};
    _Unwind_Backtrace(&Step, &walk);
  } else {
    ++g_dropped;
  }
  t_inside = false;
}

// The program file's executable segments.
struct Text {
  uintptr_t base = 0;
  uintptr_t from[8] = {};
  uintptr_t to[8] = {};
  int count = 0;
};

int FindProgram(dl_phdr_info* info, size_t, void* arg) {
  // The program itself comes first, without a name.
  Text& text = *static_cast<Text*>(arg);
  text.base = info->dlpi_addr;
  for (int i = 0; i < info->dlpi_phnum && text.count < 8; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
    text.from[text.count] = info->dlpi_addr + ph.p_vaddr;
    text.to[text.count] = info->dlpi_addr + ph.p_vaddr + ph.p_memsz;
    ++text.count;
  }
  return 1;
}

bool InProgram(const Text& text, uintptr_t at) {
  for (int i = 0; i < text.count; ++i) {
    if (at >= text.from[i] && at < text.to[i]) return true;
  }
  return false;
}

int (*g_realMain)(int, char**, char**) = nullptr;

int ReportThenMain(int argc, char** argv, char** envp) {
  g_mainBegun = true;
  Text text;
  dl_iterate_phdr(&FindProgram, &text);
  // The entry code that calls the initialisers and main is the program's, but not its own work.
  const uintptr_t entry = getauxval(AT_ENTRY);
  int ours = 0;
  for (int i = 0; i < g_recorded; ++i) {
    const Record& r = g_records[i];
    bool fromProgram = false;
    for (int f = 0; f < r.frames; ++f) {
      // A return address points after its call: one byte back lies in the calling function.
      const uintptr_t at = r.at[f] - 1;
      if (InProgram(text, at) && !(at >= entry && at < entry + 64)) fromProgram = true;
    }
    if (!fromProgram) continue;
    ++ours;
    fprintf(stderr, "allocation before main: %zu bytes from", r.bytes);
    for (int f = 0; f < r.frames; ++f) {
      const uintptr_t at = r.at[f] - 1;
      if (InProgram(text, at)) fprintf(stderr, " +0x%zx", static_cast<size_t>(at - text.base));
    }
    fprintf(stderr, "\n");
  }
  if (g_dropped > 0) fprintf(stderr, "allocations before main: %d more not looked at\n", g_dropped);
  fprintf(stderr, "allocations before main: %d from the program\n", ours);
  return g_realMain(argc, argv, envp);
}

}  // namespace

extern "C" {

// The C library's start calls the program's initialisers and then main: main is wrapped on its way.
int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtldFini)(), void* stackEnd) {
  using Start = int (*)(int (*)(int, char**, char**), int, char**, void (*)(), void (*)(), void (*)(), void*);
  auto real = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "__libc_start_main"));
  g_realMain = main;
  return real(&ReportThenMain, argc, argv, init, fini, rtldFini, stackEnd);
}

// A static object's destructor is registered with the C library, which takes a block for every 32
// of them. That is the library's bookkeeping, not the object's work: a registration that finds no
// memory drops a destructor that never runs anyway, since the program ends without them, and the
// process goes on. Its allocations are not counted.
int __cxa_atexit(void (*destructor)(void*), void* object, void* dso) {
  using Register = int (*)(void (*)(void*), void*, void*);
  static const auto real = reinterpret_cast<Register>(dlsym(RTLD_NEXT, "__cxa_atexit"));
  const bool outer = !t_inside;
  t_inside = true;
  const int result = real(destructor, object, dso);
  if (outer) t_inside = false;
  return result;
}

void* malloc(size_t bytes) {
  Note(bytes);
  return __libc_malloc(bytes);
}

void* calloc(size_t count, size_t bytes) {
  Note(count * bytes);
  return __libc_calloc(count, bytes);
}

void* realloc(void* p, size_t bytes) {
  Note(bytes);
  return __libc_realloc(p, bytes);
}

void free(void* p) { __libc_free(p); }

void* memalign(size_t alignment, size_t bytes) {
  Note(bytes);
  return __libc_memalign(alignment, bytes);
}

void* aligned_alloc(size_t alignment, size_t bytes) { return memalign(alignment, bytes); }

int posix_memalign(void** out, size_t alignment, size_t bytes) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = memalign(alignment, bytes);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

void* valloc(size_t bytes) { return memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), bytes); }

void* pvalloc(size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return memalign(page, (bytes + page - 1) / page * page);
}
}
