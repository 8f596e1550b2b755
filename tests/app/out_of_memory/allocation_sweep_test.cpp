// A play (the title menu, a new game and the world map's way into a stage, the stage's pause menu,
// a replay saved, the close and its save) run once per count of one thread's allocations, with
// that allocation failing alone, and again with it and every later one of the thread failing, for
// each thread of the program: no run ends in an abort, a glibc or C++ runtime fatal, or a freeze;
// and a run whose memory ran out once closed with its save written (unless the save's own write
// was what failed, which keeps the old file and says so).
//
// Once at a count tries each place's handling of a failure with memory back right after it, as a
// heap that had a moment's shortage gives it, so the way on from the failure (the box, the close
// tried again, the saves) runs and is judged. From a count on tries the way to the box and the end
// of a thread that can allocate nothing more, which must need no memory of that thread at all.
//
// Each run costs one or two seconds of processor time, most of it the program's start-up, and a
// thread makes up to a hundred thousand allocations in the play: the test command sweeps every
// count up to SWEEP_BOUND (the start-up of each thread, where what is made once per thread fails),
// the last SWEEP_TAIL (the thread's end), SWEEP_SPREAD counts spread evenly between, and the
// SWEEP_AFTER_PRESS counts right after each of the play's key presses (the thread's count there,
// which the measuring run notes), so that the game thread's handling of each press, the pause
// menu's opening among them, has its first allocations fail (the window thread's count at a press
// drifts from run to run by more than that, so its handling of the replay's save is met only now
// and then).
// T4_FULL_SWEEP=1 in the environment sweeps every count, by hand: hours for the threads of many
// allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_runner.h"
#include "support/owned_child.h"
#include "support/patience.h"

namespace {

namespace fs = std::filesystem;

// The play's keys from the program's first frame (support/demo_plays.h's spans), a frame being one
// the program shows. The play closes itself, by the title's quit.
const char* const PLAY_KEYS =
    // The title's menu once its fade-in is done (frame 10): the new game, then the first story
    // slot.
    "10 1A 1 1A "
    // The world map once its fade-in is done (frame 33): four steps right along the road to the
    // meadow, which asks; up to "yes", chosen. The stage loads on its thread.
    "20 1R 1 1R 1 1R 1 1R 1 1U 1 1A 1 "
    // The stage's two captions (frames 64 to 222), then two shots at the slime ahead.
    "178 1B 9 1B 9 "
    // F1 (frame 243): the play so far saved as a replay (the headless save dialog takes its
    // default name).
    "1F 4 "
    // Space (frame 248): the pause menu, its cursor on going on with the play; up to quitting,
    // chosen (frame 253), and the stage fades out to the title.
    "1P 2 1U 1 1A "
    // The title's menu again (frame 274), its cursor on the new game: up, round to the quit,
    // chosen, which closes the program (and saves Window.dat).
    "20 1U 1 1A";
// What a play that went as its keys say reached (sweep_program.cpp): a stage in play, its pause
// menu and the title after it, and one replay file saved.
constexpr unsigned PLAY_REACHED = 1 | 2 | 4;
constexpr uint64_t PLAY_REPLAYS = 1;
constexpr uint64_t SWEEP_BOUND = 12;
constexpr uint64_t SWEEP_SPREAD = 3;
constexpr uint64_t SWEEP_TAIL = 3;
constexpr uint64_t SWEEP_AFTER_PRESS = 8;

// The threads of the program, by the name each gives itself, how their play is closed, and whether
// the play must see them allocate: one row per name, so that a thread named anew is a row more.
// "main" is the window thread, the program's main thread. Threads a library starts carry the name
// of the thread that started them and are not swept apart. The close signal's watcher works only
// when a signal comes: its play is closed by a TERM. A thread that allocates nothing (the signal
// watcher) or that the play may not start (the Ogg songs' readying thread, with no Ogg song; the
// pause thread, which shows the presentations that hold the game; the ranking's, at a stage's end)
// measures nothing and is skipped; one the play must see allocate and that measures nothing is a
// play that went wrong.
struct SweptThread {
  const char* name;
  bool closedByTerm;
  bool allocates;
};
// The sound load's converters start only where the process may use more than one core: on one,
// the loading thread converts alone, so the play need not see them.
const SweptThread THREADS[] = {
    {"main", false, true},           {"t4 synth load", false, true}, {"t4 font load", false, true},
    {"t4 game", false, true},        {"t4 stage load", false, true}, {"t4 midi stream", false, true},
    {"t4 sound load", false, false}, {"t4 ogg ready", false, false}, {"t4 pause", false, false},
    {"t4 ranking", false, false},    {"t4 signals", true, false},
};

struct SweptRun {
  uint64_t count = 0;
  std::string end;
  uint64_t refused = 0, counted = 0, most = 0, main = 0;
  bool saved = false, saveFailed = false;
  unsigned reached = 0;
  uint64_t replays = 0;
  std::vector<uint64_t> marks;  // the thread's counts where the play pressed a key (the measuring run)
  std::string said;             // the stderr lines the sweep kept
};

std::vector<SweptRun> ReadRuns(const std::string& out) {
  std::vector<SweptRun> runs;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| ", 0) == 0 && !runs.empty()) {
      runs.back().said += line.substr(2) + "\n";
      continue;
    }
    std::istringstream words(line);
    std::string head;
    if (line.rfind("marks", 0) == 0 && !runs.empty()) {
      words >> head;
      for (uint64_t mark = 0; words >> mark;) runs.back().marks.push_back(mark);
      continue;
    }
    SweptRun r;
    int saved = 0, saveFailed = 0;
    if (!(words >> head >> r.count >> r.end >> r.refused >> r.counted >> r.most >> r.main >> saved >> saveFailed >>
          r.reached >> r.replays) ||
        head != "sweep")
      continue;
    r.saved = saved != 0;
    r.saveFailed = saveFailed != 0;
    runs.push_back(r);
  }
  return runs;
}

