// The main window's procedure: an error escaping a handler closes the program in order, a close
// during a blocking presentation closes the play scene too, a close whose question runs out of
// memory still saves and ends, so does memory run out while the window's events are read, a replay
// that cannot be loaded or saved is shown in a box while the game goes on, and a replay's save
// that runs out of memory ends in the close.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "stage/private_messages.h"
#include "core/globals.h"
#include "core/out_of_memory.h"
#include "core/report_log.h"
#include "core/thread.h"
#include "persist/project_layout.h"
#include "persist/replay.h"
#include "persist/system_data.h"
#include "persist/system_ini.h"
#include "persist/user_records.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/window/window_host.h"
#include "stage/game.h"
#include "stage/scene_play.h"
#include "support/patience.h"
#include "support/scoped_value.h"
#include "support/temp_dir.h"

namespace tp = t4::platform;

namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tp::ResetMessageLayerForTests();
    ASSERT_EQ(InitReportLog(t4::platform::SystemPath((m_dir.Path() / "Report_Game.txt").string())), 1);
    MakeWindow();
    m_sceneBgm = g_SystemData.m_SceneBgm;
  }
  void TearDown() override {
    g_SystemData.m_SceneBgm = m_sceneBgm;
    g_hWnd = nullptr;
    tp::ResetMessageLayerForTests();
  }
  void MakeWindow() {
    m_hWnd = tp::CreateMessageWindow(&cMainWnd::StaticWindowProc, nullptr);
    g_hWnd = m_hWnd;
  }
  // A fresh window after one that a case closed, whose close is not yet decided.
  void MakeWindowAgain() {
    g_MainWindow.m_bCloseConfirmed = 0;
    tp::ResetMessageLayerForTests();
    MakeWindow();
  }
  t4::test::TempDir m_dir;
  HWND m_hWnd = nullptr;
  cSafeVector<int32_t> m_sceneBgm;
};

TEST_F(MainWindowTest, AnEmptyCheckedVectorInARequestClosesInsteadOfCrashing) {
  // A damaged System.dat without scene music: the music request meets an empty vector.
  g_SystemData.m_SceneBgm.clear();
  EXPECT_EQ(tp::SendMessage(m_hWnd, WM_USER_MUSIC, 0, 0), 0);
  EXPECT_EQ(m_dir.ReadFile("Report_Game.txt"),
            "err V[0] ( 0 , 4 )\r\nwindow procedure ended by an error: invalid vector<T> subscript\r\n");
  int closes = 0;
  MSG msg;
  while (tp::PeekMessage(&msg, PM_REMOVE)) closes += msg.message == WM_CLOSE && msg.hwnd == m_hWnd;
  EXPECT_EQ(closes, 2);  // the bad index's own request and the procedure's
  EXPECT_TRUE(tp::IsWindow(m_hWnd));
}

