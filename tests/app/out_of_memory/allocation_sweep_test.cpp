// A play (the title menu, a new game and the world map's way into a stage, the stage's pause menu,
// a replay saved, the close and its save) run once per count of one thread's allocations, with
// that allocation failing alone, and again with it and every later one of the thread failing, for
// each thread of the program: no run ends in an abort, a glibc or C++ runtime fatal, or a freeze;
// a run that ends in status 1 said why (the out-of-memory line or its box); and a run whose memory
// ran out once closed with its save written (unless the save's own write was what failed, which
// keeps the old file and says so). The play runs headless and again in a real window on a private
// X server, where the replay's save dialog, the close question and the out-of-memory box are drawn
// by the program and answered by keys, and the window thread presents through SDL and X.
//
// Once at a count tries each place's handling of a failure with memory back right after it, as a
// heap that had a moment's shortage gives it, so the way on from the failure (the box, the close
// tried again, the saves) runs and is judged. From a count on tries the way to the box and the end
// of a thread that can allocate nothing more, which must need no memory of that thread at all.
//
// Each run costs one to three seconds of processor time, most of it the program's start-up, and a
// thread makes up to a hundred and seventy thousand allocations in the play, so the test command
// tries a few hundred counts of each, where faults are found:
// - every count up to SWEEP_BOUND and the last SWEEP_TAIL: the start-up and end of each thread,
//   where what is made once per thread fails;
// - SWEEP_SAMPLE counts drawn over the thread's whole range, one from each of as many equal
//   stretches, so that the middle of every thread is reached, and each run of the test command
//   reaches other counts there: the seed is printed, and T4_SWEEP_SEED=SEED in the environment
//   draws the same counts again (a failure's message names it too);
// - after each of the play's key presses (the thread's count there, which the measuring run
//   notes): every count of the first SWEEP_AFTER_PRESS after it, where the thread that takes the
//   press handles it;
// - counted from the start of a frame of the play instead of the thread's (the measuring run notes
//   the thread's count where each frame began): every allocation of the game thread's quiet
//   frames, and of the window thread's handling of each request a press makes of it (the replay's
//   save dialog), up to a bound. A frame's allocations are the same from run to run where its
//   thread's absolute count is not (the window thread's drifts by some hundred with what it
//   presents; the loading before a frame may vary), so that an allocation added to one frame of
//   the play fails in one of these runs every time.
// The runs go side by side (SWEEP_JOBS per usable core, each in a copy of the game of its own, and
// in a window on an X server of its own): a run waits for its frames most of the time.
// T4_SWEEP_ONLY=NAME sweeps that thread alone (the same counts as among the others), by hand.
// T4_FULL_SWEEP=1 in the environment sweeps every count, by hand: hours for the threads of many
// allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "app/program_runner.h"
#include "data/flow_kinds.h"
#include "data/stage.h"
#include "persist/user_records.h"
#include "support/demo_plays.h"
#include "support/failing_allocation.h"
#include "support/owned_child.h"
#include "support/patience.h"
#include "support/usable_cores.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

// The play's keys from the program's first frame (support/demo_plays.h's spans), a frame being one
// the program shows, and what a play that went as they say reached (sweep_program.cpp): a stage in
// play (1), its pause menu (2), the title after it (4), and the replays saved.
struct Play {
  const char* keys;
  int32_t closeAt;  // the frame from which the window's close is asked for; -1 none
  unsigned reached;
  uint64_t replays;
};

// Headless: the play closes itself, by the title's quit.
const Play HEADLESS_PLAY = {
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
    "20 1U 1 1A",
    -1, 1 | 2 | 4, 1};

// In a window: the same way into the stage and the replay's save, its dialog drawn in the window
// and answered by Return (the name it offers); the pause menu left by going on with the play; then
// the window's close box in the stage, whose question is answered yes, and the close saves
// Window.dat.
const Play WINDOW_PLAY = {"10 1A 1 1A 20 1R 1 1R 1 1R 1 1R 1 1U 1 1A 1 178 1B 9 1B 9 1F 4 1P 2 1A 10", 262, 1 | 2, 1};

// The threads the first play never starts, and a dialog it never opens, in a second play of their
// own: the challenge list's first stage made one whose signpost, on the hero's start, shows a
// message that waits for a key (the pause thread shows it while the game thread waits) and whose
// clear stands three blocks to the right; the ranking is entered by itself under the fixed name
// (the options say so), and the rankings show on their thread. Then the challenge list, the title,
// and its replay dialog (E: the file list's last file, the replay that F1 saved in the stage),
// whose replay plays, left by its pause menu for the title, whose quit closes the program. What it
// reached: a stage in play, its pause menu, the title after it, the presentation (8), the rankings
// (16) and the replay played (32). The same keys in a window, the dialogs answered by Return, and
// the window's close asked for once the title's quit is pressed: a run whose course a failure
// changed without ending it (a dialog given up, that could not be drawn) is closed all the same,
// not left waiting for ever on a message that waits for a key its play gave earlier.
const Play HEADLESS_STAGE_END_PLAY = {
    // The title's menu (frame 10): down to the challenges, chosen; the first challenge (frame 35).
    "10 1D 1 1D 1 1A 20 1A "
    // The message from the stage's first frame of play (57), taken by a press once it takes one
    // (70); F1 (77) while the hero walks to the clear (frame 99).
    "34 1A 1 5R 1RF 22R "
    // The results: a press enters the ranking and the rankings show (frame 101), a press ends
    // them (106); the challenge list left for the title (127).
    "1 1A 4 1A 20 1B "
    // Down to the replay, chosen (frame 152): the dialog's last file, the replay saved; it plays
    // after its caption, its message from frame 253 taken (266), and Space at once (267): the
    // pause menu's quit, then the title's.
    "20 1D 1 1D 1 1AE 113 1A 1P 2 1U 1 1A 20 1D 1 1D 1 1A",
    -1, 1 | 2 | 4 | 8 | 16 | 32, 1};
