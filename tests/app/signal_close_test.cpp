// A copy that was stopped and continued still closes in order on SIGTERM, every time.
#include <gtest/gtest.h>

#include <string>

#include "program_runner.h"
#include "support/patience.h"

namespace t4::test {
namespace {

class SignalClose : public ProgramRun {};

TEST_F(SignalClose, AStoppedAndContinuedCopyEndsOnTerminate) {
  const std::string dir = project.Path().string();
  // Ten rounds (a lost signal showed in about one round of ten): start a headless copy without a
  // frame limit, wait until it has published its process id, stop it, continue it and at once ask
  // it to terminate. Each copy gets 30 seconds before it is killed, and 20 to publish its id (both
  // stretched at a lower priority); the script prints the exit status of each round. The time
  // limit ends with the script and the copy with its time limit (setpriv), so that none is left
  // running when the test ends first.
  const std::string script =
      "p=$1; d=$2; s=" + std::to_string(Patience()) +
      "; "
      "for round in $(seq 10); do "
      "  setpriv --pdeathsig KILL timeout -s KILL $((30 * s)) setpriv --pdeathsig KILL \"$p\" --headless \"$d\" > "
      "/dev/null 2>> \"$d/stderr.txt\" & pid=$!; "
      "  for i in $(seq $((400 * s))); do [ -n \"$(cat \"$d\"/tarnwick4-*.lock 2> /dev/null)\" ] && break; sleep 0.05; "
      "done; "
      "  sleep 0.3; "
      "  child=$(cat \"$d\"/tarnwick4-*.lock 2> /dev/null); "
      "  kill -STOP $child; sleep 0.2; kill -CONT $child; kill -TERM $child; "
      "  wait $pid; echo -n \"$? \"; "
      // A killed copy leaves its process id behind; the next round must not read it.
      "  rm -f \"$d\"/tarnwick4-*.lock; "
      "done";
  const std::string command = "TARNWICK4_LOCK_DIR='" + dir + "' sh -c '" + script + "' sh '" T4_PROGRAM "' '" + dir +
                              "' > '" + dir + "/rounds.txt' 2>&1";
  ASSERT_EQ(RunShell(command, 600 * Patience()), 0);
  std::string allEnded;
  for (int i = 0; i < 10; ++i) allEnded += "0 ";
  EXPECT_EQ(Read("rounds.txt"), allEnded) << Stderr();
}

}  // namespace
}  // namespace t4::test