// Whether the run ended by a crash inside a library of the system, not ours: its innermost frame
// below the signal (after the sweep's own handler and the C library's return from it) is the
// library's, and it did not come from the teardown at exit, which is ours to leave out. A library
// that does not check its own allocations is not ours to mend.
bool CrashedInALibrary(const SweptRun& r) {
  // An abort too: a library that does not check its allocations may end on its own failed one
  // (GLib aborts, saying so); an abort of the C++ runtime (terminate) or a fatal error of the C
  // library raised from our code leaves libstdc++ or our frames innermost, and is ours.
  if (r.end != "signal:11" && r.end != "signal:7" && r.end != "signal:6") return false;
  if (r.said.find("sweep: the process was exiting") != std::string::npos) return false;
  std::istringstream lines(r.said.substr(std::min(r.said.size(), r.said.find("sweep: backtrace"))));
  std::string line;
  std::getline(lines, line);  // the head
  std::getline(lines, line);  // the sweep's handler
  while (std::getline(lines, line) && line.find("/libc.so") != std::string::npos) {
  }
  return line.rfind("/", 0) == 0 && line.find(".so") != std::string::npos &&
         line.find("/libstdc++.so") == std::string::npos;
}

// What is wrong with the run, or empty.
std::string FaultOf(const SweptRun& r, bool once) {
  if (r.end == "deadline") return "it froze: it had not ended by its deadline";
  if (CrashedInALibrary(r)) return "";
  if (r.end.rfind("signal:", 0) == 0) return "it ended by signal " + r.end.substr(7);
  if (!r.said.empty()) return "it said a fatal error";
  if (r.end != "exit:0" && r.end != "exit:1") return "it ended with " + r.end;
  if (once && r.end == "exit:0" && r.refused > 0 && !r.saved && !r.saveFailed)
    return "it closed without its save, and said no save failed";
  return "";
}

class AllocationSweep : public t4::test::ProgramRun {
 protected:
  // The runs of `counts` ("1-5,9") with `thread`'s allocations failing in `mode`.
  std::vector<SweptRun> Sweep(const SweptThread& thread, const char* mode, const std::string& counts) {
    const std::string dir = project.Path().string();
    // The synthesiser's parallel workers wait without spinning: their spin between renders cost
    // a tenth of each run's processor time, and the runs are many.
    const std::string command = "OMP_WAIT_POLICY=passive TARNWICK4_LOCK_DIR='" + dir + "' T4_SWEEP_THREAD='" +
                                thread.name + "' T4_SWEEP_TERM=" + (thread.closedByTerm ? "1" : "0") +
                                " T4_SWEEP_MODE=" + mode + " T4_SWEEP_COUNTS='" + counts + "' T4_SWEEP_KEYS='" +
                                PLAY_KEYS + "' exec '" T4_SWEEP_PROGRAM "' --headless '" + dir + "' > '" + dir +
                                "/sweep.txt' 2> '" + dir + "/sweep_stderr.txt' < /dev/null";
    const int status = t4::test::RunShell(command, 4 * 3600 * t4::test::Patience());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read("sweep_stderr.txt");
    return ReadRuns(Read("sweep.txt"));
  }