TEST_F(MainWindowTest, YesToTheQuestionDuringAPresentationEndsItAndClosesThePlayScene) {
  // Each blocking presentation the pause thread runs: a game wait, a message waiting for a key and
  // the extra-life notice.
  const struct {
    int mode, button, frames;
  } waits[] = {{WAIT_GAME, 0, 1 << 30}, {WAIT_MESSAGE, 1, 0}, {WAIT_EXTRA_LIFE, 0, 1 << 30}};
  const int32_t wasActive = g_bAppActive.load();
  for (const auto& w : waits) {
    tp::ScriptedMessageBoxBackend boxes;
    tp::ScopedMessageBoxBackend installedBoxes(boxes);
    boxes.QueueAnswer(IDYES);
    t4::test::ScopedValue<int32_t> windowed(g_SystemIni.m_nWindowMode, 1);
    t4::test::ScopedValue<int32_t> scene(g_Game.m_nScene, SCENE_PLAY);
    g_MainWindow.m_bCloseConfirmed = 0;
    // An inactive application: the pause thread only waits for its end, drawing nothing.
    g_bAppActive = 0;
    cScenePlay play;
    t4::test::ScopedValue<cScenePlay*> current(g_lpScenePlay, &play);
    std::atomic<int> started{0}, closingAfter{-1};
    std::thread game([&] {
      play.m_Wait.Set(w.mode, w.button, w.frames, 1);
      started = 1;
      play.RunPauseThread(1);
      closingAfter = play.m_bClosing.load();
    });
    // Running, with its message queue made (it drops the start message).
    bool running = false;
    for (int i = 0; i < 5000 && !running; ++i) {
      running = started && thPause.m_hThread && tp::PostThreadMessage(thPause.m_dwThreadId, THREAD_START_MSG, 0, 0);
      if (!running) tp::SleepReal(1);
    }
    ASSERT_TRUE(running) << "mode " << w.mode;
    EXPECT_EQ(tp::SendMessage(m_hWnd, WM_CLOSE, 0, 0), 0);
    game.join();
    EXPECT_EQ(closingAfter.load(), 1) << "mode " << w.mode << ": the presentation ended but the play goes on";
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(tp::IsWindow(m_hWnd)) << "the first close only ends the presentation";
    // The play scene's own close, sent back once the game thread is free, is not asked again.
    EXPECT_EQ(tp::SendMessage(m_hWnd, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << "mode " << w.mode;
    EXPECT_FALSE(tp::IsWindow(m_hWnd)) << "mode " << w.mode;
    MakeWindowAgain();
  }
  g_bAppActive = wasActive;
}

// Boxes as the scripted backend keeps them, except every question, which runs out of memory.
class QuestionRunsOut final : public tp::MessageBoxBackend {
 public:
  int Show(std::string_view text, std::string_view caption, UINT type) override {
    if ((type & 0x0F) == MB_YESNO) {
      ++m_nQuestions;
      throw std::bad_alloc();
    }
    return m_Shown.Show(text, caption, type);
  }
  std::atomic<int> m_nQuestions{0};
  tp::ScriptedMessageBoxBackend m_Shown;
};

// A close whose quit question runs out of memory tells it once and is done again without the
// question, so that it still saves the window's placement and ends; with a blocking presentation
// running, the workers suspended for the question must be running again for it to end.
TEST_F(MainWindowTest, ACloseWhoseQuestionRunsOutOfMemoryStillSavesAndEnds) {
  const std::string outOfMemoryLine = "メモリが不足しています！ゲームを終了します。";
  const std::filesystem::path saved = m_dir.Path() / "user_data" / "Window.dat";
  std::filesystem::create_directories(saved.parent_path());
  t4::test::ScopedCurrentDir cwd(m_dir.Path());
  tp::HeadlessWindowHost window;
  ScopedMainWindowHost installedWindow(window);
  window.MoveTo(120, 60);
  t4::test::ScopedRestore<cWindowData> windowData(g_WindowData);
  t4::test::ScopedValue<int32_t> windowed(g_SystemIni.m_nWindowMode, 1);
  t4::test::ScopedValue<int32_t> scene(g_Game.m_nScene, SCENE_PLAY);
  t4::test::ScopedValue<int32_t> gameStarted(g_bGameThreadStarted, 1);
  // An inactive application: the pause thread only waits for its end, drawing nothing. Put back
  // after a failed assertion too, with the box that is shown once per run.
  struct Restore {
    const int32_t wasActive = g_bAppActive.exchange(0);
    ~Restore() {
      g_bAppActive = wasActive;
      ResetOutOfMemoryForTests();
    }
  } restore;
  for (const bool presentation : {false, true}) {
    SCOPED_TRACE(presentation ? "during a presentation" : "without a worker");
    std::filesystem::remove(saved);
    ResetOutOfMemoryForTests();
    QuestionRunsOut boxes;
    tp::ScopedMessageBoxBackend installedBoxes(boxes);
    cScenePlay play;
    t4::test::ScopedValue<cScenePlay*> current(g_lpScenePlay, &play);
    std::atomic<bool> ended{false};
    std::thread game;
    if (presentation) {
      game = std::thread([&] {
        play.m_Wait.Set(WAIT_GAME, 0, 1 << 30, 1);
        play.RunPauseThread(1);
        ended = true;
      });
      // Running, with its message queue made (it drops the start message).
      ASSERT_TRUE(t4::test::WaitFor(10, 1, [] {
        return thPause.m_hThread && tp::PostThreadMessage(thPause.m_dwThreadId, THREAD_START_MSG, 0, 0);
      })) << "the presentation did not start";
    }
    const size_t linesBefore = m_dir.ReadFile("Report_Game.txt").size();

    EXPECT_EQ(tp::SendMessage(m_hWnd, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(boxes.m_nQuestions.load(), 1);
    cWindowData placement;
    if (LoadUserRecord(placement, g_Paths[PATH_WINDOW])) {
      EXPECT_EQ(placement.m_nX, 120);
      EXPECT_EQ(placement.m_nY, 60);
    } else {
      ADD_FAILURE() << "the close saved no Window.dat";
    }
    const std::vector<tp::ScriptedMessageBoxBackend::Box> shown = boxes.m_Shown.Boxes();
    EXPECT_EQ(shown.size(), 1u);
    if (!shown.empty()) {
      EXPECT_EQ(shown[0].caption, "エラー");
      EXPECT_EQ(shown[0].text, "メモリが不足しています！");
    }
    const std::string lines = m_dir.ReadFile("Report_Game.txt").substr(linesBefore);
    const size_t line = lines.find(outOfMemoryLine);
    EXPECT_NE(line, std::string::npos) << lines;
    EXPECT_EQ(lines.find(outOfMemoryLine, line + 1), std::string::npos) << lines;

    if (presentation) {
      // The close ends the presentation and marks the play closing; the play scene sends the
      // close back once the game thread is free, which ends the program without a question.
      if (t4::test::WaitFor(10, 1, [&] { return ended.load(); })) {
        game.join();
        EXPECT_EQ(play.m_bClosing.load(), 1);
        EXPECT_TRUE(tp::IsWindow(m_hWnd)) << "the first close only ends the presentation";
        tp::SendMessage(m_hWnd, WM_CLOSE, 0, 0);
        EXPECT_EQ(boxes.m_nQuestions.load(), 1);
      } else {
        ADD_FAILURE() << "the presentation never ended: the close left its thread suspended";
        // Ends the workers, suspended or not, so that the game thread can be joined.
        g_MainWindow.EndWorkersAndDestroy(m_hWnd);
        game.join();
      }
    }
    EXPECT_FALSE(tp::IsWindow(m_hWnd));
    EXPECT_EQ(thPause.m_hThread.load(), nullptr);

    MakeWindowAgain();
  }
}

// A window whose events cannot be read into messages: the message of the first runs out of memory.
class EventsRunOut final : public tp::WindowHost {
 public:
  void SetTitle(std::string_view title) override { m_window.SetTitle(title); }
  tp::WindowPlacement Placement() const override { return m_window.Placement(); }
  void MoveTo(int x, int y) override { m_window.MoveTo(x, y); }
  void SetClientSize(int width, int height) override { m_window.SetClientSize(width, height); }
  void SetResizable(bool resizable) override { m_window.SetResizable(resizable); }
  RECT WorkArea() const override { return m_window.WorkArea(); }
  void Show(HWND hWnd, bool maximised) override { m_window.Show(hWnd, maximised); }
  void Pump(HWND) override {
    ++m_nPumps;
    throw std::bad_alloc();
  }
  void Repaint() override {}
  int m_nPumps = 0;

 private:
  tp::HeadlessWindowHost m_window;
};

// Memory run out while the window's events are read, with the game still playing, is told once
// and closes the game in order from the window's own loop: the box, the close's save, the window
// gone. Let out of that loop, it would take the window and the fonts down under the game thread.
TEST_F(MainWindowTest, MemoryRunOutReadingTheWindowsEventsEndsInTheBoxAndTheClose) {
  const std::filesystem::path saved = m_dir.Path() / "user_data" / "Window.dat";
  std::filesystem::create_directories(saved.parent_path());
  t4::test::ScopedCurrentDir cwd(m_dir.Path());
  EventsRunOut window;
  ScopedMainWindowHost installedWindow(window);
  window.MoveTo(80, 40);
  t4::test::ScopedRestore<cWindowData> windowData(g_WindowData);
  t4::test::ScopedValue<int32_t> windowed(g_SystemIni.m_nWindowMode, 1);
  t4::test::ScopedValue<int32_t> scene(g_Game.m_nScene, SCENE_PLAY);
  t4::test::ScopedValue<int32_t> gameStarted(g_bGameThreadStarted, 1);
  struct Restore {
    const int32_t wasActive = g_bAppActive.exchange(0);
    ~Restore() {
      g_bAppActive = wasActive;
      ResetOutOfMemoryForTests();
    }
  } restore;
  ResetOutOfMemoryForTests();
  tp::ScriptedMessageBoxBackend boxes;
  tp::ScopedMessageBoxBackend installedBoxes(boxes);
  cScenePlay play;
  t4::test::ScopedValue<cScenePlay*> current(g_lpScenePlay, &play);

  // Twice, as the loop would call it again before the close is served: told once.
  for (int i = 0; i < 2; ++i) {
    try {
      PumpWindowEvents(window, m_hWnd);
    } catch (const std::bad_alloc&) {
      ADD_FAILURE() << "memory run out left the window's loop";
    }
  }
  EXPECT_EQ(window.m_nPumps, 2);
  // The window's loop goes on: it serves the close that the box left behind.
  MSG msg;
  for (int served = 0; served < 100 && tp::IsWindow(m_hWnd) && tp::PeekMessage(&msg, PM_REMOVE); ++served)
    tp::DispatchMessage(&msg);
  EXPECT_FALSE(tp::IsWindow(m_hWnd)) << "the game was not closed";
  const std::vector<tp::ScriptedMessageBoxBackend::Box> shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "メモリが不足しています！");
  cWindowData placement;
  if (LoadUserRecord(placement, g_Paths[PATH_WINDOW])) {
    EXPECT_EQ(placement.m_nX, 80);
    EXPECT_EQ(placement.m_nY, 40);
  } else {
    ADD_FAILURE() << "the close saved no Window.dat";
  }
  EXPECT_NE(m_dir.ReadFile("Report_Game.txt").find("メモリが不足しています！ゲームを終了します。"), std::string::npos);
  MakeWindowAgain();
}

// The file the replay dialogs answer with.
std::string g_answeredPath;
bool AnswerWithPath(int, const std::string&, std::string& path) {
  path = g_answeredPath;
  return true;
}

TEST_F(MainWindowTest, AReplayThatCannotBeLoadedOrSavedIsShownInABoxAndTheGameGoesOn) {
  // A replay picked from the list that is damaged, and one saved into a folder that is not there
  // (the box says so, in the box's language).
  m_dir.WriteFile("damaged.rpl4_902", std::string("\x86\x03\0\0garbage", 11));
  const std::string damaged = (m_dir.Path() / "damaged.rpl4_902").string();
  const std::string unsaved = (m_dir.Path() / "no-such-folder" / "play.rpl4_902").string();
  const struct {
    UINT msg;
    const std::string& path;
    bool english;
    const char* caption;
    std::string text;
  } cases[] = {
      {WM_USER_LOAD_REPLAY, damaged, false, "エラー", "リプレイファイル " + damaged + " の読み込みに失敗しました！"},
      {WM_USER_LOAD_REPLAY, damaged, true, "Error", "The replay file " + damaged + " could not be loaded."},
      {WM_USER_SAVE_REPLAY, unsaved, false, "エラー",
       "リプレイファイル " + unsaved + " の保存に失敗しました！（フォルダがありません）"},
      {WM_USER_SAVE_REPLAY, unsaved, true, "Error",
       "The replay file " + unsaved + " could not be saved (No such file or directory)."},
  };
  SetRequestDialogs(&AnswerWithPath, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    tp::ScriptedMessageBoxBackend boxes;
    tp::ScopedMessageBoxBackend installedBoxes(boxes);
    t4::test::ScopedValue<int32_t> english(g_SystemIni.m_nEnglish, c.english ? 1 : 0);
    g_answeredPath = c.path;
    g_bFileRequestDone = 0;
    g_bFileRequestOk = 1;
    EXPECT_EQ(tp::SendMessage(m_hWnd, c.msg, 0, 0), 0);
    EXPECT_EQ(g_bFileRequestDone.load(), 1);
    EXPECT_EQ(g_bFileRequestOk.load(), 0);
    const std::vector<tp::ScriptedMessageBoxBackend::Box> shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u) << "the failure was not shown";
    EXPECT_EQ(shown[0].caption, c.caption);
    EXPECT_EQ(shown[0].text, c.text);
    // The program is not closed for it.
    MSG msg;
    while (tp::PeekMessage(&msg, PM_REMOVE)) EXPECT_NE(msg.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_TRUE(tp::IsWindow(m_hWnd));
  }
  SetRequestDialogs(nullptr, nullptr);
  EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "no-such-folder"));
}

// Boxes as the scripted backend keeps them, except a replay's failure, which runs out of memory.
class ReplayBoxRunsOut final : public tp::MessageBoxBackend {
 public:
  int Show(std::string_view text, std::string_view caption, UINT type) override {
    if (text.find("リプレイファイル") != std::string_view::npos) throw std::bad_alloc();
    return m_Shown.Show(text, caption, type);
  }
  tp::ScriptedMessageBoxBackend m_Shown;
};

bool DialogRunsOut(int, const std::string&, std::string&) { throw std::bad_alloc(); }

// A replay's save asked for during a presentation (the F1 key in the pause menu) that runs out of
// memory, in its dialog or in the box of its failure: the request ends, unconfirmed, and the close
// for want of memory that follows ends the presentation and the program.
TEST_F(MainWindowTest, AReplaySaveThatRunsOutOfMemoryDuringAPresentationEndsInTheBoxAndTheClose) {
  const struct {
    const char* what;
    FileDialogFn dialog;
  } cases[] = {{"its dialog", &DialogRunsOut}, {"the box of its failure", &AnswerWithPath}};
  g_answeredPath = (m_dir.Path() / "no-such-folder" / "play.rpl4_902").string();
  t4::test::ScopedValue<int32_t> windowed(g_SystemIni.m_nWindowMode, 1);
  t4::test::ScopedValue<int32_t> scene(g_Game.m_nScene, SCENE_PLAY);
  // An inactive application: the pause thread only waits for its end, drawing nothing. Put back
  // after a failed assertion too, with the box that is shown once per run and the dialogs.
  struct Restore {
    const int32_t wasActive = g_bAppActive.exchange(0);
    ~Restore() {
      g_bAppActive = wasActive;
      ResetOutOfMemoryForTests();
      SetRequestDialogs(nullptr, nullptr);
    }
  } restore;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetOutOfMemoryForTests();
    ReplayBoxRunsOut boxes;
    tp::ScopedMessageBoxBackend installedBoxes(boxes);
    SetRequestDialogs(c.dialog, nullptr);
    cScenePlay play;
    t4::test::ScopedValue<cScenePlay*> current(g_lpScenePlay, &play);
    std::atomic<bool> ended{false};
    std::thread game([&] {
      play.m_Wait.Set(WAIT_GAME, 0, 1 << 30, 1);
      play.RunPauseThread(1);
      ended = true;
    });
    // Running, with its message queue made (it drops the start message).
    if (!t4::test::WaitFor(10, 1, [] {
          return thPause.m_hThread && tp::PostThreadMessage(thPause.m_dwThreadId, THREAD_START_MSG, 0, 0);
        })) {
      ADD_FAILURE() << "the presentation did not start";
      g_MainWindow.EndWorkersAndDestroy(m_hWnd);
      game.join();
      return;
    }

    g_bFileRequestDone = 0;
    g_bFileRequestOk = 1;
    EXPECT_EQ(tp::SendMessage(m_hWnd, WM_USER_SAVE_REPLAY, 0, 0), 0);
    EXPECT_EQ(g_bFileRequestDone.load(), 1) << "the thread that asked would wait for ever";
    EXPECT_EQ(g_bFileRequestOk.load(), 0);
    const std::vector<tp::ScriptedMessageBoxBackend::Box> shown = boxes.m_Shown.Boxes();
    EXPECT_EQ(shown.size(), 1u);
    if (!shown.empty()) {
      EXPECT_EQ(shown[0].text, "メモリが不足しています！");
    }
    // The close for want of memory, posted, served as the window thread's loop serves it.
    int closes = 0;
    MSG msg;
    while (tp::PeekMessage(&msg, PM_REMOVE)) {
      closes += msg.message == WM_CLOSE && msg.hwnd == m_hWnd;
      tp::DispatchMessage(&msg);
    }
    EXPECT_EQ(closes, 1);

    if (t4::test::WaitFor(10, 1, [&] { return ended.load(); })) {
      game.join();
      EXPECT_EQ(play.m_bClosing.load(), 1);
      // The play scene sends the close back once the game thread is free.
      tp::SendMessage(m_hWnd, WM_CLOSE, 0, 0);
    } else {
      ADD_FAILURE() << "the presentation never ended: the dialog left its thread suspended";
      g_MainWindow.EndWorkersAndDestroy(m_hWnd);
      game.join();
    }
    EXPECT_FALSE(tp::IsWindow(m_hWnd));
    EXPECT_EQ(thPause.m_hThread.load(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "no-such-folder"));

    MakeWindowAgain();
  }
}

}  // namespace