const Play WINDOW_STAGE_END_PLAY = {HEADLESS_STAGE_END_PLAY.keys, 310, 1 | 2 | 4 | 8 | 16 | 32, 1};

constexpr uint64_t SWEEP_BOUND = 6;
constexpr uint64_t SWEEP_TAIL = 3;
constexpr uint64_t SWEEP_SAMPLE = 20;
constexpr uint64_t SWEEP_AFTER_PRESS = 2;
// Counted from a frame's start (the play's frames are the same from run to run, whatever the
// loading before them did): a frame of the game thread that makes at most SWEEP_FEW allocations is
// quiet, and a run of quiet frames is swept whole, up to SWEEP_QUIET allocations from its first
// frame's start. A frame that begins with a press and on which the window thread does more than
// present (a request of the game's: a dialog, a box) is swept from its start up to a bound, once
// SWEEP_PRESS_BOUND_ONCE and from a count on SWEEP_PRESS_BOUND_ON allocations, a quarter of those
// in a window, where a run costs more: past the measuring run's count by SWEEP_PRESS_DRIFT and one
// in eight (the window thread presents beside the request), and SWEEP_PRESS_SAMPLE more drawn
// beyond the bound.
constexpr uint64_t SWEEP_FEW = 4;
constexpr uint64_t SWEEP_QUIET = 16;
constexpr uint64_t SWEEP_PRESS_BOUND_ONCE = 200;
constexpr uint64_t SWEEP_PRESS_BOUND_ON = 20;
constexpr uint64_t SWEEP_PRESS_DRIFT = 4;
constexpr uint64_t SWEEP_PRESS_SAMPLE = 8;
constexpr int SWEEP_JOBS = 2;
// A light row's: its first count, its last, three drawn over its range and the count right after
// each press; from the request's frame, every count up to twenty once and four from a count on (a
// fifth of those in a window, where a run costs more, and one at the least), and two drawn beyond.
// A fault in one allocation of a frame that makes a hundred or more (the rankings' and the
// presentations' frames) is found so only when a drawn count meets it: T4_FULL_SWEEP=1 sweeps
// every count.
constexpr uint64_t LIGHT_BOUND = 1;
constexpr uint64_t LIGHT_TAIL = 1;
constexpr uint64_t LIGHT_SAMPLE = 3;
constexpr uint64_t LIGHT_AFTER_PRESS = 1;
constexpr uint64_t LIGHT_PRESS_BOUND_ONCE = 20;
constexpr uint64_t LIGHT_PRESS_BOUND_ON = 4;
constexpr uint64_t LIGHT_PRESS_SAMPLE = 2;

// The threads of the program, by the name each gives itself, how their play is closed, and whether
// the play must see them allocate: one row per name, so that a thread named anew is a row more.
// "main" is the window thread, the program's main thread. Threads a library starts carry the name
// of the thread that started them and are not swept apart. The close signal's watcher works only
// when a signal comes: its play is closed by a TERM. A thread that allocates nothing (the signal
// watcher) or that the play may not start (the Ogg songs' readying thread, with no Ogg song; the
// pause thread, which shows the presentations that hold the game; the ranking's, at a stage's end:
// the second play's rows sweep these two) measures nothing and is skipped; one the play must see
// allocate and that measures nothing is a play that went wrong.
// The play in a window sweeps again only the threads whose work there differs from a headless
// play's: the window thread, which presents, draws the dialogs and boxes and talks to the X
// server, and the threads that draw the frames.
// Swept from a frame's start besides: the game thread, whose work is the frames', in its quiet
// frames; the window thread from each press of the play that makes it handle a request of the
// game's (a dialog, a box).
// REQUEST: swept only from the frame of the press that opens the play's file list (E in its keys),
// the window thread's handling of that request, where the other play sweeps the whole thread.
enum class Anchored { NO, PRESSES, FRAMES, REQUEST };
struct SweptThread {
  const char* name;
  bool closedByTerm;
  bool allocates;
  bool windowed;
  Anchored anchored = Anchored::NO;
  // Swept at fewer counts (LIGHT_*): the second play's threads, in the processor time left.
  bool light = false;
};
// The sound load's converters start only where the process may use more than one core: on one,
// the loading thread converts alone, so the play need not see them.
const SweptThread THREADS[] = {
    {"main", false, true, true, Anchored::PRESSES},
    {"t4 synth load", false, true, false},
    {"t4 font load", false, true, false},
    {"t4 game", false, true, true, Anchored::FRAMES},
    {"t4 stage load", false, true, false},
    {"t4 midi stream", false, true, false},
    {"t4 sound load", false, false, false},
    {"t4 ogg ready", false, false, false},
    {"t4 pause", false, false, true},
    {"t4 ranking", false, false, true},
    {"t4 signals", true, false, false},
};

// The second play's: the window thread at its replay dialog, and the two threads it starts.
const SweptThread STAGE_END_THREADS[] = {
    {"main", false, true, true, Anchored::REQUEST, true},
    {"t4 pause", false, true, true, Anchored::NO, true},
    {"t4 ranking", false, true, true, Anchored::NO, true},
};

