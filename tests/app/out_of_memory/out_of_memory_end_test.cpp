// The end of a run whose window thread can allocate nothing any more once its own work is done: the
// process ends with the run's status, by no signal, whatever the libraries would have asked for as
// they were torn down.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/program_runner.h"

namespace {

const std::string END_RUN = "--headless --frames 300 --test-play data/stg4/demo1-1.stg4_001";
// The window thread is the program's main thread, which carries the program's name.
const std::string END_MAIN_THREAD = "t4_oom_program";

class OutOfMemoryEnd : public t4::test::ProgramRun {
 protected:
  int RunFailing(uint64_t from) {
    return Run(END_RUN, "env T4_THREAD_FAILS='" + END_MAIN_THREAD + ":" + std::to_string(from) + "'", T4_PROGRAM);
  }
};

TEST_F(OutOfMemoryEnd, TheProcessEndsWithTheRunsStatusWhenMemoryIsOutForGood) {
  // How many allocations the main thread makes in the run, from the end of start-up.
  ASSERT_EQ(RunFailing(UINT64_MAX), 0) << Stderr();
  unsigned long long counted = 0, here = 0, refused = 0;
  const std::string err = Stderr();
  const size_t said = err.rfind("oom program: ");
  ASSERT_NE(said, std::string::npos) << err;
  ASSERT_EQ(std::sscanf(err.c_str() + said, "oom program: %llu allocations counted, %llu here, %llu refused", &counted,
                        &here, &refused),
            3);
  ASSERT_GT(here, 10u) << "the window thread hardly allocated: the play did not run";
  // From just past the run's own last allocation, the saves and the lock's release done: only the
  // end is left, the MIDI library's teardown among what it once ran, which crashed on its own failed
  // allocation.
  const uint64_t from = here + 1;
  EXPECT_EQ(RunFailing(from), 0) << "(-1: ended by a signal)\n" << Stderr();
  EXPECT_NE(Stderr().find("oom program: "), std::string::npos) << "the run did not come to its end";
}

}  // namespace
