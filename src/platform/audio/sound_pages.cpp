// The regions of huge pages that converted sounds are written to (sound_pages.h).
#include "platform/audio/sound_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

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

}  // namespace t4::platform