struct SweptRun {
  std::string count;  // "N", or "F/N" counted from the start of frame F
  std::string end;
  uint64_t refused = 0, counted = 0, most = 0, main = 0;
  bool saved = false, saveFailed = false, told = false;
  unsigned reached = 0;
  uint64_t replays = 0;
  std::vector<uint64_t> marks;   // the thread's counts where the play pressed a key (the measuring run)
  std::vector<uint64_t> frames;  // the thread's counts where each frame began (the measuring run)
  std::string said;              // the stderr lines the sweep kept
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
    if (line.rfind("frames", 0) == 0 && !runs.empty()) {
      words >> head;
      for (uint64_t at = 0; words >> at;) runs.back().frames.push_back(at);
      continue;
    }
    SweptRun r;
    int saved = 0, saveFailed = 0, told = 0;
    if (!(words >> head >> r.count >> r.end >> r.refused >> r.counted >> r.most >> r.main >> saved >> saveFailed >>
          r.reached >> r.replays >> told) ||
        head != "sweep")
      continue;
    r.saved = saved != 0;
    r.saveFailed = saveFailed != 0;
    r.told = told != 0;
    runs.push_back(r);
  }
  return runs;
}

// The innermost frame of each backtrace the run said (its threads' where it froze, then its
// signal's), below the sweep's own handler and the C library's frames (its return from the
// handler, an abort, a wait).
// With the thread each was said for: "#ID" for a waiting thread's, empty for the signal's.
std::vector<std::pair<std::string, std::string>> InnermostFramesByThread(const SweptRun& r) {
  std::vector<std::pair<std::string, std::string>> frames;
  // The sweep's own stand-in for malloc is no frame of the program's: a library's recursion on its
  // failed allocations (GLib's logging of one) overflows the stack in it as often as anywhere.
  const auto skipped = [](const std::string& frame) {
    if (frame.find("/libc.so") != std::string::npos || frame.find("ShouldFail(") != std::string::npos) return true;
    for (const char* allocator : {"(malloc+", "(calloc+", "(realloc+", "(memalign+", "(aligned_alloc+"})
      if (frame.find(allocator) != std::string::npos && frame.find("t4_oom_sweep") != std::string::npos) return true;
    return false;
  };
  std::istringstream lines(r.said);
  std::string line;
  std::string thread;
  bool inTrace = false;
  while (std::getline(lines, line)) {
    if (line.rfind("sweep: backtrace", 0) == 0) {
      const size_t id = line.rfind(" #");
      thread = id == std::string::npos ? "" : line.substr(id + 1);
      std::getline(lines, line);  // the sweep's handler
      inTrace = true;
      continue;
    }
    if (!inTrace || skipped(line)) continue;
    frames.emplace_back(thread, line);
    inTrace = false;
  }
  return frames;
}

std::vector<std::string> InnermostFrames(const SweptRun& r) {
  std::vector<std::string> frames;
  for (auto& [thread, frame] : InnermostFramesByThread(r)) frames.push_back(std::move(frame));
  return frames;
}

// Whether the run ended inside a library of the system, not ours, on its own failed allocation: a
// library that does not check its allocations is not ours to mend. By a crash: its innermost frame
// below the signal is the library's, and it did not come from the teardown at exit, which is ours
// to leave out. By the library's own exit() in a status the program never ends with (the sweep
// names the library that called it). Or, for a run that froze while the allocations of `thread`
// failed, by a thread of it waiting for ever inside the X library for a reply it lost when it could
// not allocate its note of the request (where the window thread's allocations failed: the X library
// is that thread's), or inside fontconfig on its own lock (where the font thread's or the window
// thread's failed, which call it). A run that froze otherwise is ours, a wait of the X library
// after another thread's failure among them.
bool EndedInALibrary(const SweptRun& r, const std::string& thread) {
  // Only in a status the program never ends with: a library's exit(1) (the X library's default
  // handler, say) ends the game as the program's own failures do, and without the out-of-memory
  // line and box it hides the memory run out from the player all the same.
  if (r.end != "exit:0" && r.end != "exit:1" &&
      r.said.find("sweep: a library ended the process through exit(): ") != std::string::npos)
    return true;
  if (r.end == "deadline") {
    const auto inTheLibrary = [&](const std::string& frame) {
      return (thread == "main" && frame.find("/libxcb.so") != std::string::npos) ||
             ((thread == "main" || thread == "t4 font load") && frame.find("/libfontconfig.so") != std::string::npos);
    };
    // A thread seen there each time the sweep asked (twice, a second apart), not one that passed
    // through it while a freeze of ours went on around it.
    std::map<std::string, std::pair<int, int>> seen;  // each thread's asks, and those in the library
    for (const auto& [id, frame] : InnermostFramesByThread(r)) {
      if (id.empty()) continue;
      ++seen[id].first;
      if (inTheLibrary(frame)) ++seen[id].second;
    }
    return std::any_of(seen.begin(), seen.end(),
                       [](const auto& s) { return s.second.first >= 2 && s.second.second == s.second.first; });
  }
  const std::vector<std::string> frames = InnermostFrames(r);
  // An abort too: a library that does not check its allocations may end on its own failed one
  // (GLib says so and traps); an abort of the C++ runtime (terminate) or a fatal error of the C
  // library raised from our code leaves libstdc++ or our frames innermost, and is ours.
  if (r.end != "signal:11" && r.end != "signal:7" && r.end != "signal:6" && r.end != "signal:5") return false;
  if (r.said.find("sweep: the process was exiting") != std::string::npos || frames.empty()) return false;
  const std::string& frame = frames.back();
  return frame.rfind("/", 0) == 0 && frame.find(".so") != std::string::npos &&
         frame.find("/libstdc++.so") == std::string::npos;
}

