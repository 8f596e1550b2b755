// A close while the rankings show, in a real window: the stage is cleared on its first frame of
// play, F3 held at the results and Return at the name entry register a ranking, and the list
// shows on the ranking thread while the game thread waits for it. Each close signal then ends the
// program in order with 0.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "data/flow_kinds.h"
#include "data/stage.h"
#include "program_runner.h"
#include "support/patience.h"
#include "support/xvfb.h"

namespace t4::test {
namespace {

class RankingClose : public ProgramRun {
 protected:
  // The demo's signpost moved onto the hero's start and made a stage clear, every ranking kind
  // taken part in; the game starts straight into it as a free stage, where rankings are kept.
  void WriteStage() {
    cStage stage;
    ASSERT_TRUE(LoadSignpostStageOnTheHero(stage, ITEMCMD_STAGE_CLEAR, {1, 0, 0, 0, 0}));
    stage.m_RankingKinds.assign(STAGE_RANKING_KINDS, 1);
    ASSERT_TRUE(stage.SaveToFile((project.Path() / "data/stg4/clear.stg4_001").string().c_str()));
    // Before the settings' end line.
    const std::string ini = Read("System.ini");
    std::ofstream(project.Path() / "System.ini") << "FreeStage=data\\stg4\\clear.stg4\n" << ini;
  }
};

TEST_F(RankingClose, EveryCloseSignalWhileTheRankingsShowEndsTheProgramWithZero) {
  if (std::system("command -v Xvfb > /dev/null && command -v xdotool > /dev/null") != 0)
    GTEST_SKIP() << "Xvfb or xdotool is not installed";
  WriteStage();
  Xvfb x(800, 600);
  ASSERT_FALSE(x.Display().empty()) << x.Status();
  const std::string dir = project.Path().string();
  // F3 is held from the first frame, so that the results take it as soon as they show, and
  // Return is given every half second until the name entry has taken it and the ranking is saved;
  // the ranking thread starts at once after the save, and the close comes a moment later. The
  // script says which step did not come (exit 90 and up), else ends with the program's status.
  const std::string script =
      WindowRunScriptStart("") +
      "[ -n \"$id\" ] || exit 90; sig=$3; saved=\"$d/user_data/free/clear.rkg\"; "
      "xdotool windowfocus \"$id\" keydown F3 2> /dev/null; "
      "for i in $(seq $((240 * s))); do [ -f \"$saved\" ] && break; xdotool key Return; sleep 0.5; done; "
      "[ -f \"$saved\" ] || exit 91; xdotool keyup F3; "
      "sleep $s; kill -$sig $(pgrep -P $pid); wait $pid";
  for (const char* sig : {"USR1", "TERM"}) {
    const std::string command = "DISPLAY=" + x.Display() + " TARNWICK4_LOCK_DIR='" + dir + "' sh -c '" + script +
                                "' sh '" T4_PROGRAM "' '" + dir + "' " + sig;
    const int status = RunShell(command, 300 * Patience());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sig << ": status " << status << "\n" << Stderr();
  }
}

}  // namespace
}  // namespace t4::test
