// The program run end to end without a screen: the demo project plays its frames and shuts down
// in order; a damaged project is refused with the loader's message and a failure status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

class RunTest : public t4::test::ProgramRun {};

TEST_F(RunTest, HeadlessRunPlaysItsFramesAndEndsInOrder) {
  const fs::path shot = project.Path() / "shot.png";
  ASSERT_EQ(Run("--headless --frames 120 --screenshot '" + shot.string() + "'"), 0) << Stderr();
  const std::string log = Log();
  EXPECT_EQ(log.rfind("App : ver 902", 0), 0u) << log;
  EXPECT_NE(log.find("OS : "), std::string::npos);
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_EQ(Stderr(), "");
}

TEST_F(RunTest, DamagedSystemDatFailsWithTheLoadersMessage) {
  std::ofstream(project.Path() / "data" / "System.dat", std::ios::binary | std::ios::trunc) << "\x86\x03\0\0garbage";
  EXPECT_EQ(Run("--headless --frames 10"), 1);
  EXPECT_NE(Log().find("System.dat の読み込みに失敗"), std::string::npos) << Log();
  EXPECT_NE(Stderr().find("System.dat"), std::string::npos) << Stderr();
}

}  // namespace
