// The program run end to end without a screen: the demo project plays its frames and shuts down
// in order; a damaged project is refused with the loader's message and a failure status. And the
// report log of a run in a window names the screen it ran on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "program_runner.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;

namespace {

class RunTest : public t4::test::ProgramRun {};

TEST_F(RunTest, HeadlessRunPlaysItsFramesAndEndsInOrder) {
  const fs::path shot = project.Path() / "shot.png";
  ASSERT_EQ(Run("--headless --frames 120 --screenshot '" + shot.string() + "'"), 0) << Stderr();
  const std::string log = Log();
  EXPECT_EQ(log.rfind("App : ver 902", 0), 0u) << log;
  EXPECT_NE(log.find("OS : "), std::string::npos);
  // Without a display there is no desktop to measure, but the font configuration names the
  // system font; the screen and the font end the machine lines.
  EXPECT_TRUE(std::regex_search(log, std::regex("\r\nHD Free : [^\r]*\r\nDisplay : \\([0-9]+,[0-9]+\\)\r\n"
                                                "System Font : [^ ].* \\(0,-[1-9][0-9]*\\) [0-9]+\r\n")))
      << log;
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_EQ(Stderr(), "");
}

TEST_F(RunTest, DamagedSystemDatFailsWithTheLoadersMessage) {
  std::ofstream(project.Path() / "data" / "System.dat", std::ios::binary | std::ios::trunc) << "\x86\x03\0\0garbage";
  EXPECT_EQ(Run("--headless --frames 10"), 1);
  EXPECT_NE(Log().find("System.dat の読み込みに失敗"), std::string::npos) << Log();
  EXPECT_NE(Stderr().find("System.dat"), std::string::npos) << Stderr();
}

TEST_F(RunTest, AWindowRunReportsTheScreenOfItsServer) {
  if (std::system("command -v Xvfb > /dev/null") != 0) GTEST_SKIP() << "Xvfb is not installed";
  t4::test::Xvfb x(1024, 768);
  ASSERT_FALSE(x.Display().empty()) << x.Status();
  ASSERT_EQ(
      Run("--window --frames 30", "env DISPLAY=" + x.Display() + " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0"),
      0)
      << Stderr();
  EXPECT_NE(Log().find("\r\nDisplay : (1024,768)\r\nSystem Font : "), std::string::npos) << Log();
}

}  // namespace
