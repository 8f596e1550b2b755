// The converter library takes its memory from what each converter is given ahead: that memory holds
// what a converter needs at every ratio the program uses, nothing the library keeps for the life of
// the process lies in it, the library's references to the heap stay as the loader protected them, and
// it allocates through nothing else; where its references cannot be redirected, converters work.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <soxr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/converter_memory.h"
#include "platform/audio/mixer.h"
#include "platform/audio/resampler.h"
#include "platform/audio/wave_format.h"
#include "support/owned_child.h"
#include "support/temp_dir.h"

namespace {

using namespace t4::platform;

// A sound of `frames` frames of a slow sine on every channel.
const SoundFrameReader SINE_READER = [](size_t first, size_t count, float* out) {
  for (size_t f = first; f < first + count; ++f) *out++ = static_cast<float>(0.5 * std::sin(0.01 * f));
};

// Every rate a sound may have (100 Hz to 200 kHz), denser where ratios are awkward.
const std::vector<uint32_t> SOURCE_RATES = {100,   101,   150,   997,   4000,  8000,  11025,  12345,  22050,
                                            32000, 44099, 44101, 48000, 88200, 96000, 176400, 191999, 200000};

// Converting a whole sound of any rate to the output's, mono or stereo, long or a few frames, takes
// no allocation beyond its converter's memory; nor does a stream at any ratio the mixer and the
// song player give their converters, in the pieces they give them, however long it runs.
TEST(ConverterMemory, EveryRatioFitsInTheMemoryGivenAhead) {
  const size_t before = ConverterMemoryUsed().beyond;
  for (const uint32_t rate : SOURCE_RATES) {
    for (const int channels : {1, 2}) {
      for (const size_t frames : {size_t{3}, size_t{50000}}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " channels, " << frames << " frames");
        ASSERT_TRUE(ConvertSound(SINE_READER, frames, channels, rate, OUTPUT_RATE).has_value());
        EXPECT_EQ(ConverterMemoryUsed().beyond, before);
      }
    }
  }
  std::vector<float> in(2 * 2048, 0.25f);
  std::vector<float> out(2 * 1024);
  for (const double ratio :
       {RESAMPLE_RATIO_MIN, 1.0 / 200.0, 0.2205, 0.9999, 1.0001, 4.41, 441.0, RESAMPLE_RATIO_MAX}) {
    for (const int channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "stream at " << ratio << ", " << channels << " channels");
      Resampler resampler(channels);
      ASSERT_TRUE(resampler.Prepare(ratio));
      // The mixer's pieces (1024 in, 256 out) and the song player's (2048 in, 512 out), then the tail.
      for (int piece = 0; piece < 1000; ++piece) {
        const size_t inFrames = piece % 2 ? 1024 : 2048;
        resampler.Process(in.data(), inFrames, out.data(), piece % 2 ? 256 : 512, ratio, false);
      }
      while (resampler.Process(nullptr, 0, out.data(), 1024, ratio, true).made > 0) {
      }
      resampler.Reset();
      EXPECT_EQ(ConverterMemoryUsed().beyond, before);
    }
  }
}

// The pages of the library's references to the heap that the loader made read-only once it had
// relocated them are read-only again after those references are pointed at the converters' memory.
TEST(ConverterMemory, TheLibrarysReferencesStayReadOnly) {
  ASSERT_TRUE(ConvertSound(SINE_READER, 100, 1, 22050, OUTPUT_RATE).has_value());
  struct ReadOnly {
    uintptr_t from = 0;
    uintptr_t to = 0;
  } readOnly;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (!info->dlpi_name || std::string(info->dlpi_name).find("libsoxr.so") == std::string::npos) return 0;
        const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_GNU_RELRO) continue;
          auto& range = *static_cast<ReadOnly*>(data);
          range.from = (info->dlpi_addr + segment.p_vaddr) / page * page;
          range.to = (info->dlpi_addr + segment.p_vaddr + segment.p_memsz) / page * page;
        }
        return 1;
      },
      &readOnly);
  if (readOnly.from == readOnly.to) GTEST_SKIP() << "the library has no read-only relocated pages";
  std::ifstream maps("/proc/self/maps");
  size_t seen = 0;
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    uintptr_t from = 0;
    uintptr_t to = 0;
    char dash = 0;
    std::string permissions;
    fields >> std::hex >> from >> dash >> to >> permissions;
    if (to <= readOnly.from || from >= readOnly.to) continue;
    EXPECT_EQ(permissions.substr(0, 3), "r--") << line;
    seen += std::min(to, readOnly.to) - std::max(from, readOnly.from);
  }
  EXPECT_EQ(seen, readOnly.to - readOnly.from);
}

