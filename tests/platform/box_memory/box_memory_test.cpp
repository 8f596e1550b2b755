// The out-of-memory box in a real window when memory has run short: with no large allocation and
// no new mapping to be had by the window thread, the box is still drawn over the game's last frame
// (what the window shows is the box as the dialog painter draws it) and answered by the player's
// key, not taken for a box that could not be shown.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/messages.h"
#include "platform/present/sdl_display.h"
#include "platform/text/rasterizer.h"
#include "platform/thread.h"
#include "platform/ui/dialog_font.h"
#include "platform/ui/dialog_painter.h"
#include "platform/ui/message_box_dialog.h"
#include "platform/ui/sdl_dialog_host.h"
#include "support/failing_allocation.h"
#include "support/xvfb.h"

namespace t4::platform::ui {
namespace {

constexpr const char* WINDOW_THREAD = "t4 box window";
// The box's own small allocations (its model, its texts, a glyph at a time) still succeed, as they
// do from the memory given back for it; a frame or a font file does not.
constexpr size_t LARGE = 64 * 1024;
// The room the address space keeps past what is mapped now: too little for a mapping of the font
// (megabytes), enough for the heap's growth by the box's small allocations.
constexpr rlim_t HEADROOM = 2 << 20;

// The process's mapped size now, from /proc/self/status.
rlim_t MappedNow() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return static_cast<rlim_t>(std::strtoull(line.c_str() + 7, nullptr, 10)) << 10;
  return 0;
}

// Memory run short for the calling thread, for as long as it lives: its allocations of LARGE or
// more fail, and the process may map no more than HEADROOM beyond what it has.
class MemoryShort {
 public:
  MemoryShort() {
    prctl(PR_GET_NAME, m_name, 0, 0, 0);
    NameThisThread(WINDOW_THREAD);
    getrlimit(RLIMIT_AS, &m_was);
    rlimit tight = m_was;
    tight.rlim_cur = MappedNow() + HEADROOM;
    test::FailAllocations(WINDOW_THREAD, LARGE, 0);
    m_bLimited = setrlimit(RLIMIT_AS, &tight) == 0;
  }
  ~MemoryShort() {
    setrlimit(RLIMIT_AS, &m_was);
    test::StopFailingAllocations();
    NameThisThread(m_name);
  }
  bool Limited() const { return m_bLimited; }

