// The window's close while the game thread waits for a worker it started (the rankings, a blocking
// presentation) or polls a stage load it started: the close ends the worker, or leaves the load to
// the game thread, and never releases a handle the game thread still uses.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "core/globals.h"
#include "core/report_log.h"
#include "core/sound_request.h"
#include "core/thread.h"
#include "data/stage.h"
#include "data/stage_file.h"
#include "persist/user_records.h"
#include "persist/system_data.h"
#include "persist/system_ini.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/thread.h"
#include "stage/game.h"
#include "stage/private_messages.h"
#include "stage/scene_play.h"
#include "support/patience.h"
#include "support/scoped_value.h"
#include "support/temp_dir.h"

namespace tp = t4::platform;
using t4::test::ScopedValue;

namespace {

// Ends the test program with `what`, the place set last (At) and `more()` when it is still alive
// after `seconds` (stretched): a close that hangs cannot be joined, and a hung test would otherwise
// wait for ctest's limit.
class Deadline {
 public:
  Deadline(int seconds, std::string what, std::function<std::string()> more)
      : m_Thread([this, seconds, what = std::move(what), more = std::move(more)] {
          for (int i = 0; i < seconds * 100 * t4::test::Patience(); ++i) {
            if (m_bDone) return;
            tp::SleepReal(10);
          }
          if (m_bDone) return;
          std::string where;
          {
            std::lock_guard lock(m_Mutex);
            where = m_strWhere;
          }
          std::fprintf(stderr, "%s: %s\n%s\n", what.c_str(), where.c_str(), more().c_str());
          std::fflush(stderr);
          std::_Exit(1);
        }) {}
  ~Deadline() {
    m_bDone = true;
    m_Thread.join();
  }
  void At(std::string where) {
    std::lock_guard lock(m_Mutex);
    m_strWhere = std::move(where);
  }

 private:
  std::atomic<bool> m_bDone{false};
  std::mutex m_Mutex;
  std::string m_strWhere;
  std::thread m_Thread;
};

// The game as these tests run its workers: inactive, so that the workers only wait for their end,
// drawing nothing; headless; rankings kept, in a replay, which keeps no ranking file.
struct QuietRankedGame {
  const int32_t wasActive = g_bAppActive.exchange(0);
  ScopedValue<int32_t> windowed{g_SystemIni.m_nWindowMode, 0};
  ScopedValue<int32_t> ranking{g_Game.m_bRanking, 1};
  ScopedValue<int32_t> mode{g_Game.m_nGameMode, GAME_MODE_REPLAY};
  ~QuietRankedGame() { g_bAppActive = wasActive; }
};

// A play scene whose stage clear enters the rankings.
void MakeRanked(cScenePlay& play) {
  play.m_bRanked = 1;
  play.m_RankPos.assign(STAGE_RANKING_KINDS, -1);
  play.m_RankValue.assign(STAGE_RANKING_KINDS, 0);
}

class WorkerClose : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitReportLog(tp::SystemPath((m_dir.Path() / "Report_Game.txt").string())), 1);
    NewWindow();
  }
  void TearDown() override {
    g_hWnd = nullptr;
    g_MainWindow.m_bCloseConfirmed = 0;
    tp::ResetMessageLayerForTests();
  }
  void NewWindow() {
    tp::ResetMessageLayerForTests();
    g_MainWindow.m_bCloseConfirmed = 0;
    g_hWnd = tp::CreateMessageWindow(&WindowProc, nullptr);
  }
  // The main window's procedure, with the game's sounds heard by no one: the test loads none.
  static LRESULT WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return msg == WM_PLAY_SOUND ? 0 : cMainWnd::StaticWindowProc(hWnd, msg, wParam, lParam);
  }
  // Serves the window's messages (the game thread's sounds) until `done`; false after 10 s.
  static bool ServeUntil(const std::function<bool()>& done) {
    return t4::test::WaitFor(10, 1, [&] {
      MSG msg;
      while (tp::PeekMessage(&msg, PM_REMOVE)) tp::DispatchMessage(&msg);
      return done();
    });
  }
  std::string Log() { return m_dir.ReadFile("Report_Game.txt"); }

  t4::test::TempDir m_dir;
};

