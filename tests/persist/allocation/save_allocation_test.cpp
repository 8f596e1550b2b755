// A save that runs out of memory at any point completes, or keeps the old file whole, leaves no
// temporary file nor descriptor and writes the failed-write line that says why: every allocation of the saving
// thread fails from the n-th on, for every n until the save gets through.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "core/report_log.h"
#include "data/stage_file.h"
#include "persist/project_layout.h"
#include "persist/ranking.h"
#include "persist/replay.h"
#include "persist/save_data.h"
#include "persist/story_slots.h"
#include "persist/system_data.h"
#include "persist/user_records.h"
#include "support/failing_allocation.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* SAVER = "saver";
const std::string OLD = "the old file, as it was";

// Runs `save` on a thread of its own whose allocations fail from the `after`-th on; its result,
// or -1 when an exception left it. With `savedBefore` the thread has saved once before (what a
// thread sets up at its first save is set up), as the game's threads mostly have; without, the
// save is the thread's first. `old` then puts the old file back.
int SaveFailingFrom(uint64_t after, bool savedBefore, const std::function<int()>& save,
                    const std::function<void()>& old) {
  int result = -1;
  std::thread saver([&] {
    pthread_setname_np(pthread_self(), SAVER);
    if (savedBefore) save();
    old();
    t4::test::FailAllocations(SAVER, 1, after);
    try {
      result = save();
    } catch (...) {
      result = -1;
    }
    t4::test::StopFailingAllocations();
  });
  saver.join();
  return result;
}

class SaveAllocation : public ::testing::Test {
 protected:
  // The files and folders this process holds open, but the report log's folder, which each
  // InitReportLog opens anew.
  std::multiset<std::string> OpenFiles() const {
    std::multiset<std::string> open;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      const fs::path target = fs::read_symlink(entry.path(), ec);
      if (!ec && target != m_dir.Path() && !target.string().starts_with("/proc/")) open.insert(target.string());
    }
    return open;
  }

  void SetUp() override {
    for (const char* folder : {"user_data/story", "user_data/challenge", "user_data/rpl4"})
      fs::create_directories(m_dir.Path() / folder);
    g_StorySlots.assign(STORY_SLOT_COUNT, cSlotInfo());
  }
  void TearDown() override { g_StorySlots.assign(STORY_SLOT_COUNT, cSlotInfo()); }

  struct Kind {
    const char* what;
    std::string file;                       // as the game names it
    std::function<int()> save;              // the game's save of it
    std::function<int(const char*)> again;  // the same content saved to another name
    std::string stored = {};                // as it lies on the disk, where not as `file` spells it
  };

  void Check(const Kind& kind, bool savedBefore) {
    SCOPED_TRACE(std::string(kind.what) + (savedBefore ? ", the thread's second save" : ", the thread's first save"));
    std::string native = kind.stored.empty() ? kind.file : kind.stored;
    for (char& c : native)
      if (c == '\\') c = '/';
    const fs::path target = m_dir.Path() / native;
    const fs::path temp = m_dir.Path() / (native + ".tmp");
    const fs::path log = m_dir.Path() / "Report_Game.txt";
    const std::string line = kind.file + " の書き込みに失敗しました！（メモリが不足しています）\r\n";
    uint64_t failed = 0;
    for (uint64_t after = 0;; ++after) {
      ASSERT_LT(after, 100000u) << "the save never got through";
      const std::multiset<std::string> before = OpenFiles();
      const int result = SaveFailingFrom(after, savedBefore, kind.save, [&] {
        m_dir.WriteFile(native, OLD);
        InitReportLog(t4::platform::SystemPath(log.string()));
      });
      SCOPED_TRACE("allocations failing from the " + std::to_string(after) + "th");
      ASSERT_NE(result, -1) << "the save ended in an exception";
      EXPECT_FALSE(fs::exists(temp)) << "the temporary file was left";
      EXPECT_EQ(OpenFiles(), before) << "a descriptor was left open";
      if (result == 1) break;
      ++failed;
      EXPECT_EQ(t4::test::ReadFile(target), OLD);
      EXPECT_NE(t4::test::ReadFile(log).find(line), std::string::npos) << t4::test::ReadFile(log);
    }
    EXPECT_GT(failed, 0u);
    // The save that got through wrote the whole new file.
    ASSERT_EQ(kind.again("reference.dat"), 1);
    EXPECT_EQ(t4::test::ReadFile(target), t4::test::ReadFile(m_dir.Path() / "reference.dat"));
  }

  t4::test::TempDir m_dir;
  t4::test::ScopedCurrentDir m_cwd{m_dir.Path()};
};

TEST_F(SaveAllocation, EachKindOfSaveCompletesOrKeepsTheOldFileAndSaysWhy) {
  g_WindowData.Set(10, 20, 640, 480, 0);
  g_OptionData.m_strFixedRankingName = "abc";
  g_SaveData.m_nLives = 3;
  g_Ranking.Reset();
  g_Ranking.m_Lists.At(0).Insert("xyz", 1234);
  // A replay in a folder the player made, named as on Windows, in another case than the folder's:
  // names too long to be kept in place take allocations while folders are open.
  const std::string replay = "user_data\\rpl4\\REPLAYS KEPT BY THE PLAYER\\play.rpl4_902";
  fs::create_directories(m_dir.Path() / "user_data/rpl4/Replays kept by the player");
  const Kind kinds[] = {
      {"Window.dat", g_Paths[PATH_WINDOW], [] { return g_WindowData.SaveToFile(g_Paths[PATH_WINDOW]); },
       [](const char* path) { return g_WindowData.SaveToFile(path); }},
      {"Option.dat", g_Paths[PATH_OPTION], [] { return g_OptionData.SaveToFile(g_Paths[PATH_OPTION]); },
       [](const char* path) { return g_OptionData.SaveToFile(path); }},
      {"a story slot", "user_data\\story\\Story01.dat", [] { return g_SaveData.SaveSlot(0); },
       [](const char* path) { return g_SaveData.SaveToFile(path); }},
      {"the challenge record", g_Paths[PATH_CHALLENGE_RECORD], [] { return g_SaveData.SaveChallenge(); },
       [](const char* path) { return g_SaveData.SaveToFile(path); }},
      {"a ranking", "user_data\\challenge\\c01-1.rkg",
       [] { return g_Ranking.SaveFile(GAME_MODE_CHALLENGE, "data\\stg4\\c01-1.", 0, 0, 0); },
       [](const char* path) { return g_Ranking.SaveToFile(path); }},
      {"a replay", replay,
       [&] { return g_Replay.SaveReplayFile(replay.c_str(), g_Stage, g_StageSettings, g_SaveDataStart); },
       [](const char* path) { return g_Replay.SaveReplayFile(path, g_Stage, g_StageSettings, g_SaveDataStart); },
       "user_data\\rpl4\\Replays kept by the player\\play.rpl4_902"},
  };
  for (const Kind& kind : kinds) {
    for (const bool savedBefore : {false, true}) Check(kind, savedBefore);
  }
}

}  // namespace
