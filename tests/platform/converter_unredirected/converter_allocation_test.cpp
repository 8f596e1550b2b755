// The converters when an allocation fails, in a program whose converter library is not redirected
// (library_in_program.cpp): only there can the library refuse a converter for want of memory, as
// its allocations come from the heap. Allocations fail by the plan of support/failing_allocation.h.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <string>
#include <vector>

#include "platform/audio/converter_memory.h"
#include "platform/audio/mixer.h"
#include "platform/audio/resampler.h"
#include "support/failing_allocation.h"
#include "support/owned_child.h"

namespace {

using namespace t4::platform;

std::string ThreadName() {
  char name[16] = {};
  prctl(PR_GET_NAME, name, 0, 0, 0);
  return name;
}

// A sound whose conversion the converter refused makes no buffer, and is not converted a second
// time when its buffer is asked for, though the memory is there by then: it was converted once.
// Every allocation of the conversion fails in turn, from the first on, until one is the library's.
TEST(ConverterAllocation, AConversionTheConverterRefusedIsNotTriedAgain) {
  enum Ended { OURS_FAILED = 10, CONVERTED, REFUSED_ONCE, TRIED_AGAIN };
  const std::string thread = ThreadName();
  Mixer mixer;
  const std::vector<uint8_t> pcm(2 * 2205, 0);  // a tenth of a second of 16-bit mono
  bool refused = false;
  for (uint64_t after = 0; after < 200 && !refused; ++after) {
    const int ended = t4::test::StatusInChild(
        [&] {
          const auto prepared = mixer.Prepare(MakePcmFormat(22050, 16, 1), pcm);
          if (!prepared) return 1;
          t4::test::FailAllocations(thread.c_str(), 1, after);
          Mixer::Convert(*prepared);
          t4::test::StopFailingAllocations();
          if (prepared->how == BufferConversion::NoMemory) return static_cast<int>(OURS_FAILED);
          if (!prepared->refused) return static_cast<int>(CONVERTED);
          return static_cast<int>(mixer.CreateBuffer(prepared) == 0 ? REFUSED_ONCE : TRIED_AGAIN);
        },
        60);
    ASSERT_TRUE(ended == OURS_FAILED || ended == REFUSED_ONCE)
        << "with the allocations failing after " << after << ": "
        << (ended == TRIED_AGAIN ? "converted again, and its buffer made"
            : ended == CONVERTED
                ? "converted"
                : "ended " + std::to_string(ended) + " (negative: by that signal; -1000: not in time)");
    refused = ended == REFUSED_ONCE;
  }
  EXPECT_TRUE(refused) << "no failed allocation made the converter refuse";
}

// A stream's converter whose memory could not be taken is never made: the library would take all of
// its memory from the heap.
TEST(ConverterAllocation, AStreamsConverterWithoutItsMemoryIsNotMade) {
  t4::test::FailAllocations(ThreadName().c_str(), STREAM_LIBRARY_BYTES, 0);
  Resampler resampler(2);
  t4::test::StopFailingAllocations();
  ASSERT_EQ(t4::test::AllocationsFailed(), 1u) << "the converter's memory was not asked for";
  EXPECT_FALSE(resampler.Prepare(0.5));
  EXPECT_EQ(resampler.Ratio(), 0.0);
  std::vector<float> in(2 * 1024, 0.25f);
  std::vector<float> out(2 * 1024);
  const Resampler::Result result = resampler.Process(in.data(), 1024, out.data(), 1024, 0.5, true);
  EXPECT_EQ(result.used, 0u);
  EXPECT_EQ(result.made, 0u);
}

}  // namespace