  // The counts this run sweeps of a thread that makes `total` allocations in the play (the most of
  // one thread of its name), a few beyond: a thread's count varies a little from run to run.
  // `marks`: the thread's counts where the play pressed a key.
  static std::string Counts(uint64_t total, const std::vector<uint64_t>& marks) {
    const char* full = std::getenv("T4_FULL_SWEEP");
    if ((full && std::string(full) == "1") || total <= SWEEP_BOUND + SWEEP_SPREAD + SWEEP_TAIL)
      return "1-" + std::to_string(total + total / 50 + 2);
    std::vector<uint64_t> counts;
    for (uint64_t c = 1; c <= SWEEP_BOUND; ++c) counts.push_back(c);
    const uint64_t tailFrom = total - SWEEP_TAIL + 1;
    for (uint64_t i = 1; i <= SWEEP_SPREAD; ++i)
      counts.push_back(SWEEP_BOUND + (tailFrom - SWEEP_BOUND) * i / (SWEEP_SPREAD + 1));
    for (uint64_t c = tailFrom; c <= total + 2; ++c) counts.push_back(c);
    // A press after the thread's last allocation (a loader done) marks nothing more of it.
    for (const uint64_t mark : marks)
      for (uint64_t c = mark + 1; c <= std::min(mark + SWEEP_AFTER_PRESS, total + 2); ++c) counts.push_back(c);
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    // As runs: "1-12,40,90-95".
    std::string text;
    for (size_t i = 0; i < counts.size();) {
      size_t j = i;
      while (j + 1 < counts.size() && counts[j + 1] == counts[j] + 1) ++j;
      text += (text.empty() ? "" : ",") + std::to_string(counts[i]);
      if (j > i) text += "-" + std::to_string(counts[j]);
      i = j + 1;
    }
    return text;
  }

  void SweepEveryThread(const char* mode) {
    const bool once = std::string(mode) == "once";
    for (const SweptThread& thread : THREADS) {
      SCOPED_TRACE(thread.name);
      const std::vector<SweptRun> measured = Sweep(thread, mode, "0");
      ASSERT_EQ(measured.size(), 1u) << Read("sweep_stderr.txt");
      // A play that stopped short of what its keys lead to (a menu changed under them) sweeps
      // less than it says.
      if (!thread.closedByTerm) {
        EXPECT_EQ(measured[0].reached, PLAY_REACHED)
            << "the play did not reach a stage, its pause menu and the title after it";
        EXPECT_EQ(measured[0].replays, PLAY_REPLAYS) << "the play saved no replay";
      }
      ASSERT_EQ(FaultOf(measured[0], once), "") << measured[0].end << "\n" << measured[0].said;
      // The threads of a name are counted apart: the sweep goes as far as the busiest.
      const uint64_t total = measured[0].most;
      EXPECT_TRUE(total > 0 || !thread.allocates) << "the play never saw the thread allocate";
      // A thread the play does not start (no Ogg song to ready), or that allocates nothing, is
      // swept when a play sees it allocate.
      if (total == 0) continue;
      uint64_t reached = 0;
      for (const SweptRun& r : Sweep(thread, mode, Counts(total, measured[0].marks))) {
        if (r.refused > 0) ++reached;
        const std::string fault = FaultOf(r, once);
        if (fault.empty()) continue;
        ADD_FAILURE() << thread.name << ", allocation " << r.count << " of " << total << " failing " << mode << ": "
                      << fault << "\n"
                      << r.said;
      }
      EXPECT_GT(reached, 0u) << "no run reached a failing allocation";
      std::printf("%s: %llu allocations, %llu runs reached a failure\n", thread.name,
                  static_cast<unsigned long long>(total), static_cast<unsigned long long>(reached));
    }
  }
};

TEST_F(AllocationSweep, AnAllocationFailingOnceEndsInOrderOnEveryThread) { SweepEveryThread("once"); }

TEST_F(AllocationSweep, AThreadWhoseAllocationsFailFromAnyCountOnEndsInOrder) { SweepEveryThread("on"); }

}  // namespace
