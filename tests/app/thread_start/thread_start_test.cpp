// A thread of ours that the system cannot make for want of memory (its stack cannot be mapped):
// the out-of-memory line names it, one box, and a failed start or an orderly close, never a silent
// status 1. The signal watcher with no memory at all still serves a close, saves and all.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "app/program_runner.h"
#include "data/database.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "platform/thread.h"
#include "support/failing_allocation.h"
#include "support/patience.h"

namespace t4::test {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const char* sjis) { return t4::platform::Cp932ToUtf8Lossy(sjis); }

class ThreadStart : public ProgramRun {
 protected:
  // The boxes the run showed with the caption `caption` (each is echoed on stderr as "caption: text").
  std::vector<std::string> Boxes(const std::string& boxCaption) {
    std::vector<std::string> boxes;
    const std::string err = Stderr();
    const std::string caption = boxCaption + ": ";
    for (size_t at = err.find(caption); at != std::string::npos; at = err.find(caption, at + 1)) {
      if (at != 0 && err[at - 1] != '\n') continue;
      boxes.push_back(err.substr(at + caption.size(), err.find('\n', at) - at - caption.size()));
    }
    return boxes;
  }
  // Sets System.ini's English switch (the demo's file otherwise as it came).
  void SetEnglish(bool english) {
    if (m_ini.empty()) m_ini = Read("System.ini");
    std::ofstream(project.Path() / "System.ini", std::ios::trunc) << (english ? "English=1\r\n" : "") << m_ini;
  }
  std::string m_ini;
};

