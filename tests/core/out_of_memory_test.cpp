// Memory run out on two threads at once: one box, and the close only once it has been answered.
#include "core/out_of_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "core/message_box.h"
#include "core_fixture.h"
#include "platform/language.h"
#include "platform/message_box.h"

namespace {

// A box that stays up until the test answers it.
class HeldBoxes final : public t4::platform::MessageBoxBackend {
 public:
  int Show(std::string_view text, std::string_view caption, UINT) override {
    std::unique_lock lock(m_mutex);
    ++m_nShown;
    m_text = text;
    m_caption = caption;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_bAnswered; });
    return IDOK;
  }
  void WaitUntilShown() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_nShown > 0; });
  }
  void Answer() {
    std::lock_guard lock(m_mutex);
    m_bAnswered = true;
    m_changed.notify_all();
  }
  int Shown() {
    std::lock_guard lock(m_mutex);
    return m_nShown;
  }
  std::string m_text, m_caption;

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_nShown = 0;
  bool m_bAnswered = false;
};

class OutOfMemory : public t4::test::CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ResetOutOfMemoryForTests();
  }
  HeldBoxes m_boxes;
  t4::platform::ScopedMessageBoxBackend m_installedBoxes{m_boxes};
};

TEST_F(OutOfMemory, TwoThreadsRunningOutShowOneBoxAndTheCloseFollowsIt) {
  // The first thread's box is up; the second thread runs out meanwhile, and again after it.
  std::thread first([] { OutOfMemoryClose(); });
  m_boxes.WaitUntilShown();
  std::atomic<bool> secondDone{false};
  std::thread second([&] {
    OutOfMemoryClose();
    secondDone = true;
  });
  // The second goes on at once: it neither shows a box of its own nor waits for the first.
  for (int waited = 0; !secondDone && waited < 5000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(secondDone) << "the second thread is held by a box of its own";
  // No close while the box is up: it would take the box away before it was read.
  EXPECT_EQ(CloseRequests(), 0);
  m_boxes.Answer();
  first.join();
  second.join();
  OutOfMemoryClose();

  EXPECT_EQ(m_boxes.Shown(), 1);
  EXPECT_EQ(m_boxes.m_text, "メモリが不足しています！");
  EXPECT_EQ(m_boxes.m_caption, "エラー");
  const std::vector<MSG> received = DrainMainWindow();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, static_cast<UINT>(WM_CLOSE));
  // A close that asks whether to quit could be refused, leaving a game without the thread that ran out.
  EXPECT_EQ(received[0].wParam, CLOSE_WITHOUT_QUESTION);
  const std::string log = Log();
  const std::string line = "メモリが不足しています！ゲームを終了します。（スレッド ";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "one line, as one box";
}

TEST_F(OutOfMemory, TheBoxIsInTheLanguageOfTheProgramsLines) {
  struct Case {
    bool english;
    const char* text;
    const char* caption;
  };
  const Case cases[] = {{false, "メモリが不足しています！", "エラー"},
                        {true, "Out of memory: the game closes.", "Error"}};
  m_boxes.Answer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english ? "English" : "Japanese");
    ResetOutOfMemoryForTests();
    t4::platform::SetLineLanguage(c.english ? +[] { return true; } : nullptr);
    const bool shown = TellOutOfMemory();
    t4::platform::SetLineLanguage(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_EQ(m_boxes.m_text, c.text);
    EXPECT_EQ(m_boxes.m_caption, c.caption);
  }
}

// Memory run out before the report log is open (in the start's first steps), or with the log gone:
// the line still reaches the player, on stderr, in UTF-8 as the program's other lines there.
TEST_F(OutOfMemory, ALineTheReportLogCannotTakeGoesToStderr) {
  struct Case {
    bool english;
    const char* line;
  };
  const Case cases[] = {
      {false, reinterpret_cast<const char*>(u8"メモリが不足しています！ゲームを終了します。（スレッド t4 test）\n")},
      {true, "Out of memory: the game closes (thread t4 test).\n"}};
  m_boxes.Answer();
  std::filesystem::remove(m_logPath);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english ? "English" : "Japanese");
    ResetOutOfMemoryForTests();
    t4::platform::SetLineLanguage(c.english ? +[] { return true; } : nullptr);
    testing::internal::CaptureStderr();
    TellOutOfMemory("t4 test");
    const std::string said = testing::internal::GetCapturedStderr();
    t4::platform::SetLineLanguage(nullptr);
    EXPECT_NE(said.find(c.line), std::string::npos) << said;
  }
}

}  // namespace