// The library's plain (not vector) code, which it takes where the vector code is not built or is
// turned off, keeps a table for its Fourier transforms for the life of the process, grown as longer
// ones come and freed as the process ends: a process that converted sounds of several rates with it
// ends cleanly.
TEST(ConverterMemory, TheLibrarysSharedTableOutlivesItsConverters) {
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    setenv("SOXR_USE_SIMD", "0", 1);
    for (const uint32_t rate : {22050u, 8000u, 96000u, 11025u}) {
      if (!ConvertSound(SINE_READER, 5000, 1, rate, OUTPUT_RATE)) _exit(3);
    }
    // Asked after the conversions, so that the table is first made by them. The engines of the
    // vector code are named with an s.
    soxr_error_t error = nullptr;
    soxr_t probe = soxr_create(22050, 44100, 1, &error, nullptr, nullptr, nullptr);
    const bool plain = probe && std::string(soxr_engine(probe)).find('s') == std::string::npos;
    soxr_delete(probe);
    if (!plain) _exit(2);
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the process ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "the library has no plain code to turn to";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The names a shared object imports: the undefined symbols of its dynamic symbol table.
std::set<std::string> DynamicImports(const char* path) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::set<std::string> imports;
  if (bytes.size() < sizeof(Elf64_Ehdr) || bytes.compare(0, SELFMAG, ELFMAG) != 0 || bytes[EI_CLASS] != ELFCLASS64)
    return imports;
  const auto at = [&bytes](size_t offset, auto& into) {
    if (offset + sizeof(into) <= bytes.size()) std::memcpy(&into, bytes.data() + offset, sizeof(into));
  };
  Elf64_Ehdr header{};
  at(0, header);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (size_t i = 0; i < sections.size(); ++i) at(header.e_shoff + i * header.e_shentsize, sections[i]);
  for (const Elf64_Shdr& table : sections) {
    if (table.sh_type != SHT_DYNSYM || table.sh_entsize == 0 || table.sh_link >= sections.size()) continue;
    const Elf64_Shdr& names = sections[table.sh_link];
    for (size_t i = 1; i < table.sh_size / table.sh_entsize; ++i) {
      Elf64_Sym symbol{};
      at(table.sh_offset + i * table.sh_entsize, symbol);
      if (symbol.st_shndx != SHN_UNDEF || symbol.st_name == 0 || names.sh_offset + symbol.st_name >= bytes.size())
        continue;
      imports.insert(std::string(bytes.c_str() + names.sh_offset + symbol.st_name));
    }
  }
  return imports;
}

// The library takes memory only through malloc, calloc, realloc and free, the four the redirect
// serves from the converters' memory: memory it took through any other function would come from
// the heap, where a failure ends the process. Read from the library the program loaded.
TEST(ConverterMemory, TheLibraryAllocatesOnlyThroughTheFourRedirected) {
  Dl_info library{};
  ASSERT_NE(dladdr(soxr_version(), &library), 0);
  ASSERT_NE(library.dli_fname, nullptr);
  const std::set<std::string> imports = DynamicImports(library.dli_fname);
  ASSERT_FALSE(imports.empty()) << "no dynamic symbol table read from " << library.dli_fname;
  // Every C library function that hands out memory its caller frees, or frees or grows memory it
  // is given, and the C++ allocation operators.
  const std::set<std::string_view> allocating = {"malloc",
                                                 "calloc",
                                                 "realloc",
                                                 "free",
                                                 "reallocarray",
                                                 "posix_memalign",
                                                 "aligned_alloc",
                                                 "memalign",
                                                 "valloc",
                                                 "pvalloc",
                                                 "cfree",
                                                 "strdup",
                                                 "strndup",
                                                 "__strdup",
                                                 "__strndup",
                                                 "wcsdup",
                                                 "asprintf",
                                                 "vasprintf",
                                                 "__asprintf_chk",
                                                 "__vasprintf_chk",
                                                 "getline",
                                                 "getdelim",
                                                 "open_memstream",
                                                 "open_wmemstream",
                                                 "realpath",
                                                 "canonicalize_file_name",
                                                 "tempnam",
                                                 "get_current_dir_name",
                                                 "scandir",
                                                 "glob",
                                                 "backtrace_symbols",
                                                 "__libc_malloc",
                                                 "__libc_calloc",
                                                 "__libc_realloc",
                                                 "__libc_free",
                                                 "__libc_memalign",
                                                 "mallocx",
                                                 "reallocf"};
  std::set<std::string> found;
  for (const std::string& name : imports) {
    const std::string_view n = name;
    if (allocating.count(n) || n.starts_with("_Znw") || n.starts_with("_Zna") || n.starts_with("_Zdl") ||
        n.starts_with("_Zda"))
      found.insert(name);
  }
  EXPECT_EQ(found, (std::set<std::string>{"calloc", "free", "malloc", "realloc"})) << library.dli_fname;
}

// Where the library's references cannot be redirected (a program holding the library itself), the
// program says so on stderr, once, in the lines' language, and converts whole sounds and streams as
// it would with them redirected, the library allocating from the heap.
TEST(ConverterMemory, WithoutTheRedirectConvertersWorkAndTheProgramSaysSoOnce) {
  struct Case {
    const char* argument;
    const char* words;  // UTF-8
  };
  for (const Case& c : {Case{"", reinterpret_cast<const char*>(u8"ゲームが終了することがあります")},
                        Case{"english", "may end the game"}}) {
    SCOPED_TRACE(c.argument);
    t4::test::TempDir dir;
    const std::string out = (dir.Path() / "stdout.txt").string();
    const std::string err = (dir.Path() / "stderr.txt").string();
    const int status = t4::test::RunShell(
        "exec '" + std::string(T4_CONVERTER_UNREDIRECTED) + "' " + c.argument + " > '" + out + "' 2> '" + err + "'",
        60);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                               << t4::test::ReadFile(out);
    const std::string said = t4::test::ReadFile(err);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("tarnwick4: libsoxr", 0), 0u) << said;
    EXPECT_NE(said.find(c.words), std::string::npos) << said;
  }
}

}  // namespace
