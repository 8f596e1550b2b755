// Memory run out at many points of a play, on the game thread or the window thread, with the heap
// then full for every thread until something is given back, or for the game thread alone and for
// good: one out-of-memory box, the close in order (no signal; status 0, or 1 where the game thread
// could not be started), the saves whole.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program_runner.h"
#include "platform/text_codec.h"

namespace {

namespace fs = std::filesystem;

// A stage played from the start (the kit's test play), long enough for its hero to walk, shoot and
// meet what the stage holds.
const std::string RUN = "--headless --frames 600 --test-play data/stg4/demo1-1.stg4_001";

std::string Utf8(const char* sjis) { return t4::platform::Cp932ToUtf8Lossy(sjis); }

// What the test program says at its end: allocations counted on the named thread(s), on its main
// thread, and refused.
struct Counts {
  uint64_t counted = 0, here = 0, refused = 0;
  bool said = false;
};

Counts CountsIn(const std::string& err) {
  Counts c;
  const size_t at = err.rfind("oom program: ");
  if (at == std::string::npos) return c;
  unsigned long long counted = 0, here = 0, refused = 0;
  c.said = std::sscanf(err.c_str() + at, "oom program: %llu allocations counted, %llu here, %llu refused", &counted,
                       &here, &refused) == 3;
  c.counted = counted;
  c.here = here;
  c.refused = refused;
  return c;
}

class OutOfMemory : public t4::test::ProgramRun {
 protected:
  // `how`: T4_HEAP_LIMIT or T4_THREAD_FAILS (oom_program.cpp).
  int RunLimited(const char* how, const std::string& thread, uint64_t after) {
    fs::remove(project.Path() / "user_data" / "Window.dat");
    return Run(RUN, std::string("env ") + how + "='" + thread + ":" + std::to_string(after) + "'", T4_PROGRAM);
  }

  // The boxes the run showed (each is echoed on stderr as "caption: text").
  std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    const std::string err = Stderr();
    const std::string caption = Utf8("エラー") + ": ";
    for (size_t at = err.find(caption); at != std::string::npos; at = err.find(caption, at + 1)) {
      if (at != 0 && err[at - 1] != '\n') continue;
      boxes.push_back(err.substr(at + caption.size(), err.find('\n', at) - at - caption.size()));
    }
    return boxes;
  }

  // The close saved the window's placement whole, as a close with memory to spare does (a start
  // that failed saves nothing), and left nothing half written beside it.
  void ExpectSavesWhole(bool closed, const std::string& closedWindowDat) {
    if (closed)
      EXPECT_EQ(Read("user_data/Window.dat"), closedWindowDat);
    else
      EXPECT_FALSE(fs::exists(project.Path() / "user_data" / "Window.dat"));
    for (const auto& entry : fs::recursive_directory_iterator(project.Path() / "user_data"))
      EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
};

TEST_F(OutOfMemory, EveryThreadOfTheGameEndsInTheBoxAndAnOrderlyClose) {
  struct Thread {
    const char* how;  // the heap full for every thread, or this thread's allocations failing for good
    const char* name;
    bool mainThread;  // counted apart from the threads that carry its name
  };
  // The window thread is the program's main thread, which carries the program's name. A thread
  // that can allocate nothing at all has its box shown, and the close posted, by the window thread.
  const Thread threads[] = {{"T4_HEAP_LIMIT", "t4 game", false},
                            {"T4_HEAP_LIMIT", "t4_oom_program", true},
                            {"T4_THREAD_FAILS", "t4 game", false}};
  for (const Thread& thread : threads) {
    SCOPED_TRACE(std::string(thread.how) + " " + thread.name);
    // A run with nothing refused: how many allocations the thread makes, and the close's save.
    ASSERT_EQ(RunLimited(thread.how, thread.name, UINT64_MAX), 0) << Stderr();
    const Counts all = CountsIn(Stderr());
    ASSERT_TRUE(all.said) << Stderr();
    const uint64_t total = thread.mainThread ? all.here : all.counted;
    ASSERT_GT(total, 50u) << "the thread hardly allocated: the play did not run";
    const std::string closedWindowDat = Read("user_data/Window.dat");
    ASSERT_EQ(closedWindowDat.size(), 32u);

    struct Point {
      uint64_t after;
      int status;  // EITHER: 1 or 0, by whether the window thread saw the game thread begin
    };
    constexpr int EITHER = -1;
    // Its first allocations (the game thread's own start, its queue among them: the game cannot
    // start, status 1; a few further in, the start's end races the window thread's look at it),
    // on the game thread the stage's entry (its pictures, a hundred in), and from a tenth to nine
    // tenths of the way through the play and its close.
    std::vector<Point> points = {{1, 1}};
    if (!thread.mainThread) {
      points.push_back({5, EITHER});
      points.push_back({20, 0});
      points.push_back({100, 0});
    }
    for (const uint64_t tenths : {1, 3, 5, 7, 9}) points.push_back({total * tenths / 10, 0});
    for (const Point& p : points) {
      SCOPED_TRACE(testing::Message() << "the heap full from allocation " << p.after << " of " << total);
      const int status = RunLimited(thread.how, thread.name, p.after);
      if (p.status == EITHER)
        EXPECT_TRUE(status == 0 || status == 1) << status << Stderr();
      else
        EXPECT_EQ(status, p.status) << Stderr();
      EXPECT_GT(CountsIn(Stderr()).refused, 0u) << "nothing was refused: the point was never reached";
      // One box, whatever else failed for want of memory meanwhile; the stage's own set-up says
      // it in words of its own.
      const std::vector<std::string> boxes = Boxes();
      EXPECT_EQ(boxes.size(), 1u) << Stderr();
      if (boxes.empty()) continue;
      if (boxes[0] == Utf8("メモリが不足しています！")) {
        // The line names the thread that ran out. The window thread's failure races the game
        // thread's, which runs out with it, so only the game thread's is told for certain.
        const std::string line = std::string("メモリが不足しています！ゲームを終了します。（スレッド ") +
                                 (thread.mainThread ? "" : thread.name);
        EXPECT_NE(Log().find(line), std::string::npos) << Utf8(Log().c_str());
      } else {
        EXPECT_EQ(boxes[0], Utf8("メモリ不足により、ステージの初期設定に失敗しました！"));
      }
      ExpectSavesWhole(status == 0, closedWindowDat);
    }
  }
}

}  // namespace