// What is wrong with the run, or empty.
std::string FaultOf(const SweptRun& r, bool once, const std::string& thread) {
  if (EndedInALibrary(r, thread)) return "";
  if (r.end == "deadline") return "it froze: it had not ended by its deadline";
  if (r.end.rfind("signal:", 0) == 0) return "it ended by signal " + r.end.substr(7);
  // A failed allocation ends in status 1 only through the out-of-memory line and its box: any
  // other failure of start-up said (missing fonts, say) hides the memory run out from the player.
  // The synthesiser's parallel runtime ends the process itself, with status 1, on its own failed
  // allocation (docs/running.md names it), which is not ours to mend.
  // SDL, where memory runs out while it first looks for the display, says only that it found no
  // video driver, and the window thread tells the start as one without a display
  // (docs/running.md): that too is a library's word, not ours to mend.
  const bool sdlFoundNoDisplay =
      thread == "main" && r.refused > 0 &&
      r.said.find("tarnwick4: no display: set DISPLAY or use --headless") != std::string::npos;
  if (r.end == "exit:1" && !r.told && r.said.find("libgomp: Out of memory") == std::string::npos && !sdlFoundNoDisplay)
    return "it ended in status 1 with neither the out-of-memory line nor its box";
  if (r.end != "exit:0" && r.end != "exit:1") return "it ended with " + r.end;
  // What a status 1 that told nothing said is kept to say why; any other run says only a fatal.
  if (!r.said.empty() && !(r.end == "exit:1" && !r.told)) return "it said a fatal error";
  if (once && r.end == "exit:0" && r.refused > 0 && !r.saved && !r.saveFailed)
    return "it closed without its save, and said no save failed";
  return "";
}

// The seed of the drawn counts: T4_SWEEP_SEED, or a fresh one for each run of the test.
uint64_t SweepSeed() {
  static const uint64_t seed = [] {
    const char* given = std::getenv("T4_SWEEP_SEED");
    if (given && *given) return std::strtoull(given, nullptr, 10);
    std::random_device fresh;
    return (uint64_t{fresh()} << 32 | fresh()) % 1'000'000'000'000ULL;
  }();
  return seed;
}

// Each thread and mode draws from a generator of its own, so that the counts of one do not change
// with the threads swept before it.
std::mt19937_64 Generator(const char* thread, const char* mode, bool window) {
  uint64_t h = 1469598103934665603ULL;
  for (const std::string& part : {std::string(thread), std::string(mode), std::string(window ? "window" : "")})
    for (const unsigned char c : part + '/') h = (h ^ c) * 1099511628211ULL;
  return std::mt19937_64(SweepSeed() ^ h);
}

// The counts this run sweeps of a thread that makes `total` allocations in the play (the most of
// one thread of its name), a few beyond: a thread's count varies a little from run to run.
// `marks`: the thread's counts where the play pressed a key.
// `light`: a light row's fewer counts.
std::vector<uint64_t> Counts(uint64_t total, const std::vector<uint64_t>& marks, std::mt19937_64& draw,
                             bool light = false) {
  const char* full = std::getenv("T4_FULL_SWEEP");
  const uint64_t bound = light ? LIGHT_BOUND : SWEEP_BOUND, tail = light ? LIGHT_TAIL : SWEEP_TAIL;
  const uint64_t sample = light ? LIGHT_SAMPLE : SWEEP_SAMPLE,
                 afterPress = light ? LIGHT_AFTER_PRESS : SWEEP_AFTER_PRESS;
  std::vector<uint64_t> counts;
  const uint64_t last = light ? total : total + 2;
  if ((full && std::string(full) == "1") || total <= bound + sample + tail) {
    for (uint64_t c = 1; c <= total + total / 50 + 2; ++c) counts.push_back(c);
    return counts;
  }
  const auto drawn = [&draw](uint64_t from, uint64_t to) {
    return std::uniform_int_distribution<uint64_t>(from, std::max(from, to))(draw);
  };
  for (uint64_t c = 1; c <= bound; ++c) counts.push_back(c);
  for (uint64_t c = total - tail + 1; c <= last; ++c) counts.push_back(c);
  for (uint64_t i = 0; i < sample; ++i) counts.push_back(drawn(1 + total * i / sample, total * (i + 1) / sample));
  // A press after the thread's last allocation (a loader done) marks nothing more of it.
  for (const uint64_t mark : marks) {
    if (mark >= total) continue;
    for (uint64_t c = mark + 1; c <= std::min(mark + afterPress, last); ++c) counts.push_back(c);
  }
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  return counts;
}

// The frames of `keys` (support/demo_plays.h's spans) that begin a press: keys not all up, and
// other than the frame before's.
std::vector<size_t> PressFrames(const char* keys) {
  const std::vector<t4::test::KeyFrame> frames = t4::test::KeysFromScript(keys);
  const auto same = [](const t4::test::KeyFrame& a, const t4::test::KeyFrame& b) {
    return a.dir == b.dir && a.buttons == b.buttons && a.keys == b.keys;
  };
  std::vector<size_t> pressed;
  for (size_t f = 0; f < frames.size(); ++f)
    if (!same(frames[f], {}) && (f == 0 || !same(frames[f], frames[f - 1]))) pressed.push_back(f);
  return pressed;
}

// The first frame of each span of `keys` that holds E: the press that opens a file list.
std::vector<size_t> FileListFrames(const char* keys) {
  std::vector<size_t> frames;
  std::istringstream spans(keys);
  size_t at = 0;
  for (std::string span; spans >> span; at += static_cast<size_t>(std::atoi(span.c_str())))
    if (span.find('E') != std::string::npos) frames.push_back(at);
  return frames;
}

