// A machine whose GL driver cannot be loaded (a missing or broken driver; here the driver folder
// pointed at an empty one) still plays: the driver's failed context leaves X errors behind, none
// of which may end the program, and the picture reaches the window through SDL's software
// renderer, in both drawing modes, in a window and in full screen. The report log names the
// driver that could not be used, once.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "program_runner.h"
#include "support/xvfb.h"

namespace t4::test {
namespace {

class NoGraphicsDriver : public ProgramRun {};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(NoGraphicsDriver, TheGamePlaysInEveryModeAndTheLogNamesTheDriver) {
  if (std::system("command -v Xvfb xdotool import convert > /dev/null") != 0)
    GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
  Xvfb x(800, 600);
  ASSERT_FALSE(x.Display().empty()) << x.Status();
  const std::string dir = project.Path().string();
  const std::filesystem::path noDrivers = project.Path() / "no_drivers";
  std::filesystem::create_directory(noDrivers);
  // Once its window shows, the window's own picture is read back until it holds the title's
  // colours (a black or blank window has one or two), then the program is closed as a desktop
  // closes it. Status 90: the picture never reached the window.
  const std::string script =
      WindowRunScriptStart("") +
      "shown=0; for i in $(seq $((120 * s))); do look; "
      "  if [ -n \"$id\" ]; then "
      "    n=$(import -window \"$id\" png:- 2> /dev/null | convert - -format %k info: 2> /dev/null); "
      "    [ \"${n:-0}\" -ge 16 ] && { shown=1; break; }; "
      "  fi; "
      "  kill -0 $pid 2> /dev/null || break; sleep 0.25; "
      "done; "
      "kill -TERM $pid 2> /dev/null; wait $pid; st=$?; [ $shown = 1 ] || exit 90; exit $st";
  const std::string command = "DISPLAY=" + x.Display() + " SDL_VIDEODRIVER=x11 LIBGL_DRIVERS_PATH='" +
                              noDrivers.string() + "' TARNWICK4_LOCK_DIR='" + dir + "' sh -c '" + script + "' sh '" +
                              T4_PROGRAM "' '" + dir + "'";
  struct Mode {
    const char* name;
    int direct3D;
    int windowMode;
  };
  const Mode modes[] = {{"render mode, window", 1, 1},
                        {"blit mode, window", 0, 1},
                        {"render mode, full screen", 1, 0},
                        {"blit mode, full screen", 0, 0}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    std::ofstream(project.Path() / "System.ini", std::ios::trunc)
        << "Direct3D=" << m.direct3D << "\nWindowMode=" << m.windowMode << "\nShowFps=0\nExit\n";
    const int status = RunShell(command, 300 * Patience());
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << Stderr();
    const int code = WEXITSTATUS(status);
    ASSERT_NE(code, 90) << "the game's picture never reached the window\n" << Stderr() << Log();
    EXPECT_EQ(code, 0) << Stderr();
    EXPECT_EQ(Stderr().find("X Error"), std::string::npos) << Stderr();
    const std::string log = Log();
    EXPECT_EQ(Count(log, "the graphics driver could not be used"), 1u) << log;
    EXPECT_NE(log.find("opengl: "), std::string::npos) << "the driver is not named\n" << log;
  }
}

}  // namespace
}  // namespace t4::test