// Round after round the game thread starts its worker and waits for it, and the window thread
// closes while it runs, a little later each round: the worker ends, the game thread's wait
// returns and the program can end. A handle released by both threads aborts, hangs or is
// reported by the sanitizers.
TEST_F(WorkerClose, ACloseWhileTheGameThreadWaitsForItsWorkerEndsTheWorkerOnce) {
  struct Case {
    const char* name;
    cThread& worker;
    std::function<void(cScenePlay&)> start;  // on the game thread; returns when the worker has ended
    std::function<void()> close;             // on the window thread
  };
  const Case cases[] = {
      {"the rankings, closed by the window's close", thRanking, [](cScenePlay& play) { play.EnterRanking(); },
       [] { tp::SendMessage(g_hWnd, WM_CLOSE, CLOSE_WITHOUT_QUESTION, 0); }},
      // When the sound does not stop, the close ends the workers at once, a presentation too.
      {"a presentation, closed as when the sound is held", thPause,
       [](cScenePlay& play) {
         play.m_Wait.Set(WAIT_GAME, 0, 1 << 30, 1);
         play.RunPauseThread(1);
       },
       [] { g_MainWindow.EndWorkersAndDestroy(g_hWnd); }},
  };
  constexpr int ROUNDS = 150;
  QuietRankedGame quiet;
  // A fixed name asks for none.
  ScopedValue<int32_t> rankingMode(g_OptionData.m_nRankingMode, 1);
  Deadline deadline(60, "the close never ended", [&] { return Log(); });
  for (const Case& c : cases) {
    for (int round = 0; round < ROUNDS; ++round) {
      deadline.At(std::string(c.name) + ", round " + std::to_string(round));
      NewWindow();
      cScenePlay play;
      MakeRanked(play);
      std::atomic<bool> ended{false};
      std::thread game([&] {
        c.start(play);
        ended = true;
      });
      // Running, with its message queue made (it drops the start message).
      ASSERT_TRUE(ServeUntil([&] {
        return c.worker.m_hThread && tp::PostThreadMessage(c.worker.m_dwThreadId, THREAD_START_MSG, 0, 0);
      })) << c.name
          << ", round " << round << ": the worker did not start";
      t4::test::SpinFor(round % 10 * 50);
      c.close();
      EXPECT_FALSE(tp::IsWindow(g_hWnd)) << c.name << ", round " << round;
      game.join();
      EXPECT_TRUE(ended.load());
      EXPECT_EQ(c.worker.m_hThread.load(), nullptr) << c.name << ", round " << round;
      if (HasFailure()) return;
    }
  }
  EXPECT_EQ(Log().find("did not end"), std::string::npos) << Log();
}

// A close served just before the game thread starts its worker finds nothing to end: the worker,
// started once the program is closing, must end at once all the same (and the name entry before
// the rankings must not wait for a dialog that is never shown), so that the game thread's wait
// returns and it reaches its own quit. Otherwise the game thread waits for ever and the program
// leaves without releasing what it holds.
TEST_F(WorkerClose, AWorkerStartedAfterTheCloseEndsAtOnce) {
  struct Case {
    const char* name;
    cThread& worker;
    int32_t rankingMode;
    std::function<void(cScenePlay&)> start;  // on the game thread, after the close
  };
  const Case cases[] = {
      {"the rankings", thRanking, 1, [](cScenePlay& play) { play.EnterRanking(); }},
      {"the rankings after a name entry", thRanking, 0, [](cScenePlay& play) { play.EnterRanking(); }},
      {"a presentation", thPause, 1,
       [](cScenePlay& play) {
         play.m_Wait.Set(WAIT_GAME, 0, 1 << 30, 1);
         play.RunPauseThread(1);
       }},
  };
  QuietRankedGame quiet;
  Deadline deadline(30, "the game thread's wait never returned", [&] { return Log(); });
  for (const Case& c : cases) {
    deadline.At(c.name);
    NewWindow();
    ScopedValue<int32_t> rankingMode(g_OptionData.m_nRankingMode, c.rankingMode);
    tp::SendMessage(g_hWnd, WM_CLOSE, CLOSE_WITHOUT_QUESTION, 0);
    ASSERT_FALSE(tp::IsWindow(g_hWnd)) << c.name << ": the close was not served";
    cScenePlay play;
    MakeRanked(play);
    std::thread starter([&] { c.start(play); });
    starter.join();
    EXPECT_EQ(c.worker.m_hThread.load(), nullptr) << c.name << ": the worker did not run or was not released";
  }
  EXPECT_EQ(Log().find("did not end"), std::string::npos) << Log();
}

}  // namespace