// The counts taken from a frame's start, as runs ("16/1-3,243/1-240,243/251"), of a thread that
// made `total` allocations in the play, `frames` of them counted when each frame began: with
// `framed` (a thread whose work is the frames'), every allocation of its quiet frames; else the
// allocations of each frame in `pressed` that made more than a few, up to `bound`, and a sample
// beyond it. An allocation added to a frame that made none (a fault that one frame of the play
// meets) is swept so however the loading before it went.
std::string AnchoredCounts(const std::vector<uint64_t>& frames, uint64_t total, const std::vector<size_t>& pressed,
                           bool framed, uint64_t bound, std::mt19937_64& draw, uint64_t beyond = SWEEP_PRESS_SAMPLE) {
  std::vector<std::pair<size_t, std::vector<uint64_t>>> swept;
  const auto made = [&](size_t f) { return (f + 1 < frames.size() ? frames[f + 1] : total) - frames[f]; };
  if (framed) {
    // A run of quiet frames counted from its first: its allocations and the one after them.
    for (size_t f = 0; f < frames.size();) {
      if (made(f) > SWEEP_FEW) {
        ++f;
        continue;
      }
      const size_t first = f;
      uint64_t sum = 0;
      while (f < frames.size() && made(f) <= SWEEP_FEW && sum + made(f) <= SWEEP_QUIET) sum += made(f++);
      std::vector<uint64_t> ks;
      for (uint64_t k = 1; k <= sum + 1; ++k) ks.push_back(k);
      swept.emplace_back(first, ks);
    }
  } else {
    for (const size_t f : pressed) {
      if (f >= frames.size() || made(f) <= SWEEP_FEW) continue;
      const uint64_t most = made(f) + SWEEP_PRESS_DRIFT + made(f) / 8;
      std::vector<uint64_t> ks;
      for (uint64_t k = 1; k <= std::min(most, bound); ++k) ks.push_back(k);
      for (uint64_t i = 0; most > bound && i < beyond; ++i)
        ks.push_back(std::uniform_int_distribution<uint64_t>(bound + 1, most)(draw));
      swept.emplace_back(f, ks);
    }
  }
  std::stable_sort(swept.begin(), swept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text;
  for (auto& [f, ks] : swept) {
    std::sort(ks.begin(), ks.end());
    ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
    for (size_t i = 0; i < ks.size();) {
      size_t j = i;
      while (j + 1 < ks.size() && ks[j + 1] == ks[j] + 1) ++j;
      text += (text.empty() ? "" : ",") + std::to_string(f) + "/" + std::to_string(ks[i]);
      if (j > i) text += "-" + std::to_string(ks[j]);
      i = j + 1;
    }
  }
  return text;
}

// As runs: "1-12,40,90-95".
std::string CountsText(const std::vector<uint64_t>& counts) {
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

TEST(AllocationSweepCounts, DrawsEveryStretchAndTheCountsAfterEachPressFromTheSeed) {
  const std::vector<uint64_t> marks = {5000, 19000};
  std::mt19937_64 first = Generator("main", "once", false);
  std::mt19937_64 again = Generator("main", "once", false);
  const std::vector<uint64_t> counts = Counts(30000, marks, first);
  EXPECT_EQ(counts, Counts(30000, marks, again)) << "the same seed drew other counts";
  for (uint64_t i = 0; i < SWEEP_SAMPLE; ++i) {
    const uint64_t from = 1 + 30000 * i / SWEEP_SAMPLE, to = 30000 * (i + 1) / SWEEP_SAMPLE;
    EXPECT_TRUE(std::any_of(counts.begin(), counts.end(), [&](uint64_t c) { return c >= from && c <= to; }))
        << "nothing drawn between " << from << " and " << to;
  }
  for (const uint64_t mark : marks) {
    for (uint64_t c = mark + 1; c <= mark + SWEEP_AFTER_PRESS; ++c)
      EXPECT_TRUE(std::binary_search(counts.begin(), counts.end(), c)) << c << " after the press at " << mark;
  }
  std::mt19937_64 other = Generator("t4 game", "once", false);
  EXPECT_NE(counts, Counts(30000, marks, other)) << "another thread drew the same counts";
}

// The game thread over six frames: quiet ones (none, two, none, one allocations), two busy ones.
// The window thread over five: presenting (three allocations each), and a request's 300 in frame 3.
TEST(AllocationSweepCounts, SweepsTheQuietFramesWholeAndEachRequestFromItsFrame) {
  std::mt19937_64 draw = Generator("t4 game", "once", false);
  // Frames 0 and 1 swept from frame 0's start, their two allocations and one more (an allocation
  // added to a frame that made none is the third); frames 2 and 4 busy.
  EXPECT_EQ(AnchoredCounts({0, 0, 2, 502, 502, 802}, 803, {0, 4}, true, 240, draw), "0/1-3,3/1,5/1-2");
  std::mt19937_64 window = Generator("main", "once", false);
  const std::string request = AnchoredCounts({0, 3, 6, 9, 309}, 312, {1, 3}, false, 240, window);
  // The press of frame 1 made no request; frame 3's is swept up to the bound, and a sample is
  // drawn past it up to its count and the drift after it (300 + 4 + 37). A count drawn just past
  // the bound joins its run ("3/1-241"): the runs are read back as counts.
  std::vector<uint64_t> swept;
  std::istringstream runs(request);
  for (std::string run; std::getline(runs, run, ',');) {
    ASSERT_EQ(run.rfind("3/", 0), 0u) << "a count outside the request's frame: " << request;
    const char* at = run.c_str() + 2;
    char* end = nullptr;
    const uint64_t first = std::strtoull(at, &end, 10);
    const uint64_t last = *end == '-' ? std::strtoull(end + 1, nullptr, 10) : first;
    for (uint64_t k = first; k <= last; ++k) swept.push_back(k);
  }
  for (uint64_t k = 1; k <= 240; ++k)
    EXPECT_TRUE(std::find(swept.begin(), swept.end(), k) != swept.end()) << k << " not swept: " << request;
  const auto beyond = std::count_if(swept.begin(), swept.end(), [](uint64_t k) { return k > 240; });
  EXPECT_GT(beyond, 0) << "nothing drawn past the bound: " << request;
  EXPECT_LE(*std::max_element(swept.begin(), swept.end()), 341u) << request;
}

// What the sweep leaves to the libraries and what it holds against the program, from what runs
// said (backtraces as the sweep's handler writes them, cut to the frames that decide).
TEST(AllocationSweepVerdicts, OnlyWhatEndedInsideALibraryIsLeftToIt) {
  const std::string signal =
      "sweep: backtrace of the signal\n  at (anonymous namespace)::SayBacktrace(int)\n"
      "/lib/x86_64-linux-gnu/libc.so.6(+0x3c050)[0x1]\n";
  const std::string ours = "  at t4::platform::WaitMessage(unsigned int)\n  at RunProgram(RUNOPTIONS const&)\n";
  const std::string xcbFrames =
      "/lib/x86_64-linux-gnu/libc.so.6(poll+0x4f)[0x2]\n/lib/x86_64-linux-gnu/libxcb.so.1(+0xcd12)[0x3]\n";
  const std::string xcb = xcbFrames + "/lib/x86_64-linux-gnu/libX11.so.6(_XReply+0xdc)[0x4]\n";
  const std::string fontconfig =
      "/lib/x86_64-linux-gnu/libc.so.6(pthread_mutex_lock+0x112)[0x2]\n"
      "/lib/x86_64-linux-gnu/libfontconfig.so.1(+0x914b)[0x3]\n";
  // What a thread says when the sweep asks where it waits.
  const auto waiting = [](const std::string& thread, const std::string& frames) {
    return "sweep: backtrace of a waiting thread " + thread + "\n  at SayWhereThisThreadWaits(int)\n" + frames;
  };
  struct Case {
    const char* what;
    const char* thread;
    const char* end;
    std::string said;
    bool ours;
  } cases[] = {
      {"a wait for a reply the X library lost, seen at both asks", "main", "deadline",
       waiting("t4_oom_sweep #7", xcb) + waiting("t4_oom_sweep #7", xcb) + signal + xcbFrames + ours, false},
      {"the X library waiting after the game thread's failure", "t4 game", "deadline",
       waiting("t4_oom_sweep #7", xcb) + waiting("t4_oom_sweep #7", xcb) + signal + xcbFrames + ours, true},
      // A freeze of ours with the window thread talking to the X server now and then.
      {"the window thread in the X library at one ask only", "main", "deadline",
       waiting("t4_oom_sweep #7", xcb) + waiting("t4_oom_sweep #7", ours) + signal + ours, true},
      {"fontconfig waiting on its own lock", "t4 font load", "deadline",
       waiting("t4 font load #9", fontconfig) + waiting("t4 font load #9", fontconfig) + signal +
           "/lib/x86_64-linux-gnu/libstdc++.so.6(_ZNSt6thread4joinEv+0x17)[0x4]\n",
       false},
      {"a wait in the program's own loop", "main", "deadline",
       signal + "/lib/x86_64-linux-gnu/libc.so.6(pthread_cond_clockwait+0x21f)[0x2]\n" + ours, true},
      {"the GL dispatcher's own exit", "main", "exit:255",
       "sweep: a library ended the process through exit(): /lib/x86_64-linux-gnu/libGLX.so.0\n", false},
      {"a status the program never ends with", "main", "exit:255", "", true},
      {"the X library's default handler's exit without the memory line", "main", "exit:1",
       "sweep: a library ended the process through exit(): /lib/x86_64-linux-gnu/libX11.so.6\n", true},
      {"the X library's assertion", "main", "signal:6",
       signal + "/lib/x86_64-linux-gnu/libc.so.6(abort+0xd3)[0x2]\n/lib/x86_64-linux-gnu/libX11.so.6(+0x43e4d)[0x3]\n",
       false},
      {"the C++ runtime's terminate", "main", "signal:6",
       signal +
           "/lib/x86_64-linux-gnu/libc.so.6(abort+0xd3)[0x2]\n/lib/x86_64-linux-gnu/libstdc++.so.6(+0xa1a3d)[0x3]\n",
       true},
      {"a crash in the program", "t4 game", "signal:11", signal + ours, true},
      {"SDL's look for the display that ran out", "main", "exit:1",
       "tarnwick4: no display: set DISPLAY or use --headless\n", false},
      {"no display after another thread's failure", "t4 game", "exit:1",
       "tarnwick4: no display: set DISPLAY or use --headless\n", true},
  };
  for (const Case& c : cases) {
    SweptRun r;
    r.end = c.end;
    r.said = c.said;
    r.refused = 1;  // each run reached its failing allocation
    EXPECT_EQ(!FaultOf(r, false, c.thread).empty(), c.ours) << c.what;
  }
}

// The sweep's count from a frame's start: nothing fails before the anchor, whatever was counted,
// and the count starts at the anchor.
TEST(AllocationSweepCounts, AnAnchoredCountStartsAtTheAnchor) {
  t4::test::FailAllocationsHere(1, 1);
  t4::test::CountFromAnchor();
  void* before[3];
  for (void*& p : before) p = std::malloc(16);
  t4::test::AnchorAllocations();
  void* first = std::malloc(16);
  void* second = std::malloc(16);
  t4::test::StopFailingAllocations();
  EXPECT_TRUE(before[0] && before[1] && before[2]) << "an allocation before the anchor failed";
  EXPECT_NE(first, nullptr) << "the first allocation after the anchor failed";
  EXPECT_EQ(second, nullptr) << "the second allocation after the anchor did not fail";
  for (void* p : before) std::free(p);
  std::free(first);
  std::free(second);
}

class AllocationSweep : public t4::test::ProgramRun {
 protected:
  // The runs of `counts` with `thread`'s allocations failing in `mode`, in the play `play`, headless
  // or on the X server `display`.
  std::vector<SweptRun> Sweep(const SweptThread& thread, const char* mode, const std::string& counts, const Play& play,
                              const std::string& displays) {
    const std::string dir = project.Path().string();
    // In a window, as on a machine without a GL driver: on the test's X server the driver is the
    // software one, which the game sets aside for its own drawing anyway, and whose load makes
    // two thirds of the window thread's allocations, more or fewer from run to run as its shader
    // cache fills, so that the counts drawn would fall in the driver more than in the game.
    const std::string noDriver = (project.Path() / "no_gl_driver").string();
    if (!displays.empty()) std::filesystem::create_directories(noDriver);
    // The synthesiser's parallel workers wait without spinning: their spin between renders cost
    // a tenth of each run's processor time, and the runs are many.
    const std::string command =
        "OMP_WAIT_POLICY=passive TARNWICK4_LOCK_DIR='" + dir + "' T4_SWEEP_THREAD='" + thread.name +
        "' T4_SWEEP_TERM=" + (thread.closedByTerm ? "1" : "0") + " T4_SWEEP_MODE=" + mode + " T4_SWEEP_COUNTS='" +
        counts + "' T4_SWEEP_KEYS='" + play.keys + "' T4_SWEEP_CLOSE_AT=" + std::to_string(play.closeAt) +
        " T4_SWEEP_JOBS=" + std::to_string(Jobs()) +
        (displays.empty()
             ? ""
             : " T4_SWEEP_DISPLAYS='" + displays + "' SDL_AUDIODRIVER=dummy LIBGL_DRIVERS_PATH='" + noDriver + "'") +
        " exec '" T4_SWEEP_PROGRAM "' " + (displays.empty() ? "--headless" : "--window") + " '" + dir + "' > '" + dir +
        "/sweep.txt' 2> '" + dir + "/sweep_stderr.txt' < /dev/null";
    const int status = t4::test::RunShell(command, 4 * 3600 * t4::test::Patience());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Read("sweep_stderr.txt");
    return ReadRuns(Read("sweep.txt"));
  }

  // Runs side by side: a run waits for its frames most of the time.
  static int Jobs() { return std::min(8, SWEEP_JOBS * t4::test::UsableCores()); }

  // `displays`: the X servers of the runs side by side, one each; none headless. `threads`: the
  // rows the play sweeps.
  void SweepEveryThread(const char* mode, const Play& play, const std::string& displays = "",
                        std::span<const SweptThread> threads = THREADS) {
    const bool once = std::string(mode) == "once";
    const std::string seedNote = "T4_SWEEP_SEED=" + std::to_string(SweepSeed()) + " draws these counts again";
    std::printf("sweep seed %llu (%s)\n", static_cast<unsigned long long>(SweepSeed()), seedNote.c_str());
    const char* only = std::getenv("T4_SWEEP_ONLY");
    for (const SweptThread& thread : threads) {
      if (!displays.empty() && !thread.windowed) continue;
      if (only && *only && std::string(only) != thread.name) continue;
      SCOPED_TRACE(thread.name);
      const std::vector<SweptRun> measured = Sweep(thread, mode, "0", play, displays);
      ASSERT_EQ(measured.size(), 1u) << Read("sweep_stderr.txt");
      // A play that stopped short of what its keys lead to (a menu changed under them) sweeps
      // less than it says.
      if (!thread.closedByTerm) {
        EXPECT_EQ(measured[0].reached, play.reached) << "the play did not reach what its keys lead to";
        EXPECT_EQ(measured[0].replays, play.replays) << "the play saved no replay";
      }
      ASSERT_EQ(FaultOf(measured[0], once, thread.name), "") << measured[0].end << "\n" << measured[0].said;
      // The threads of a name are counted apart: the sweep goes as far as the busiest.
      const uint64_t total = measured[0].most;
      EXPECT_TRUE(total > 0 || !thread.allocates) << "the play never saw the thread allocate";
      // A thread the play does not start (no Ogg song to ready), or that allocates nothing, is
      // swept when a play sees it allocate.
      if (total == 0) continue;
      std::mt19937_64 draw = Generator(thread.name, mode, !displays.empty());
      const bool request = thread.anchored == Anchored::REQUEST;
      const std::vector<uint64_t> counts =
          request ? std::vector<uint64_t>{} : Counts(total, measured[0].marks, draw, thread.light);
      const uint64_t bound = thread.light
                                 ? std::max<uint64_t>(1, (once ? LIGHT_PRESS_BOUND_ONCE : LIGHT_PRESS_BOUND_ON) /
                                                             (displays.empty() ? 1 : 5))
                                 : (once ? SWEEP_PRESS_BOUND_ONCE : SWEEP_PRESS_BOUND_ON) / (displays.empty() ? 1 : 4);
      const std::string anchored =
          thread.anchored == Anchored::NO
              ? ""
              : AnchoredCounts(measured[0].frames, total, request ? FileListFrames(play.keys) : PressFrames(play.keys),
                               thread.anchored == Anchored::FRAMES, bound, draw,
                               thread.light ? LIGHT_PRESS_SAMPLE : SWEEP_PRESS_SAMPLE);
      EXPECT_TRUE(!request || !anchored.empty()) << "the play's file list made the window thread do nothing";
      const std::string all = CountsText(counts) + (anchored.empty() || counts.empty() ? "" : ",") + anchored;
      uint64_t reached = 0;
      uint64_t runs = 0;
      for (const SweptRun& r : Sweep(thread, mode, all, play, displays)) {
        ++runs;
        if (r.refused > 0) ++reached;
        const std::string fault = FaultOf(r, once, thread.name);
        if (fault.empty()) continue;
        ADD_FAILURE() << thread.name << ", allocation " << r.count << " of " << total << " failing " << mode << ": "
                      << fault << " (" << seedNote << ")\n"
                      << r.said;
      }
      EXPECT_GT(reached, 0u) << "no run reached a failing allocation";
      std::printf("%s: %llu allocations, %llu counts, %llu runs reached a failure\n", thread.name,
                  static_cast<unsigned long long>(total), static_cast<unsigned long long>(runs),
                  static_cast<unsigned long long>(reached));
    }
  }

  // The second play's game: its first challenge stage the signpost stage with the message on the
  // hero's start and the clear to its right, every ranking kind taken part in; the options'
  // ranking entered by itself under the fixed name, so that no name entry asks.
  void WriteStageEndPlay() {
    cStage stage;
    ASSERT_TRUE(LoadSignpostStageOnTheHero(stage, ITEM_MESSAGE, MessageWaitingForAKey()));
    cItemDef clear;
    for (const cItemDef& item : stage.m_ItemPlaces)
      if (!item.m_Cmds.empty() && item.m_Cmds.At(0).m_cKind == ITEM_MESSAGE) clear = item;
    ASSERT_FALSE(clear.m_Cmds.empty()) << "the stage has no message";
    clear.m_Cmds.At(0).m_cKind = ITEMCMD_STAGE_CLEAR;
    clear.m_Cmds.At(0).m_Params.assign({1, 0, 0, 0, 0});
    clear.m_sBlockX = static_cast<int16_t>(clear.m_sBlockX + 3);
    stage.m_ItemPlaces.push_back(clear);
    stage.m_RankingKinds.assign(STAGE_RANKING_KINDS, 1);
    stage.m_nShowStageCaption = 0;
    stage.m_nShowStartCaption = 0;
    stage.m_nShowClearCaption = 0;
    ASSERT_TRUE(stage.SaveToFile((project.Path() / "data/stg4/c01-1.stg4_001").string().c_str()));
    cOptionData options;
    options.m_nRankingMode = 3;
    ASSERT_TRUE(options.SaveToFile((project.Path() / "user_data/Option.dat").string().c_str()));
  }

  // Item-command kind of the message, and its parameters for one that waits for a key (duration
  // 0) and freezes the stage meanwhile.
  static constexpr int8_t ITEM_MESSAGE = CMD_MESSAGE - ITEMCMD_KIND_OFFSET;
  static std::vector<int32_t> MessageWaitingForAKey() {
    std::vector<int32_t> params(19, 0);
    params[8] = 1;
    return params;
  }
};

TEST_F(AllocationSweep, AnAllocationFailingOnceEndsInOrderOnEveryThread) { SweepEveryThread("once", HEADLESS_PLAY); }

TEST_F(AllocationSweep, AThreadWhoseAllocationsFailFromAnyCountOnEndsInOrder) { SweepEveryThread("on", HEADLESS_PLAY); }

TEST_F(AllocationSweep, AnAllocationFailingOnceEndsInOrderAtAStageEnd) {
  WriteStageEndPlay();
  SweepEveryThread("once", HEADLESS_STAGE_END_PLAY, "", STAGE_END_THREADS);
}

TEST_F(AllocationSweep, AThreadWhoseAllocationsFailFromAnyCountOnEndsInOrderAtAStageEnd) {
  WriteStageEndPlay();
  SweepEveryThread("on", HEADLESS_STAGE_END_PLAY, "", STAGE_END_THREADS);
}

// The same in a window on a private X server of the test's own.
class WindowAllocationSweep : public AllocationSweep {
 protected:
  void SweepInAWindow(const char* mode, const Play& play = WINDOW_PLAY,
                      std::span<const SweptThread> threads = THREADS) {
    if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
    // A server for each run side by side: a window that another takes the focus from is a game in
    // the background, which waits.
    std::vector<std::unique_ptr<t4::test::Xvfb>> servers;
    std::string displays;
    for (int i = 0; i < Jobs(); ++i) {
      servers.push_back(std::make_unique<t4::test::Xvfb>(800, 600));
      ASSERT_FALSE(servers.back()->Display().empty()) << servers.back()->Status();
      displays += servers.back()->Display() + " ";
    }
    SweepEveryThread(mode, play, displays, threads);
  }
};

TEST_F(WindowAllocationSweep, AnAllocationFailingOnceEndsInOrderOnEveryThread) { SweepInAWindow("once"); }

TEST_F(WindowAllocationSweep, AThreadWhoseAllocationsFailFromAnyCountOnEndsInOrder) { SweepInAWindow("on"); }

TEST_F(WindowAllocationSweep, AnAllocationFailingOnceEndsInOrderAtAStageEnd) {
  WriteStageEndPlay();
  SweepInAWindow("once", WINDOW_STAGE_END_PLAY, STAGE_END_THREADS);
}

TEST_F(WindowAllocationSweep, AThreadWhoseAllocationsFailFromAnyCountOnEndsInOrderAtAStageEnd) {
  WriteStageEndPlay();
  SweepInAWindow("on", WINDOW_STAGE_END_PLAY, STAGE_END_THREADS);
}

}  // namespace
