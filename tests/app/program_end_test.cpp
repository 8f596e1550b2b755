// A library that ends the process with exit() from a thread of its own ends it: nothing of ours
// that runs at the end waits for a lock that thread holds, or for a thread.
#include <gtest/gtest.h>

#include <string>

#include "app/program_runner.h"

namespace {

class ProgramEnd : public t4::test::ProgramRun {};

// The title's MIDI song plays on a synthesiser that calls exit(3) inside its render on the sound
// device's thread, the song's stream locked around it: the process ends with that status, where the
// music's static objects once waited for that lock for ever, the window up and no box.
TEST_F(ProgramEnd, AnExitFromTheSoundDevicesThreadInsideTheMusicEndsTheProcess) {
  // Ended in the middle of its play, the run holds what it plays with: no leak check for it.
  const int status = Run("--headless --frames 100000", "env SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0",
                         T4_ENDING_SYNTH_PROGRAM);
  const std::string err = Stderr();
  ASSERT_NE(err.find("ending synth: exit from the sound device's thread"), std::string::npos)
      << "the song never played on the ending synthesiser\n"
      << err;
  EXPECT_EQ(status, 3) << "(-1: it did not end, or a signal ended it)\n" << err;
}

}  // namespace