namespace {

// A stage load that waits for the test's word before it loads: slower than any wait of the close.
// The stage is the demo's stage with the signpost.
class SlowStageLoad : public WorkerClose {
 protected:
  static constexpr const char* STAGE = "slow.stg4_001";
  void SetUp() override {
    WorkerClose::SetUp();
    std::filesystem::copy_file(std::string(T4_DEMO_DIR) + "/data/stg4/demo3-1.stg4_001", m_dir.Path() / STAGE);
    s_bRelease = false;
    g_lpfnStageLoadProc = &HeldLoad;
  }
  void TearDown() override {
    // A load given up on must end before the stage it writes goes.
    s_bRelease = true;
    EXPECT_TRUE(tp::WaitForAbandonedThreads(10000 * t4::test::Patience())) << "the stage load never ended";
    g_lpfnStageLoadProc = &StageLoadThreadProc;
    WorkerClose::TearDown();
  }
  static unsigned HeldLoad(void* param) {
    for (int i = 0; i < 60000 * t4::test::Patience() && !s_bRelease; ++i) tp::SleepReal(1);
    return StageLoadThreadProc(param);
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : m_Boxes.Boxes()) texts.push_back(box.text);
    return texts;
  }

  static inline std::atomic<bool> s_bRelease{false};
  t4::test::ScopedCurrentDir m_cwd{m_dir.Path()};
  tp::ScriptedMessageBoxBackend m_Boxes;
  tp::ScopedMessageBoxBackend m_InstalledBoxes{m_Boxes};
};

// A test play's stage loads on the window thread, which serves its messages meanwhile: a close
// served there has given up on the load, and what it loads is neither used nor reported.
TEST_F(SlowStageLoad, ACloseServedDuringTheWindowThreadsLoadLeavesTheLoadUnused) {
  ASSERT_TRUE(tp::PostMessage(g_hWnd, WM_CLOSE, CLOSE_WITHOUT_QUESTION, 0));
  const int before = tp::AbandonedThreadCount();
  EXPECT_EQ(LoadStageInGame(STAGE, 0, nullptr, nullptr), 0);
  EXPECT_FALSE(tp::IsWindow(g_hWnd)) << "the close was not served during the load";
  EXPECT_EQ(tp::AbandonedThreadCount(), before + 1) << "the close did not give up on the load";
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
  EXPECT_EQ(Log().find("読み込みに失敗"), std::string::npos) << Log();
}

// The game thread polls the handle of a stage load it started (the next stage, the world map's):
// the window's close leaves the load to it, without waiting for it or releasing it, and the game
// thread ends the load at its own quit.
TEST_F(SlowStageLoad, ACloseLeavesALoadOfTheGameThreadToTheGameThread) {
  std::atomic<DWORD> gameId{0};
  std::atomic<int> loaded{-1};
  std::thread game([&] {
    gameId = tp::GetCurrentThreadId();
    loaded = LoadStageInGame(STAGE, 0, nullptr, nullptr);
  });
  ASSERT_TRUE(ServeUntil([] { return thStageLoad.m_hThread.load() != nullptr; })) << "the load did not start";
  const HANDLE load = thStageLoad.m_hThread;
  tp::SendMessage(g_hWnd, WM_CLOSE, CLOSE_WITHOUT_QUESTION, 0);
  EXPECT_FALSE(tp::IsWindow(g_hWnd));
  EXPECT_EQ(thStageLoad.m_hThread.load(), load) << "the close released a load the game thread polls";
  EXPECT_EQ(Log().find("did not end"), std::string::npos) << "the close waited for the game thread's load";
  // The quit that the close's end of the game thread posts to it.
  EXPECT_TRUE(ServeUntil([&] { return tp::PostThreadMessage(gameId, WM_QUIT, 0, 0); }));
  game.join();
  EXPECT_EQ(loaded.load(), 0);
  EXPECT_EQ(thStageLoad.m_hThread.load(), nullptr) << "the game thread left its load behind";
  EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
