/*
 * Checks how machine facts become lines of the report log: fixed SYSTEMFACTS and DESKTOPFACTS must
 * give exact text, the real machine's report must match line patterns, display lines come from
 * hooks installed with SetDisplayReportHooks, and nothing is written once the log file is gone.
 * Lines splits the log on CR LF so each expectation is a vector of lines. The OS queries are
 * checked to report Linux as version 10.0.
 */
#include "core/system_report.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/report_log.h"
#include "core/system_queries.h"
#include "core_fixture.h"
#include "platform/system_info.h"

namespace {

using SystemReport = t4::test::CoreFixture;

// Any text after the last CR LF stays unsplit: "a\r\nb" gives {"a"} with start 3 against size 4,
// so the expectation fails.
std::vector<std::string> Lines(const std::string& log) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(log.substr(start, end - start));
  }
  EXPECT_EQ(start, log.size()) << "every line ends in CR LF";
  return lines;
}

TEST_F(SystemReport, MachineLinesOfGivenFacts) {
  SYSTEMFACTS facts;
  facts.strOs = "Linux Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64 PID 4 Build 393472";
  std::strcpy(facts.cpu.vendor, "GenuineIntel");  // no brand: two blanks before the clock
  // 2500999999 Hz is 2500.999999 MHz, and the CPU line shows 2500, the fraction dropped.
  facts.cpu.clock = 2500999999.0;
  // 8 GiB prints as 8192.000MB; free memory and 2^47 virtual bytes less 512 MiB print as whole MB,
  // 1536 and 134217216.
  facts.mem.dwTotalPhys = 8ull << 30;
  facts.mem.dwAvailPhys = 1536ull << 20;
  facts.mem.dwTotalVirtual = 1ull << 47;
  facts.mem.dwAvailVirtual = (1ull << 47) - (512ull << 20);
  facts.nDiskFree = INT_MAX;
  DESKTOPFACTS desktop;
  desktop.nDisplayWidth = 1024;
  desktop.nDisplayHeight = 768;
  desktop.strFontFace = "IPAPゴシック%d";  // written as it is
  desktop.nFontHeight = -16;
  desktop.nFontPitchAndFamily = 34;

  ASSERT_EQ(WriteSystemFacts(facts), 1);
  ASSERT_EQ(WriteDesktopFacts(desktop), 1);
  EXPECT_EQ(Lines(Log()), (std::vector<std::string>{
                              "OS : Linux Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64 PID 4 Build 393472",
                              "CPU : GenuineIntel  2500",
                              "Mem Total : 8192.000MB",
                              "Mem Free : 1536MB",
                              "Vir Total : 134217728.000MB",
                              "Vir Free : 134217216MB",
                              "HD Free : 2048MB",
                              "Display : (1024,768)",
                              "System Font : IPAPゴシック%d (0,-16) 34",
                          }));
}

// The screen and the font of the installed device facts; fixed ones here, as no display runs.
class FixedDesktop final : public t4::platform::DeviceFacts {
 public:
  t4::platform::DisplaySize GetDisplaySize() override { return {1024, 768}; }
  // Height 13 appears in the report as (0,-13), and the last field as 33.
  t4::platform::SystemUiFont GetSystemUiFont() override { return {"IPAPGothic", 13, true}; }
};

// Counts the calls of the callback given to WriteSystemReport.
int s_nMeanwhile = 0;

// Every line, the start's work given to the clock's second run once within it.
TEST_F(SystemReport, RealMachineGivesEveryLine) {
  ASSERT_EQ(WriteSystemReport([] { ++s_nMeanwhile; }), 1);  // measures the clock: about one second
  EXPECT_EQ(s_nMeanwhile, 1);
  FixedDesktop desktop;
  t4::platform::ScopedDeviceFacts installed(desktop);
  ASSERT_EQ(WriteDesktopReport(), 1);
  const std::vector<std::string> lines = Lines(Log());
  const char* shapes[] = {
      R"(OS : Linux.* PID 4 Build \d+)",
      R"(CPU : .* \d+)",
      R"(Mem Total : \d+\.\d{3}MB)",
      R"(Mem Free : +\d+MB)",
      R"(Vir Total : \d+\.\d{3}MB)",
      R"(Vir Free : +\d+MB)",
      R"(HD Free : +\d+MB)",
      R"(Display : \(1024,768\))",
      R"(System Font : IPAPGothic \(0,-13\) 33)",
  };
  // Checking the count first keeps the loop from running past shapes.
  ASSERT_EQ(lines.size(), std::size(shapes));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(shapes[i]))) << lines[i];
  }
}

