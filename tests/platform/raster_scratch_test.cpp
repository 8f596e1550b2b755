// The buffers a thread keeps between drawings: given back when the thread ends, and there to draw
// with when the system has no thread key left to give them back by.
#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>

#include <cstdlib>
#include <new>
#include <optional>
#include <thread>

#include "platform/raster/blit.h"
#include "platform/raster/quad.h"

namespace t4::platform::raster {
namespace {

// Wide enough that each buffer of a row is an allocation of its own pages, counted apart.
constexpr int WIDE = 1 << 16;

// A 4 x 1 texture of grey levels 10, 20, 30, 40.
Surface FourLevels() {
  Surface s(4, 1, PixelFormat::A8R8G8B8);
  for (int i = 0; i < 4; ++i) s.SetPixel(i, 0, 0xFF000000u | static_cast<uint32_t>(10 * (i + 1)) * 0x010101u);
  return s;
}

// Both drawings that keep buffers on their thread, each over a row `width` wide.
void DrawRow(Surface& target, const Surface& texture, int width) {
  StretchRect(target, 0, 0, width, 1, texture, 0, 0, 4, 1, std::nullopt);
  DrawRectQuad(target, 0, 0, width, 1, &texture, 0, 0, 4, 1, 0xFFFFFFFF, StageState{});
}

// Threads that draw and end leave none of their buffers behind: a game starts a thread for every
// pause and every ranking.
TEST(RasterScratch, AThreadsBuffersGoBackWhenItEnds) {
  // Every allocation this large in pages of its own, so that the bytes so held count them. (The
  // address sanitizer's allocator takes no such setting; its leak check counts them there.)
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
  const Surface texture = FourLevels();
  Surface target(WIDE, 1, PixelFormat::A8R8G8B8);
  const auto drawOnAThreadThatEnds = [&] { std::thread([&] { DrawRow(target, texture, WIDE); }).join(); };
  drawOnAThreadThatEnds();
  const size_t before = mallinfo2().hblkhd;
  for (int i = 0; i < 8; ++i) drawOnAThreadThatEnds();
  EXPECT_EQ(mallinfo2().hblkhd, before) << "bytes of buffers kept by eight threads that ended";
  EXPECT_EQ(target.GetPixel(WIDE - 1, 0) & 0xFF, 40u);
}

// Keys are few (the system gives each process its fixed number): where none is left by the first
// drawing, the drawings still draw, with their buffers, rather than take it for memory run out.
[[noreturn]] void DrawWithNoKeyLeft() {
  pthread_key_t key;
  while (pthread_key_create(&key, nullptr) == 0) {
  }
  const Surface texture = FourLevels();
  Surface target(8, 1, PixelFormat::A8R8G8B8);
  int status = 0;
  std::thread([&] {
    try {
      DrawRow(target, texture, 8);
    } catch (const std::bad_alloc&) {
      status = 2;
    }
  }).join();
  if (status != 0) std::_Exit(status);
  for (int x = 0; x < 8; ++x)
    if ((target.GetPixel(x, 0) & 0xFF) != 10u * static_cast<uint32_t>(x / 2 + 1)) std::_Exit(3);
  std::_Exit(0);
}

TEST(RasterScratchDeathTest, DrawingGoesOnWhenTheSystemHasNoThreadKeyLeft) {
  // A process of its own, in which nothing has drawn before.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DrawWithNoKeyLeft(), ::testing::ExitedWithCode(0), "") << "2: told as memory run out, 3: drew otherwise";
}

}  // namespace
}  // namespace t4::platform::raster