TEST_F(ThreadStart, AThreadTheSystemCannotMakeEndsInTheOutOfMemoryLineThatNamesItAndTheBox) {
  struct Case {
    const char* thread;  // as T4_THREAD_START_FAILS names it (":EAGAIN": refused with EAGAIN)
    const char* named;   // the name the line gives
    int status;          // 1: the start fails; 0: the game closes in order
    bool english;        // English=1 in System.ini
  };
  // The start's own threads, the game thread, the thread that loads the stage, and the MIDI
  // stream's thread (the stage's song); the start's threads, refused before the settings are
  // read, in both languages.
  const Case cases[] = {
      {"t4 signals", "t4 signals", 1, false},         {"t4 synth load", "t4 synth load", 1, false},
      {"t4 font load", "t4 font load", 1, false},     {"t4 game", "t4 game", 1, false},
      {"t4 game:EAGAIN", "t4 game", 1, false},        {"t4 stage load", "t4 stage load", 1, false},
      {"t4 midi stream", "t4 midi stream", 0, false}, {"t4 signals", "t4 signals", 1, true},
      {"t4 font load", "t4 font load", 1, true},      {"t4 game", "t4 game", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.thread) + (c.english ? ", English" : ", Japanese"));
    SetEnglish(c.english);
    fs::remove(project.Path() / "user_data" / "Window.dat");
    fs::remove(project.Path() / "Report_Game.txt");
    const int status = Run("--headless --frames 300 --test-play data/stg4/demo1-1.stg4_001",
                           std::string("env T4_THREAD_START_FAILS='") + c.thread + "'", T4_PROGRAM);
    EXPECT_EQ(status, c.status) << Stderr();
    EXPECT_NE(Stderr().find("thread start program: 1 starts refused"), std::string::npos)
        << "the thread was never started: " << Stderr();
    // One box, the out-of-memory one, in the game's language: a stage whose load thread never ran
    // is no bad file.
    const std::string text = c.english ? "Out of memory: the game closes." : Utf8("メモリが不足しています！");
    EXPECT_EQ(Boxes(c.english ? "Error" : Utf8("エラー")), std::vector<std::string>{text}) << Stderr();
    const std::string line =
        c.english ? std::string("Out of memory: the game closes (thread ") + c.named + ")."
                  : std::string("メモリが不足しています！ゲームを終了します。（スレッド ") + c.named + "）";
    EXPECT_NE(Log().find(line), std::string::npos) << Utf8(Log().c_str());
    // A failed start saves nothing; a close saves what it saves, whole.
    EXPECT_EQ(fs::exists(project.Path() / "user_data" / "Window.dat"), c.status == 0);
    for (const auto& entry : fs::recursive_directory_iterator(project.Path() / "user_data"))
      EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

// A box of the start shown before the game's window (a second copy's question, the refusal of a
// start without its report log) whose memory runs out as it is shown (its picture, say): the start
// fails with the out-of-memory line and box, shown as the start's boxes are, and a running copy is
// neither asked to close nor replaced.
TEST_F(ThreadStart, AStartBoxThatRunsOutOfMemoryEndsInTheOutOfMemoryBox) {
  const struct {
    const char* box;
    const char* words;  // the box's, as T4_BOX_RUNS_OUT names them
    bool english;
  } cases[] = {
      {"a second copy's question", "Would you like to restart the game?", false},
      {"no report log", "The report log Report_Game.txt cannot be made", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    SetEnglish(c.english);
    const bool secondCopy = !c.english;
    fs::remove_all(project.Path() / "Report_Game.txt");
    if (!secondCopy) fs::create_directory(project.Path() / "Report_Game.txt");
    pid_t running = 0;
    struct Reaped {
      pid_t& pid;
      ~Reaped() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    } reaped{running};
    if (secondCopy) {
      const int err = open((project.Str() + "/running.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ASSERT_GE(err, 0);
      running = StartHeadless(T4_PROGRAM, {"--frames", "1000000000"}, project.Str(), err);
      close(err);
      ASSERT_GT(running, 0);
      ASSERT_TRUE(WaitFor(60, 10, [&] { return GameThreadRuns(running); })) << "the running copy did not start";
    }
    const int status = Run("--headless --frames 30", std::string("env T4_BOX_RUNS_OUT='") + c.words + "'", T4_PROGRAM);
    EXPECT_EQ(status, 1) << Stderr();
    const std::string text = c.english ? "Out of memory: the game closes." : Utf8("メモリが不足しています！");
    EXPECT_EQ(Boxes(c.english ? "Error" : Utf8("エラー")), std::vector<std::string>{text}) << Stderr();
    // Without a report log, the line is said on stderr.
    const std::string said = secondCopy ? Utf8(Log().c_str()) : Stderr();
    const std::string line = c.english ? "Out of memory: the game closes (thread "
                                       : Utf8("メモリが不足しています！ゲームを終了します。（スレッド ");
    EXPECT_NE(said.find(line), std::string::npos) << "no out-of-memory line: " << said;
    if (secondCopy) {
      EXPECT_EQ(waitpid(running, nullptr, WNOHANG), 0) << "the running copy ended";
    }
  }
  fs::remove_all(project.Path() / "Report_Game.txt");
}

// The fonts' thread of the start whose memory runs out in FreeType's or fontconfig's load (one
// allocation failing, or all of them from one on): told as memory, naming the thread, with the
// box, never as fonts that are not there.
TEST_F(ThreadStart, AFontLoadThatRunsOutOfMemoryIsToldAsMemoryNamingItsThread) {
  struct Case {
    const char* how;  // T4_THREAD_FAILS_ONCE: that allocation alone; T4_THREAD_FAILS: all from it on
    int count;
    bool english;
  };
  // The thread's own start, FreeType's memory object, its library and its modules, and
  // fontconfig's configuration further in; last, its font folders' caches, read after the
  // configuration, whose loss leaves the list of fonts without the Japanese faces.
  const Case cases[] = {
      {"T4_THREAD_FAILS_ONCE", 2, false}, {"T4_THREAD_FAILS_ONCE", 3, false}, {"T4_THREAD_FAILS_ONCE", 4, true},
      {"T4_THREAD_FAILS", 1, false},      {"T4_THREAD_FAILS", 4, false},      {"T4_THREAD_FAILS", 40, true},
      {"T4_THREAD_FAILS", 1000, false},   {"T4_THREAD_FAILS", 9484, false},   {"T4_THREAD_FAILS", 9550, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.how << " " << c.count << (c.english ? ", English" : ", Japanese"));
    SetEnglish(c.english);
    fs::remove(project.Path() / "Report_Game.txt");
    const int status = Run("--headless --frames 300 --test-play data/stg4/demo1-1.stg4_001",
                           std::string("env ") + c.how + "='t4 font load:" + std::to_string(c.count) + "'", T4_PROGRAM);
    EXPECT_EQ(status, 1) << Stderr();
    EXPECT_EQ(Stderr().find("thread start program: 0 starts refused, 0 allocations"), std::string::npos)
        << "nothing was refused: " << Stderr();
    const std::string text = c.english ? "Out of memory: the game closes." : Utf8("メモリが不足しています！");
    EXPECT_EQ(Boxes(c.english ? "Error" : Utf8("エラー")), std::vector<std::string>{text}) << Stderr();
    const std::string line = c.english ? "Out of memory: the game closes (thread t4 font load)."
                                       : "メモリが不足しています！ゲームを終了します。（スレッド t4 font load）";
    EXPECT_NE(Log().find(line), std::string::npos) << Utf8(Log().c_str());
    EXPECT_EQ(Log().find("cannot create the fonts"), std::string::npos) << Utf8(Log().c_str());
  }
}

TEST_F(ThreadStart, TheSignalWatcherServesACloseWithNoMemoryAtAll) {
  // Every allocation of the watcher fails from its start; the close request then comes as each
  // interrupt does, and the game closes in order and saves.
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    fs::remove(project.Path() / "user_data" / "Window.dat");
    const int err = open((project.Path() / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(err, 0);
    const pid_t pid =
        StartHeadless(T4_PROGRAM, {}, project.Path().string(), err, {{"T4_THREAD_FAILS", "t4 signals:1"}});
    close(err);
    ASSERT_GT(pid, 0);
    const bool played = WaitFor(60, 1, [&] { return GameThreadRuns(pid); });
    if (played) kill(pid, sig);
    int status = 0;
    const bool ended = WaitFor(60, 1, [&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(played) << "the game never played\n" << Stderr();
    ASSERT_TRUE(ended) << "the program did not end after the signal\n" << Stderr();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << Stderr();
    EXPECT_EQ(WEXITSTATUS(status), 0) << Stderr();
    EXPECT_TRUE(fs::exists(project.Path() / "user_data" / "Window.dat")) << "the close wrote no save";
  }
}

// A start that ends while the game's sounds are still being read ahead, by a close during the second
// the processor clock is measured in or by a failed start, ends the look ahead with it: the program
// ends as such a start ends, promptly, and none of the sound load's threads runs on.
TEST_F(ThreadStart, AStartEndedWhileItsSoundsAreReadAheadLeavesNoneOfTheirThreads) {
  // Thousands of database sounds, each the same file that holds a moment of sound behind 32 MiB of
  // empty chunks, whose headers the reader walks: the look ahead reads for minutes.
  std::string body = "WAVE";
  for (const std::string empty("junk\0\0\0\0", 8); body.size() < (32u << 20);) body += empty;
  const uint8_t format[] = {'f',  'm',  't', ' ', 16, 0, 0, 0, 1,   0,   1,   0,   0x22, 0x56, 0, 0,
                            0x22, 0x56, 0,   0,   1,  0, 8, 0, 'd', 'a', 't', 'a', 100,  0,    0, 0};
  body.append(reinterpret_cast<const char*>(format), sizeof(format));
  body.append(100, static_cast<char>(140));
  const auto riff = static_cast<uint32_t>(body.size());
  std::ofstream(project.Path() / "wave" / "slow.wav", std::ios::binary)
      << "RIFF" << std::string(reinterpret_cast<const char*>(&riff), 4) << body;
  cSafeVector<cSoundDef> sounds(4001);
  for (size_t i = 1; i < sounds.size(); ++i) sounds[i].m_strFile = "wave\\slow.wav";
  FILE* fp = t4::platform::OpenFile((project.Path() / "data" / "database" / "Sound.dat").string().c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  const int32_t header[2] = {902, static_cast<int32_t>(sounds.size())};
  std::fwrite(header, sizeof(header), 1, fp);
  for (cSoundDef& sound : sounds) sound.Save(fp);
  ASSERT_EQ(std::fclose(fp), 0);
  const std::string animeSets = Read("data/database/AnimeSet.dat");
  enum class End { Close, DamagedData, NoReportLog };
  const struct {
    const char* how;
    End end;
    int status;
  } CASES[] = {
      {"closed while the sounds are read", End::Close, 0},
      // A database file the start fails on, read before the sounds.
      {"a failed start", End::DamagedData, 1},
      // Refused before the game's own start begins, with no close to stop the look ahead by itself.
      {"a start refused for its report log", End::NoReportLog, 1},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.how);
    std::ofstream(project.Path() / "data" / "database" / "AnimeSet.dat", std::ios::binary | std::ios::trunc)
        << (c.end == End::DamagedData ? animeSets.substr(0, 2) : animeSets);
    fs::remove_all(project.Path() / "Report_Game.txt");
    if (c.end == End::NoReportLog) fs::create_directory(project.Path() / "Report_Game.txt");
    const int err = open((project.Path() / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(err, 0);
    const pid_t pid = StartHeadless(T4_PROGRAM, {"--frames", "1"}, project.Path().string(), err);
    close(err);
    ASSERT_GT(pid, 0);
    const auto reading = [pid] {
      std::error_code error;
      for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (fs::read_symlink(fd.path(), error).filename() == "slow.wav") return true;
      return false;
    };
    const bool read = WaitFor(60, 1, reading);
    if (read && c.end == End::Close) kill(pid, SIGTERM);
    int status = 0;
    const bool ended = WaitFor(60, 1, [&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(read) << "the program never read the sounds\n" << Stderr();
    ASSERT_TRUE(ended) << "the program did not end: it read on\n" << Stderr();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << Stderr();
    EXPECT_EQ(WEXITSTATUS(status), c.status) << Stderr();
    EXPECT_NE(Stderr().find("thread start program: 0 sound load threads running"), std::string::npos) << Stderr();
  }
  fs::remove_all(project.Path() / "Report_Game.txt");
}

}  // namespace
}  // namespace t4::test

namespace {

// A thread of ours whose allocations all fail from the first under its name: its safe points and its
// end need none, and nothing they first touch registers an end with the C library at the thread's
// exit (a registration that, failing, ends the process on the spot).
TEST(ThreadState, AThreadWhoseEveryAllocationFailsRunsToItsEnd) {
  std::atomic<bool> ran{false};
  t4::test::FailAllocations("t4 no memory", 1, 0);
  const HANDLE h = t4::platform::StartThread(
      [](void* p) -> unsigned {
        // The plan holds here: this thread's memory is out.
        char* const probe = new (std::nothrow) char[64];
        delete[] probe;
        t4::platform::ThreadSafePoint();
        static_cast<std::atomic<bool>*>(p)->store(probe == nullptr);
        return 0;
      },
      &ran, nullptr, "t4 no memory");
  ASSERT_NE(h, nullptr);
  const bool ended = t4::test::WaitFor(60, 1, [&] { return t4::platform::HasThreadEnded(h); });
  t4::test::StopFailingAllocations();
  ASSERT_TRUE(ended) << "the thread did not end";
  t4::platform::CloseThreadHandle(h);
  EXPECT_TRUE(ran.load()) << "the thread could still allocate: the plan missed it";
}

}  // namespace