// Starts at -1 so that 1 proves the hook ran and received true.
int s_nFormatChecks = -1;
void DirectDrawInfo(DISPLAYREPORTINFO* info) {
  // A window mode of 0 reports as "Mode : Fullscreen".
  info->nWindowMode = 0;
  info->nBpp = 16;
  info->bDirectDraw = 1;
  // 64 MiB total and 32.5 MiB free print as 64.000MB and 32.500MB, while GetVideoMemoryMB gives
  // the whole numbers 64 and 32.
  info->dVramTotal = 64.0 * 1048576;
  info->dVramFree = 32.5 * 1048576;
  info->nRefreshRate = 60;
}
int Direct3DLines(FILE* f, bool bFormatChecks) {
  s_nFormatChecks = bFormatChecks;
  // Written with a bare "\n", yet Lines finds it as a CR LF line.
  WriteTextMode(f, "TextureMem : 128MB\n");
  return 1;
}

TEST_F(SystemReport, DisplayLinesComeFromTheDrawingLayer) {
  // With no hooks the report gives "Mode : Window" and "Bpp : 0", and the memory query gives 0 and
  // 0.
  SetDisplayReportHooks(nullptr, nullptr);
  ASSERT_EQ(WriteDisplayReport(true), 1);
  int freeMB = -1, totalMB = -1;
  GetVideoMemoryMB(&freeMB, &totalMB);
  EXPECT_EQ(freeMB, 0);
  EXPECT_EQ(totalMB, 0);

  SetDisplayReportHooks(&DirectDrawInfo, &Direct3DLines);
  ASSERT_EQ(WriteDisplayReport(true), 1);
  GetVideoMemoryMB(&freeMB, &totalMB);
  EXPECT_EQ(freeMB, 32);
  EXPECT_EQ(totalMB, 64);
  // Cleared again so later tests run without these hooks.
  SetDisplayReportHooks(nullptr, nullptr);

  EXPECT_EQ(s_nFormatChecks, 1);
  EXPECT_EQ(Lines(Log()), (std::vector<std::string>{
                              "Mode : Window",
                              "Bpp : 0",  //
                              "Mode : Fullscreen",
                              "Bpp : 16",
                              "VRAM Total : 64.000MB",  //
                              "VRAM Free : 32.500MB",
                              "RR : 60",
                              "TextureMem : 128MB",
                          }));
}

TEST_F(SystemReport, NothingIsWrittenWithoutTheLog) {
  // With the file removed, each writer returns 0 and the file is not made again.
  std::filesystem::remove(m_logPath);
  EXPECT_EQ(WriteSystemFacts(SYSTEMFACTS{}), 0);
  EXPECT_EQ(WriteDesktopFacts(DESKTOPFACTS{}), 0);
  EXPECT_EQ(WriteDisplayReport(false), 0);
  EXPECT_FALSE(std::filesystem::exists(m_logPath));
}

TEST(SystemQueries, LinuxCountsAsAModernSystem) {
  char name[256] = {};
  int major = -1, minor = -1;
  GetOSVersionName(name, &major, &minor);
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(Linux.* \S+ PID 4 Build \d+)"))) << name;
  EXPECT_EQ(major, 10);
  EXPECT_EQ(minor, 0);
  // Null outputs are accepted.
  GetOSVersionName(nullptr, nullptr, nullptr);

  EXPECT_TRUE(IsOSVersionAtLeast(6, 0));
  EXPECT_TRUE(IsOSVersionAtLeast(10, 0));
  // The reported version is exactly 10.0: 10.0 counts, 10.1 does not.
  EXPECT_FALSE(IsOSVersionAtLeast(10, 1));
  EXPECT_EQ(GetDriverDDIVersion(), 9);
}

}  // namespace
