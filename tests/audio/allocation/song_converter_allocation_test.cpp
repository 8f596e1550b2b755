// A song whose converters made ahead could not be given their memory: the helper thread that makes
// them gives up on them, and the song plays, its links making their converters where they start.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/converter_memory.h"
#include "platform/ogg/ogg_voice.h"
#include "support/failing_allocation.h"
#include "support/ogg_writer.h"

namespace {

namespace t4p = t4::platform;

// The state letter (R running, S asleep, ...) of each of the process's threads named `name`.
std::string StatesOf(const std::string& name) {
  std::string states;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string named;
    if (!std::getline(comm, named) || named != name) continue;
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // After the name in parentheses, which may itself hold spaces and parentheses.
    const size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size()) states += line[close + 2];
  }
  return states;
}

// Trying again and again, the helper would keep a core busy and take the voice's lock at every
// turn, against the mixing thread: it sleeps instead, waiting for what it can make.
TEST(SongConverterAllocation, TheHelperGivesUpConvertersWithoutTheirMemory) {
  const std::string song = t4::test::MakeOggSine(22050, 1, 22050, 441.0, 0.5);
  t4p::OggVoice voice;
  ASSERT_EQ(voice.LoadBytes(std::vector<uint8_t>(song.begin(), song.end())), t4p::OggLoad::Ok);
  char thread[16] = {};
  ASSERT_EQ(prctl(PR_GET_NAME, thread, 0, 0, 0), 0);
  // The play makes the converters kept ready on this thread: none gets its memory.
  t4::test::FailAllocations(thread, t4p::STREAM_LIBRARY_BYTES, 0);
  voice.Play();
  t4::test::StopFailingAllocations();
  ASSERT_GE(t4::test::AllocationsFailed(), 1u) << "no converter's memory was asked for";
  std::string states;
  for (int waits = 0; waits < 10000; ++waits) {
    states = StatesOf("t4 ogg ready");
    if (states == "S") break;
    usleep(1000);
  }
  EXPECT_EQ(states, "S") << "the helper thread is not there alone, asleep";
  // The song's link makes its converter where it starts: it is heard.
  std::vector<float> buffer(2 * 512);
  float loudest = 0.0f;
  for (int buffers = 0; buffers < 40; ++buffers) {
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    voice.Mix(buffer, 2, 44100);
    for (const float x : buffer) loudest = std::max(loudest, std::abs(x));
  }
  EXPECT_NEAR(loudest, 0.5f, 0.05f);
}

}  // namespace
