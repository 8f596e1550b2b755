// The program run end to end without a screen: the demo project plays its frames and shuts down
// in order; a damaged project is refused with the loader's message and a failure status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

TEST_F(RunTest, DamagedPlayerSettingsAreLoggedOnceAndTheDefaultsUsed) {
  const fs::path userData = project.Path() / "user_data";
  struct Case {
    const char* name;
    const char* damaged;  // the file's game path; null: none (the files are missing)
    std::function<void()> damage;
  };
  const Case cases[] = {
      {"first start", nullptr, [] {}},
      {"Option.dat a folder", "user_data\\Option.dat", [&] { fs::create_directories(userData / "Option.dat"); }},
      {"KeyConfig.dat cut", "user_data\\KeyConfig.dat",
       [&] { std::ofstream(userData / "KeyConfig.dat", std::ios::binary) << std::string(50, '\x08'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(userData / "Option.dat");
    fs::remove_all(userData / "KeyConfig.dat");
    fs::create_directories(userData);
    c.damage();
    ASSERT_EQ(Run("--headless --frames 5"), 0) << Stderr();
    const std::string log = Log();
    const std::string tail = "を読み込めないため、初期設定を使います";
    size_t lines = 0;
    for (size_t at = log.find(tail); at != std::string::npos; at = log.find(tail, at + 1)) ++lines;
    EXPECT_EQ(lines, c.damaged ? 1u : 0u) << log;
    if (c.damaged) {
      EXPECT_NE(log.find(std::string(c.damaged) + " " + tail + "\r\n"), std::string::npos) << log;
    }
  }
}

}  // namespace
