// The stage load thread's whole work, loading each of the demo's stages, with its allocations
// failing at every count in turn: once, and from that count on. The play's sweep reaches a sample
// of that thread's counts in one stage; here each of them fails, in this process, in a few seconds.
// A load that runs out ends in std::bad_alloc (the thread's guard tells it and closes the game) or
// loads the stage whole; nothing crashes, and the next load, with memory back, reads the same
// stage as a load that never ran out.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "data/stage.h"
#include "persist/replay.h"
#include "persist/save_data.h"
#include "support/failing_allocation.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The stage as a file holds it: what a load read.
std::string Saved(cStage& stage) {
  char* bytes = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&bytes, &size);
  stage.Save(f);
  std::fclose(f);
  std::string saved(bytes, size);
  std::free(bytes);
  return saved;
}

size_t OpenFiles() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// What the stage load thread runs: a fresh stage, then the file. 1 when it loaded.
int LoadOnce(cStage& stage, const std::string& path) {
  stage.SetDefault();
  return stage.LoadFromFile(path.c_str());
}

TEST(StageLoadSweep, ALoadRunningOutAtAnyAllocationThrowsOrLoadsAndTheNextLoadIsWhole) {
  const t4::test::ScopedCurrentDir demo(T4_DEMO_DIR);
  std::vector<std::string> stages;
  for (const auto& entry : fs::directory_iterator("data/stg4"))
    stages.push_back("data\\stg4\\" + entry.path().filename().string());
  ASSERT_FALSE(stages.empty());
  const size_t openBefore = OpenFiles();
  std::thread loader([&] {
    pthread_setname_np(pthread_self(), "t4 stage load");
    cStage stage;
    for (const std::string& path : stages) {
      SCOPED_TRACE(path);
      t4::test::FailAllocationsHere(UINT64_MAX);
      const int loaded = LoadOnce(stage, path);
      const uint64_t total = t4::test::AllocationsCountedHere();
      t4::test::StopFailingAllocations();
      ASSERT_EQ(loaded, 1);
      const std::string whole = Saved(stage);
      ASSERT_GT(total, 0u);
      for (const bool once : {true, false}) {
        for (uint64_t count = 1; count <= total; ++count) {
          t4::test::FailAllocationsHere(count - 1, once ? 1 : UINT64_MAX);
          bool ranOut = false;
          int result = 0;
          try {
            result = LoadOnce(stage, path);
          } catch (const std::bad_alloc&) {
            ranOut = true;
          }
          const uint64_t failed = t4::test::AllocationsFailed();
          t4::test::StopFailingAllocations();
          // A failure the load went past (a caller that takes memory run out as "none") must still
          // have read the stage, never a stage short of what the file holds.
          if (!ranOut) {
            EXPECT_EQ(result, 1) << (once ? "once" : "on") << " at " << count << ": the stage did not load";
            if (result == 1 && failed > 0) {
              EXPECT_EQ(Saved(stage), whole) << (once ? "once" : "on") << " at " << count << ": another stage";
            }
          }
          ASSERT_EQ(LoadOnce(stage, path), 1) << "after " << count << (once ? " once" : " on") << " ranOut " << ranOut
                                              << " result " << result << " failed " << failed;
          ASSERT_EQ(Saved(stage), whole) << "after " << count << ": the next load read another stage";
        }
      }
    }
  });
  loader.join();
  EXPECT_EQ(OpenFiles(), openBefore) << "a load that ran out left its file open";
}

// A replay's load (the title's replay dialog chose it) runs out the same way, once at each of its
// allocations: it throws or loads the replay, and leaves no file open behind it.
TEST(StageLoadSweep, AReplayLoadRunningOutAtAnyAllocationThrowsOrLoadsAndLeavesNoFileOpen) {
  cStage stage;
  {
    const t4::test::ScopedCurrentDir demo(T4_DEMO_DIR);
    ASSERT_EQ(LoadOnce(stage, "data\\stg4\\" + fs::directory_iterator("data/stg4")->path().filename().string()), 1);
  }
  cStage settings;
  settings.CopySettingsFrom(stage);
  settings.ClearDefinitionLists();
  cSaveData start;
  cReplay replay;
  for (const int16_t dir : {0, 2, 2, 1}) {
    const int16_t words[2] = {dir, 0};
    replay.Record(words);
  }
  t4::test::TempDir dir;
  const std::string path = (dir.Path() / "a.rpl4_902").string();
  ASSERT_EQ(replay.SaveReplayFile(path.c_str(), stage, settings, start), 1);
  const size_t openBefore = OpenFiles();
  for (uint64_t after = 0;; ++after) {
    cStage loadedStage;
    cStage loadedSettings;
    cSaveData loadedSave;
    cReplay loaded;
    bool ranOut = false;
    int result = 0;
    t4::test::FailAllocationsHere(after, 1);
    try {
      result = loaded.LoadReplayFile(path.c_str(), loadedStage, loadedSettings, loadedSave);
    } catch (const std::bad_alloc&) {
      ranOut = true;
    }
    const uint64_t failed = t4::test::AllocationsFailed();
    t4::test::StopFailingAllocations();
    EXPECT_TRUE(ranOut || result == 1) << "with allocation " << after + 1 << " failing the replay did not load";
    EXPECT_EQ(OpenFiles(), openBefore) << "with allocation " << after + 1 << " failing the replay's file was left open";
    if (failed == 0) break;
  }
}

}  // namespace
