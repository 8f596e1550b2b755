// The window thread's connection to the X server closed by xcb because it could not allocate, in
// the middle of play, with the thread's larger allocations failing meanwhile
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
  std::filesystem::remove(windowDat);
  // Not closed for memory by frame 600: the play ends there, and the log tells it.
  const int status =
      Run("--window --frames 600", "env DISPLAY=" + x.Display() + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy");
  EXPECT_EQ(status, 0) << "(-1: ended by a signal)\n" << Stderr();
  EXPECT_NE(Stderr().find("display memory program: "), std::string::npos) << "the run did not come to its end\n"
                                                                          << Stderr();
  const std::string log = Log();
  EXPECT_NE(log.find("（スレッド tarnwick4）"), std::string::npos) << "no out-of-memory line naming the window thread\n"
                                                                   << log;
  EXPECT_EQ(log.find("the connection to the display was lost"), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::exists(windowDat)) << "the close did not write the window placement\n" << log;
}

}  // namespace
}  // namespace t4::test
