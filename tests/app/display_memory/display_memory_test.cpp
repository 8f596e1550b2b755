// The window thread's connection to the X server given up for want of memory in the middle of
// play, by xcb or by the X library, with the thread's larger allocations failing meanwhile
// (display_memory_program.cpp): nothing the X library's handlers call may allocate or throw
// through it. The run is told as memory run out, not as a display that went away, and closes in
// order, its window placement written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/program_runner.h"
#include "support/xvfb.h"

namespace t4::test {
namespace {

class DisplayMemory : public ProgramRun {};

TEST_F(DisplayMemory, AConnectionClosedForWantOfMemoryIsToldAsMemoryAndTheCloseSaves) {
  Xvfb x(800, 600);
  ASSERT_FALSE(x.Display().empty()) << x.Status();
  const std::filesystem::path windowDat = project.Path() / "user_data" / "Window.dat";
  // Each kind proves the way it took by xcb's state after the failing sync: closed for memory
  // (3), closed as if an extension were refused (2), or still sound, the X library alone having
  // given the connection up.
  const struct {
    const char* kind;
    const char* what;
    const char* state;
  } cases[] = {
      {"reply", "xcb closes it: the reply's buffer", "xcb state 3 after the sync"},
      {"queue", "the X library calls it lost: the place of an event in its queue", "xcb state 0 after the sync"},
      {"extension", "xcb closes it: its cache of extensions", "xcb state 2 after the sync"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(windowDat);
    std::filesystem::remove(project.Path() / "Report_Game.txt");
    // Not closed for memory by frame 600: the play ends there, and the log tells it.
    const int status =
        Run("--window --frames 600", std::string("env DISPLAY=") + x.Display() +
                                         " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy T4_DISPLAY_MEMORY=" + c.kind);
    EXPECT_EQ(status, 0) << "(-1: ended by a signal)\n" << Stderr();
    EXPECT_NE(Stderr().find("allocations refused"), std::string::npos) << "the run did not come to its end\n"
                                                                       << Stderr();
    EXPECT_NE(Stderr().find(c.state), std::string::npos) << "not given up the way this kind gives it up\n" << Stderr();
    const std::string log = Log();
    EXPECT_NE(log.find("（スレッド tarnwick4）"), std::string::npos)
        << "no out-of-memory line naming the window thread\n"
        << log;
    EXPECT_EQ(log.find("the connection to the display was lost"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(windowDat)) << "the close did not write the window placement\n" << log;
  }
}

// The game's window that SDL cannot make for want of memory (window_memory_program.cpp) fails the
// start as memory run out, with its line and box, not as a window that cannot be made.
TEST_F(DisplayMemory, AWindowSdlCannotAllocateFailsTheStartAsMemory) {
  Xvfb x(800, 600);
  ASSERT_FALSE(x.Display().empty()) << x.Status();
  const int status =
      Run("--window --frames 60",
          "env DISPLAY=" + x.Display() + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy TARNWICK4_ANSWERS=ok",
          T4_WINDOW_MEMORY_PROGRAM);
  EXPECT_EQ(status, 1) << "(-1: ended by a signal)\n" << Stderr();
  EXPECT_NE(Stderr().find("window memory program: SDL said \"Out of memory\""), std::string::npos)
      << "SDL's window did not fail for want of memory\n"
      << Stderr();
  // Said on stderr in UTF-8.
  const auto said = [this](const char8_t* words) {
    return Stderr().find(reinterpret_cast<const char*>(words)) != std::string::npos;
  };
  EXPECT_TRUE(said(u8"エラー: メモリが不足しています")) << "no out-of-memory box\n" << Stderr();
  EXPECT_FALSE(said(u8"ウインドウが生成出来ません")) << Stderr();
}

// SDL writes its out-of-memory error into a text it grows as it needs: on a thread where it has never
// had a long enough error to tell, the window's failure for want of memory is still told as memory.
TEST_F(DisplayMemory, AWindowSdlCannotAllocateOnAThreadWithoutAnErrorYetIsToldAsMemory) {
  Xvfb x(800, 600);
  ASSERT_FALSE(x.Display().empty()) << x.Status();
  const int status = Run("", "env DISPLAY=" + x.Display() + " SDL_VIDEODRIVER=x11 T4_WINDOW_MEMORY=fresh-thread",
                         T4_WINDOW_MEMORY_PROGRAM);
  EXPECT_EQ(status, 0) << "(-1: ended by a signal)\n" << Stderr();
  EXPECT_NE(Stderr().find("window memory program: told as memory run out"), std::string::npos) << Stderr();
}

}  // namespace
}  // namespace t4::test
