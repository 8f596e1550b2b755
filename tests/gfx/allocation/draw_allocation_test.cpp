// Drawing and picture loads on a thread short of memory: a thread that can allocate nothing draws
// (or says it has no memory) without ending the process, and a bitmap whose open finds no memory
// is memory run out, not a picture that failed to load.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "gfx/dd_effects.h"
#include "platform/raster/blit.h"
#include "platform/raster/quad.h"
#include "support/dd_fixture.h"
#include "support/failing_allocation.h"

namespace {

using namespace t4::platform::raster;
using t4::test::DDFixture;

constexpr const char* DRAWER = "t4 fresh draw";

// A 40 x 30 picture of every pixel different, in the layout given.
Surface Picture(PixelFormat format) {
  Surface s(40, 30, format);
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      s.SetPixel(x, y, FromArgb(format, 0xFF000000u | (x * 6) << 16 | (y * 8) << 8 | 77));
  return s;
}

std::vector<uint32_t> PixelsOf(const Surface& s) {
  std::vector<uint32_t> out;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) out.push_back(s.GetPixel(x, y));
  return out;
}

// Runs `draw` in a child process, on a thread of its own whose allocations fail from its first:
// it may throw std::bad_alloc, never end the process. Then, with memory again, `draw` once more on
// that thread, whose pixels must be `expected`. The child's exit status, or 128 + the signal
// that ended it.
int DrawOnAThreadWithNoMemory(const std::function<std::vector<uint32_t>()>& draw,
                              const std::vector<uint32_t>& expected) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    int status = 0;
    std::thread drawer([&] {
      pthread_setname_np(pthread_self(), DRAWER);
      t4::test::FailAllocations(DRAWER, 1, 0);
      try {
        draw();
      } catch (const std::bad_alloc&) {
      }
      t4::test::StopFailingAllocations();
      if (draw() != expected) status = 3;
    });
    drawer.join();
    _exit(status);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// What each drawing keeps from one call to the next on its thread: the stretched copy's columns,
// the textured quad's columns and rows, the blur's running sums.
TEST(DrawAllocation, AThreadThatCanAllocateNothingDrawsWithoutEndingTheProcess) {
  // Made beforehand: only the drawing itself runs short of memory.
  const Surface texture = Picture(PixelFormat::A8R8G8B8);
  Surface target(64, 48, PixelFormat::A8R8G8B8);
  const std::function<std::vector<uint32_t>()> stretch = [&] {
    target.Fill(0);
    StretchRect(target, 3, 2, 57, 41, texture, 1, 1, 37, 27, std::nullopt);
    return PixelsOf(target);
  };
  const std::function<std::vector<uint32_t>()> quad = [&] {
    target.Fill(0);
    StageState st;
    st.colorOp = TOP_ADD;
    DrawRectQuad(target, 5, 4, 50, 39, &texture, 2, 1, 35, 26, 0x80204060, st);
    return PixelsOf(target);
  };
  DDFixture f;
  ASSERT_TRUE(f.Init(t4::test::kD3D32));
  DDSURFACEDATA src{}, dst{};
  ASSERT_TRUE(DDCreateSurface(&src, 40, 30, FALSE, 1, DTMEMORYTYPE_SYSTEM, nullptr));
  ASSERT_TRUE(DDCreateSurface(&dst, 40, 30, FALSE, 1, DTMEMORYTYPE_SYSTEM, nullptr));
  {
    cSurfaceLock lock;
    ASSERT_TRUE(lock.Lock(&src));
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) lock.Set(x, y, 0xFF000000u | (x * 6) << 16 | (y * 8) << 8 | 77);
  }
  const std::function<std::vector<uint32_t>()> blur = [&] {
    DDClear(&dst, 0);
    DDBltBlur(&dst, 0, 0, 40, 30, 3, 2, &src, 0, 0, BLT_OPAQUE, nullptr);
    std::vector<uint32_t> out;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) out.push_back(DDFixture::Pixel(&dst, x, y));
    return out;
  };
  const struct {
    const char* name;
    const std::function<std::vector<uint32_t>()>& draw;
  } draws[] = {{"stretched copy", stretch}, {"textured quad", quad}, {"blur", blur}};
  for (const auto& d : draws) {
    SCOPED_TRACE(d.name);
    const std::vector<uint32_t> expected = d.draw();
    EXPECT_EQ(DrawOnAThreadWithNoMemory(d.draw, expected), 0)
        << "0: drew, 3: drew otherwise once it had memory, 134 (128 + SIGABRT): the process ended";
  }
  DDReleaseSurface(&src);
  DDReleaseSurface(&dst);
}

// The stream the C library makes for a file is an allocation of the thread that opens it: when it
// fails, the image-slot load goes the way of memory run out (std::bad_alloc, to the thread's
// out-of-memory box), not that of a picture that failed to load (its box names the file).
TEST(DrawAllocation, ABitmapWhoseOpenFindsNoMemoryIsMemoryRunOut) {
  DDFixture f;
  ASSERT_TRUE(f.Init(t4::test::kD3D32));
  const std::string file =
      f.Bmp("Block.bmp",
            t4::test::MakeRgbImage(8, 8, 24, [](int x, int y) { return static_cast<uint32_t>(x * 30 << 8 | y * 30); }));
  std::strcpy(f.slots[1].szFile, file.c_str());
  const int slot[] = {1};
  // Of what a load allocates once its thread has loaded before, only the stream is this large
  // before the file's bytes are read.
  constexpr size_t STREAM_BYTES = 400;
  bool loaded = false, memory = false;
  uint64_t failed = 0;
  std::thread loader([&] {
    pthread_setname_np(pthread_self(), DRAWER);
    if (!DDLoadImageSlots(f.table, slot, 1)) return;
    t4::test::FailAllocations(DRAWER, STREAM_BYTES, 0, 1);
    try {
      loaded = DDLoadImageSlots(f.table, slot, 1);
    } catch (const std::bad_alloc&) {
      memory = true;
    }
    failed = t4::test::AllocationsFailed();
    t4::test::StopFailingAllocations();
  });
  loader.join();
  EXPECT_EQ(failed, 1u);
  EXPECT_TRUE(memory) << (loaded ? "loaded" : "told as a picture that failed to load");
  EXPECT_TRUE(f.boxes.Boxes().empty()) << f.boxes.Boxes()[0].text;
  // With memory, the same slot loads.
  EXPECT_TRUE(DDLoadImageSlots(f.table, slot, 1));
  EXPECT_EQ(f.table[1].nWidth, 8);
}

}  // namespace