 private:
  char m_name[16] = {};
  rlimit m_was{};
  bool m_bLimited = false;
};

void PushKey(SDL_Keycode sym, SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = code;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// A private X server for the test; SDL's video ends before it does, and DISPLAY is put back.
class BoxWithoutMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
    if (const char* was = std::getenv("DISPLAY")) m_oldDisplay = was;
    m_x = std::make_unique<test::Xvfb>(800, 600);
    ASSERT_FALSE(m_x->Display().empty()) << "no private X server: " << m_x->Status();
    ASSERT_EQ(setenv("DISPLAY", m_x->Display().c_str(), 1), 0);
    EnsureMessageQueue();
  }
  void TearDown() override {
    while (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_x.reset();
    if (m_oldDisplay)
      setenv("DISPLAY", m_oldDisplay->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }

 private:
  std::unique_ptr<test::Xvfb> m_x;
  std::optional<std::string> m_oldDisplay;
};

TEST_F(BoxWithoutMemory, TheOutOfMemoryBoxIsDrawnAndAnsweredWithNoFrameOrFontToBeHad) {
  {
    // As the program starts: the fonts, the boxes' font kept, the window and the dialogs' frames.
    const std::unique_ptr<text::Rasterizer> freeType = text::MakeFreeTypeRasterizer();
    text::ScopedRasterizer installedFaces(*freeType);
    const KeptDialogFont kept;
    if (!kept.Face() || kept.Face()->FamilyName() != "IPAPGothic") GTEST_SKIP() << "the IPA fonts are not installed";
    SdlDisplay display;
    ASSERT_TRUE(display.Open("box", 1, false, false, 0, 0)) << SDL_GetError();
    Frame game;
    game.width = DialogHost::FRAME_W;
    game.height = DialogHost::FRAME_H;
    game.pixels.assign(static_cast<size_t>(game.width) * game.height, 0x336699);
    SdlDialogHost host(display, [&](Frame& into) {
      into.width = game.width;
      into.height = game.height;
      into.pixels.assign(game.pixels.begin(), game.pixels.end());
      return true;
    });
    host.MakeFramesReady();
    // The game has shown its frames; the player presses Escape at the box.
    for (int i = 0; i < 3; ++i) {
      Frame shown = game;
      display.PresentFrame(shown);
      display.Pump();
    }
    SDL_PumpEvents();
    PushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true);
    PushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false);

    const char* const text = "メモリが不足しています！";
    int answer = 0;
    std::string why;
    bool largeRefused = false;
    bool mappingRefused = false;
    {
      const MemoryShort shortOfMemory;
      // The plan holds here: neither a frame's memory nor a font file's mapping can be had.
      void* const large =
          shortOfMemory.Limited() ? std::malloc(DialogHost::FRAME_W * DialogHost::FRAME_H * 4) : nullptr;
      largeRefused = shortOfMemory.Limited() && !large;
      std::free(large);
      void* const mapped = mmap(nullptr, 4 << 20, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      mappingRefused = mapped == MAP_FAILED;
      if (!mappingRefused) munmap(mapped, 4 << 20);
      if (largeRefused && mappingRefused) answer = RunMessageBoxDialog(host, text, "エラー", MB_YESNO, &why);
    }
    ASSERT_TRUE(largeRefused && mappingRefused) << "memory could not be made short";
    EXPECT_EQ(why, "");
    EXPECT_EQ(answer, IDNO) << "the box was not answered by the player's key";
    ASSERT_GE(host.Counts().presents, 1u);

    // What the window shows: the box over the game's frame, as the painter draws it.
    Frame expected = game;
    PaintDialog(*MakeMessageBoxModel(text, "エラー", MB_YESNO, *kept.Face()), *kept.Face(), expected);
    Frame shown = expected;
    SDL_Renderer* renderer = SDL_GetRenderer(display.Window());
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.pixels.data(), DialogHost::FRAME_W * 4),
        0)
        << SDL_GetError();
    int differ = 0;
    for (size_t i = 0; i < shown.pixels.size(); ++i) differ += (shown.pixels[i] & 0xFFFFFF) != expected.pixels[i];
    EXPECT_EQ(differ, 0) << "pixels of the window differ from the box as painted";
  }
}

// The boxes' font draws its first glyphs where any one allocation fails and crashes nothing (the
// glyph may be left out): FreeType makes a size's hinting context with the first glyph loaded in
// it, and where that context alone cannot be allocated goes on without one, to crash.
TEST(BoxFontWithoutMemory, TheFirstGlyphsDrawnWithAnAllocationFailingCrashNothing) {
  const std::unique_ptr<text::Rasterizer> freeType = text::MakeFreeTypeRasterizer();
  text::ScopedRasterizer installedFaces(*freeType);
  const KeptDialogFont kept;
  if (!kept.Face() || kept.Face()->FamilyName() != "IPAPGothic") GTEST_SKIP() << "the IPA fonts are not installed";
  // More than the first glyphs' loads make: the runs past them fail nothing.
  constexpr uint64_t COUNTS = 120;
  for (uint64_t count = 0; count < COUNTS; ++count) {
    SCOPED_TRACE("allocation " + std::to_string(count) + " failing");
    EXPECT_EXIT(
        {
          test::FailAllocationsHere(count, 1);
          try {
            kept.Face()->Advance('A');
            kept.Face()->Render(0x82A0, text::GlyphMode::Mono);  // "あ"
          } catch (const std::bad_alloc&) {
          }
          test::StopFailingAllocations();
          _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace t4::platform::ui
