// The program as main runs it, run once per count with one thread's allocations failing at that
// count (support/failing_allocation.h): T4_SWEEP_THREAD names the thread ("main" for the main
// thread alone, the window thread; this program's own name for it and the threads that carry its
// name), T4_SWEEP_COUNTS the counts ("1-50,70,90-95"; 0 fails
// nothing and only counts), T4_SWEEP_MODE "once" (that allocation alone fails) or "on" (it and
// every later one of the thread fail). Each run is a fork of this process, made before any thread
// exists, so that loading and linking the program are paid once; its own count starts at the
// fork for the main thread, at a thread's naming for the others. The same arguments as the program.
// T4_SWEEP_JOBS runs (1 by default) go side by side, the first in the game folder given, each other
// in a copy of it of its own (made under .sweep in that folder), with its own lock, and on the X
// server of its place in T4_SWEEP_DISPLAYS (":1 :2 ..."; DISPLAY when it names none).
// T4_SWEEP_KEYS is the play's key stream from the program's first frame (support/demo_plays.h's
// spans), set before each frame through the program's seam; no key is down past its end. A span
// may also hold E, which no key of the game's has: the file list that a press of those frames
// opens is answered by End before its Return, which chooses its last file.
// In a window (no --headless), each dialog or box the program draws there is answered by Return,
// and T4_SWEEP_CLOSE_AT=FRAME asks for the window's close from that frame of the play on, as its
// close box does.
//
// For each count, one line on stdout, in the order the runs end:
//   sweep COUNT END REFUSED COUNTED MOST MAIN SAVED SAVE_FAILED REACHED REPLAYS TOLD
// END is "exit:S", "signal:N" or "deadline" (the run had not ended after T4_SWEEP_DEADLINE
// seconds, 60 by default, stretched at a lower priority, and was killed, after an abort that
// says where it stood). With T4_SWEEP_TERM=1 the
// run is closed by a TERM, as a desktop's log-out closes it, once its game thread plays; REFUSED and COUNTED the
// allocations refused and counted on the thread (on all threads of its name), MOST the most
// counted on one of them, MAIN those on the main thread (when it is one of them); SAVED 1 when the run left
// user_data\Window.dat (removed before each run), SAVE_FAILED 1 when its report log says that file could not be
// written; REACHED what the play reached, as bits: 1 a stage in play, 2 its pause menu, 4 the title
// again after it, 8 a presentation on the pause thread, 16 the rankings on their thread, 32 a
// replay chosen at the title played; REPLAYS the replay files it left in user_data\rpl4 (emptied before each run);
// TOLD 1 when its report log has the out-of-memory line or its stderr the out-of-memory box.
// Then one line of where the play pressed its keys, for the measuring run (count 0); bare for the
// others:
//   marks M1 M2 ...
// each M the thread's allocations counted (MOST) before a frame whose keys are not all up and
// differ from the frame before's, the distinct ones in increasing order: that press's handling
// takes the counts just after. And, for the measuring run, where each frame of the play began:
//   frames C0 C1 ...
// each C the thread's allocations counted (MOST) when frame 0, 1, ... began.
// A run that ended by a signal or a deadline, or said a glibc or C++ runtime fatal, or ended in
// status 1 without telling memory run out, or in any status but 0 and 1, is followed by its
// stderr's last lines, each as "| LINE": an abort's backtrace among them.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/ui/dialog_host.h"
#include "platform/window/input_devices.h"
#include "stage/game.h"
#include "stage/scene_play.h"
#include "support/demo_plays.h"
#include "support/failing_allocation.h"
#include "support/patience.h"

// src/app/main.cpp's main, renamed for this program, and its call of RunProgram, which this
// program makes (tests/app/CMakeLists.txt).
int ProgramMain(int argc, char** argv);
int RunScriptedProgram(const RUNOPTIONS& options);

namespace {

namespace fs = std::filesystem;

// What glibc and the C++ runtime say before they end a process of themselves.
const char* const FATAL_WORDS[] = {"terminate called",
                                   "failed to register TLS destructor",
                                   "malloc(): ",
                                   "free(): ",
                                   "double free",
                                   "corrupted",
                                   "sweep: a thread-exit destructor registered by the program"};
constexpr size_t TAIL_LINES = 80;
// A run that froze says where each of its threads waited.
constexpr size_t FROZEN_TAIL_LINES = 1500;

// The innermost frames and the outermost: a recursion that overflowed the stack has thousands
// between, and where it began is in the outermost.
constexpr int INNER_FRAMES = 24;
constexpr int OUTER_FRAMES = 24;
void* g_frames[1 << 17];
// Set once exit() has begun: the static objects made before main are destroyed after it.
volatile sig_atomic_t g_bExiting = 0;

void SayBacktrace(int number) {
  static const char head[] = "sweep: backtrace of the signal\n";
  static const char exiting[] = "sweep: the process was exiting (the static objects' destructors)\n";
  static const char skipped[] = "...\n";
  if (g_bExiting && write(2, exiting, sizeof exiting - 1) < 0) {
  }
  if (write(2, head, sizeof head - 1) < 0) {
  }
  const int n = backtrace(g_frames, static_cast<int>(std::size(g_frames)));
  if (n <= INNER_FRAMES + OUTER_FRAMES) {
    backtrace_symbols_fd(g_frames, n, 2);
  } else {
    backtrace_symbols_fd(g_frames, INNER_FRAMES, 2);
    if (write(2, skipped, sizeof skipped - 1) < 0) {
    }
    backtrace_symbols_fd(g_frames + n - OUTER_FRAMES, OUTER_FRAMES, 2);
  }
  signal(number, SIG_DFL);
  raise(number);
}

// Where a thread of a run that froze stands: asked by the sweep (SIGUSR2), one thread after another,
// before the abort that ends the run. The innermost frames only.
constexpr int WAITING_FRAMES = 12;
void SayWhereThisThreadWaits(int) {
  static const char head[] = "sweep: backtrace of a waiting thread ";
  // "NAME #ID": the thread's id tells apart threads of one name between the sweep's two asks.
  char line[48] = {};
  prctl(PR_GET_NAME, line, 0, 0, 0);
  size_t at = std::strlen(line);
  line[at++] = ' ';
  line[at++] = '#';
  char digits[16];
  size_t n = 0;
  for (auto id = static_cast<unsigned long>(syscall(SYS_gettid)); n == 0 || id > 0; id /= 10)
    digits[n++] = static_cast<char>('0' + id % 10);
  while (n > 0) line[at++] = digits[--n];
  line[at++] = '\n';
  if (write(2, head, sizeof head - 1) < 0 || write(2, line, at) < 0) {
  }
  void* frames[WAITING_FRAMES];
  backtrace_symbols_fd(frames, backtrace(frames, WAITING_FRAMES), 2);
}

void SayBacktraceOnCrash() {
  // The unwinder is loaded now, while memory is there: backtrace() loads it at its first call.
  void* frames[4];
  backtrace(frames, 4);
  // On a stack of its own, for a stack that overflowed (a recursion on failed allocations).
  static char stack[256 * 1024];
  const stack_t own{stack, 0, sizeof stack};
  sigaltstack(&own, nullptr);
  struct sigaction action {};
  action.sa_handler = &SayBacktrace;
  action.sa_flags = SA_ONSTACK;
  for (const int s : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP}) sigaction(s, &action, nullptr);
  struct sigaction waiting {};
  waiting.sa_handler = &SayWhereThisThreadWaits;
  waiting.sa_flags = SA_RESTART;
  sigaction(SIGUSR2, &waiting, nullptr);
}

// One run's failing allocation: the thread's `count`-th, from its start or, with `frame` 0 or more,
// from the start of that frame of the play.
struct SweptCount {
  int32_t frame;
  uint64_t count;
};

std::vector<SweptCount> ReadCounts(const char* text) {
  std::vector<SweptCount> counts;
  std::istringstream list(text);
  for (std::string item; std::getline(list, item, ',');) {
    const size_t slash = item.find('/');
    const int32_t frame = slash == std::string::npos ? -1 : std::atoi(item.c_str());
    const char* range = item.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    const char* dash = std::strchr(range, '-');
    const uint64_t first = std::strtoull(range, nullptr, 10);
    const uint64_t last = dash ? std::strtoull(dash + 1, nullptr, 10) : first;
    for (uint64_t c = first; c <= last; ++c) counts.push_back(SweptCount{frame, c});
  }
  return counts;
}

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

// Whether process `pid` has a thread named "t4 game" (it names itself once start-up is done).
bool GamePlays(pid_t pid) {
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "t4 game") return true;
  }
  return false;
}

// The lines of `said` that a backtrace gave for this program's own frames ("PROGRAM(+0xOFFSET)"),
// named by addr2line; the others as they are.
std::string NameFrames(const std::string& said) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<std::string> lines;
  std::vector<size_t> ours;
  std::string offsets;
  std::istringstream in(said);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.rfind(self + "(+0x", 0) == 0 ? self.size() + 2 : std::string::npos;
    if (line.rfind(self + "(_Z", 0) == 0) {
      // An exported frame: its name, readable.
      const std::string mangled = line.substr(self.size() + 1, line.find('+', self.size()) - self.size() - 1);
      int failed = 0;
      if (char* name = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &failed)) {
        line = std::string("  at ") + name;
        std::free(name);
      }
    } else if (at != std::string::npos) {
      // The return address, one byte back into the call.
      const uint64_t offset = std::strtoull(line.c_str() + at, nullptr, 16);
      char hex[24];
      std::snprintf(hex, sizeof hex, " 0x%llx", static_cast<unsigned long long>(offset - 1));
      offsets += hex;
      ours.push_back(lines.size());
    }
    lines.push_back(line);
  }
  if (!ours.empty()) {
    std::string names;
    if (FILE* named = popen(("addr2line -C -f -a -e '" + self + "'" + offsets + " 2> /dev/null").c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, named)) > 0;) names.append(buffer, n);
      pclose(named);
    }
    // Three lines per address: the address, the function, the file and line.
    std::istringstream named(names);
    for (const size_t i : ours) {
      std::string address, function, place;
      if (!std::getline(named, address) || !std::getline(named, function) || !std::getline(named, place)) break;
      lines[i] = "  at " + function;
    }
  }
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The keys of each frame of the play, read before the first run (a run allocates nothing for them).
std::vector<t4::test::KeyFrame> g_PlayKeys;
// The frames of the play whose span holds E: a file list opened by their press chooses its last
// file.
std::vector<bool> g_PickLastFile;

std::vector<bool> FramesPickingTheLastFile(const char* script) {
  std::vector<bool> frames;
  std::istringstream in(script);
  for (std::string span; in >> span;)
    frames.insert(frames.end(), static_cast<size_t>(std::atoi(span.c_str())), span.find('E') != std::string::npos);
  return frames;
}

// What the play reached, as the thread that shows the frames saw it before each: shared with the
// parent.
constexpr uint32_t REACHED_STAGE = 1;         // a stage in play
constexpr uint32_t REACHED_PAUSE = 2;         // its pause menu
constexpr uint32_t REACHED_TITLE = 4;         // the title again, after the pause menu
constexpr uint32_t REACHED_PRESENTATION = 8;  // a frame of a presentation, shown by the pause thread
constexpr uint32_t REACHED_RANKINGS = 16;     // a frame of the rankings, shown by their thread
constexpr uint32_t REACHED_REPLAY = 32;       // a replay chosen at the title, played
volatile uint32_t* g_lpReached = nullptr;

void NoteWhatThePlayReached() {
  const int state = g_Game.m_nScene == SCENE_PLAY && g_lpScenePlay ? g_lpScenePlay->m_nState : -1;
  uint32_t reached = *g_lpReached;
  if (state == PLAY_PLAY) reached |= REACHED_STAGE;
  if (state == PLAY_PAUSE) reached |= REACHED_PAUSE;
  if (g_Game.m_nScene == SCENE_TITLE && (reached & REACHED_PAUSE)) reached |= REACHED_TITLE;
  if (state == PLAY_PLAY && g_Game.m_nTitleChoice == TITLE_CHOICE_REPLAY) reached |= REACHED_REPLAY;
  // The thread that reads the frame's keys is the one that shows it.
  char name[16] = {};
  prctl(PR_GET_NAME, name, 0, 0, 0);
  if (std::strcmp(name, "t4 pause") == 0) reached |= REACHED_PRESENTATION;
  if (std::strcmp(name, "t4 ranking") == 0) reached |= REACHED_RANKINGS;
  *g_lpReached = reached;
}

// Where the play presses its keys, as the swept thread's allocations counted by then (the most on
// one thread of its name), noted by the measuring run (count 0) before each frame whose keys are
// not all up and differ from the frame before's: the handling of each press, the very thing the
// play is made to reach, begins just after. Shared with the parent, and of a fixed size: noting
// allocates nothing.
constexpr size_t MOST_MARKS = 64;
struct PressMarks {
  uint32_t noted;
  uint64_t at[MOST_MARKS];
  // Where each frame began, the same count.
  uint32_t frames;
  uint64_t frameAt[4096];
};
volatile PressMarks* g_lpMarks = nullptr;
t4::test::SharedAllocationCounts* g_lpCounts = nullptr;
bool g_bMarking = false;
int32_t g_nLastMarked = -1;

bool SameKeys(const t4::test::KeyFrame& a, const t4::test::KeyFrame& b) {
  return a.dir == b.dir && a.buttons == b.buttons && a.keys == b.keys;
}

// The frame from whose start the run's count is taken (-1: the thread's start).
int32_t g_nAnchorFrame = -1;

void MarkAPress(int32_t frame, const t4::test::KeyFrame& k) {
  if (frame == g_nAnchorFrame) {
    t4::test::AnchorAllocations();
    g_nAnchorFrame = -1;
  }
  if (g_bMarking && frame >= 0 && static_cast<uint32_t>(frame) == g_lpMarks->frames &&
      g_lpMarks->frames < std::size(g_lpMarks->frameAt)) {
    g_lpMarks->frameAt[g_lpMarks->frames] = __atomic_load_n(&g_lpCounts->most, __ATOMIC_RELAXED);
    g_lpMarks->frames = g_lpMarks->frames + 1;
  }
  if (!g_bMarking || frame == g_nLastMarked || SameKeys(k, t4::test::KeyFrame{})) return;
  const t4::test::KeyFrame before = frame > 0 ? g_PlayKeys[static_cast<size_t>(frame) - 1] : t4::test::KeyFrame{};
  if (SameKeys(k, before) || g_lpMarks->noted >= MOST_MARKS) return;
  g_nLastMarked = frame;
  g_lpMarks->at[g_lpMarks->noted] = __atomic_load_n(&g_lpCounts->most, __ATOMIC_RELAXED);
  g_lpMarks->noted = g_lpMarks->noted + 1;
}

// In a window: the window's close is asked for from this frame of the play on (-1: never), as the
// desktop's close box asks; the thread that answers the dialogs sends it, so that the swept
// thread's allocations are not the sending's.
int32_t g_nCloseAtFrame = -1;
std::atomic<bool> g_bCloseWanted{false};
// Set from a frame whose press opens a file list to choose the last file of, until that dialog is
// answered: in a window by the thread that answers the dialogs, headless by the step queued for
// the unattended dialogs.
std::atomic<bool> g_bPickLastFile{false};
int32_t g_nLastFilePicked = -1;

// The seam of the run: the keys of frame `frame`, all others up.
void SetKeysOfFrame(int32_t frame) {
  NoteWhatThePlayReached();
  if (g_nCloseAtFrame >= 0 && frame >= g_nCloseAtFrame) g_bCloseWanted.store(true);
  const t4::test::KeyFrame k = frame >= 0 && static_cast<size_t>(frame) < g_PlayKeys.size()
                                   ? g_PlayKeys[static_cast<size_t>(frame)]
                                   : t4::test::KeyFrame{};
  MarkAPress(frame, k);
  const bool pick =
      frame >= 0 && static_cast<size_t>(frame) < g_PickLastFile.size() && g_PickLastFile[static_cast<size_t>(frame)];
  if (pick && frame != g_nLastFilePicked + 1) {
    // The first frame of the span: the press that opens the list comes after this seam.
    g_bPickLastFile.store(true);
    if (auto* unattended = dynamic_cast<t4::platform::ui::ScriptedDialogHost*>(&t4::platform::ui::GetDialogHost()))
      unattended->Key(VK_END);
  }
  if (pick) g_nLastFilePicked = frame;
  using t4::platform::SetKeyDown;
  SetKeyDown(VK_LEFT, k.dir & 1);
  SetKeyDown(VK_RIGHT, k.dir & 2);
  SetKeyDown(VK_UP, k.dir & 4);
  SetKeyDown(VK_DOWN, k.dir & 8);
  SetKeyDown('Z', k.buttons & 1);
  SetKeyDown('X', k.buttons & 2);
  SetKeyDown(VK_SPACE, k.keys & t4::test::KEY_PAUSE);
  SetKeyDown(VK_F1, k.keys & t4::test::KEY_SAVE_REPLAY);
}

}  // namespace

int RunScriptedProgram(const RUNOPTIONS& options) {
  // main's own options, which it holds for the run: set here, they cost the run no allocation.
  const_cast<RUNOPTIONS&>(options).lpfnBeforeFrame = &SetKeysOfFrame;
  return RunProgram(options);
}

// Every thread gets a stack of its own for the signals too, so that one that overflows its stack
// (a recursion on failed allocations) still says where. Mapped, not allocated: the sweep counts
// allocations.
namespace {
constexpr size_t SIGNAL_STACK_BYTES = 256 * 1024;
struct Start {
  void* (*routine)(void*);
  void* arg;
};
void* StartWithSignalStack(void* start) {
  const Start s = *static_cast<Start*>(start);
  munmap(start, sizeof(Start));
  void* stack = mmap(nullptr, SIGNAL_STACK_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (stack != MAP_FAILED) {
    const stack_t own{stack, 0, SIGNAL_STACK_BYTES};
    sigaltstack(&own, nullptr);
  }
  return s.routine(s.arg);
}
}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  void* start = mmap(nullptr, sizeof(Start), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) return create(thread, attr, routine, arg);
  *static_cast<Start*>(start) = Start{routine, arg};
  const int made = create(thread, attr, &StartWithSignalStack, start);
  if (made != 0) munmap(start, sizeof(Start));
  return made;
}

// A yield gives the processor up for a moment instead of returning at once on an idle core: the
// system report's second of measuring the processor clock, a loop of yields, would otherwise cost
// a second of processor time, most of a run's, and the runs are many.
extern "C" int sched_yield() {
  const timespec moment{0, 200'000};
  nanosleep(&moment, nullptr);
  return 0;
}

namespace {

// A dialog or box drawn in the window waits for a key: each one that opens is answered by Return
// (its default button: the replay saved under the name it offers, the close question's yes, the
// box's OK) from a thread of the sweep's own, which also sends the window's close when the play
// asks for it. Each dialog starts the text input as it opens. It is answered only once the window
// shows it: a box that waits unseen (a black window, a frame without it) is a player left with a
// window that answers nothing, and the run freezes.
std::atomic<uint32_t> g_nDialogsOpened{0};
std::atomic<uint32_t> g_nDialogsShown{0};

// The dialogs' caption bar, painted on every dialog and box, and how much of it a frame that shows
// one holds at the least (a caption bar is some thousands of pixels).
constexpr uint32_t DIALOG_CAPTION = 0x0A246A;
constexpr size_t CAPTION_PIXELS = 1000;

}  // namespace

extern "C" void SDL_StartTextInput(void) {
  using Start = void (*)();
  static const auto start = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "SDL_StartTextInput"));
  start();
  g_nDialogsOpened.fetch_add(1);
}

// Every frame the window shows goes through here (the game's, a dialog's over it).
extern "C" int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
  using Update = int (*)(SDL_Texture*, const SDL_Rect*, const void*, int);
  static const auto update = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateTexture"));
  const int done = update(texture, rect, pixels, pitch);
  const uint32_t opened = g_nDialogsOpened.load();
  int w = 0, h = 0;
  if (done == 0 && opened > g_nDialogsShown.load() && pixels &&
      SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) == 0) {
    if (rect) {
      w = rect->w;
      h = rect->h;
    }
    size_t caption = 0;
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pixels) + size_t(y) * pitch);
      for (int x = 0; x < w; ++x) caption += (row[x] & 0xFFFFFF) == DIALOG_CAPTION ? 1 : 0;
    }
    if (caption >= CAPTION_PIXELS) g_nDialogsShown.store(opened);
  }
  return done;
}

// A thread_local of the program's with a destructor registers it at its first use, wherever that
// is, and the registration allocates: where memory is out glibc ends the process. Only a run whose
// failing allocation is that very one would show it, so every registration the program makes
// itself (not a library beside it) is said, in every run.
extern void* __dso_handle;
extern "C" int __cxa_thread_atexit_impl(void (*destructor)(void*), void* object, void* dso) {
  using Register = int (*)(void (*)(void*), void*, void*);
  static const auto next = reinterpret_cast<Register>(dlsym(RTLD_NEXT, "__cxa_thread_atexit_impl"));
  static const char said[] = "sweep: a thread-exit destructor registered by the program\n";
  if (dso == &__dso_handle) {
    if (write(2, said, sizeof said - 1) < 0) {
    }
    void* frames[8];
    backtrace_symbols_fd(frames, backtrace(frames, 8), 2);
  }
  return next(destructor, object, dso);
}

// A library that ends the process itself on its own failed allocation does so through exit() (the
// GL dispatcher does, with status 255, while it picks the driver): the program's own ends go through
// _exit, or through exit() from this program's main. The line names the library. The real exit is
// looked up before the first run, and naming the caller allocates nothing.
using ExitFn = void (*)(int);
ExitFn g_lpfnRealExit = nullptr;
extern "C" [[noreturn]] void exit(int status) noexcept {
  Dl_info caller{};
  Dl_info program{};
  if (dladdr(__builtin_return_address(0), &caller) != 0 && dladdr(&__dso_handle, &program) != 0 &&
      caller.dli_fbase != program.dli_fbase && caller.dli_fname) {
    static const char head[] = "sweep: a library ended the process through exit(): ";
    if (write(2, head, sizeof head - 1) < 0 || write(2, caller.dli_fname, std::strlen(caller.dli_fname)) < 0 ||
        write(2, "\n", 1) < 0) {
    }
  }
  g_lpfnRealExit(status);
  __builtin_unreachable();
}

namespace {

void PushKey(SDL_EventType type, SDL_Scancode scancode = SDL_SCANCODE_RETURN, SDL_Keycode sym = SDLK_RETURN) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  SDL_PushEvent(&e);
}

void* AnswerDialogs(void*) {
  prctl(PR_SET_NAME, "sweep answers", 0, 0, 0);
  uint32_t answered = 0;
  bool closeSent = false;
  for (;;) {
    const timespec moment{0, 20'000'000};
    nanosleep(&moment, nullptr);
    if (!closeSent && g_bCloseWanted.load()) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      closeSent = SDL_PushEvent(&quit) == 1;
    }
    if (std::min(g_nDialogsOpened.load(), g_nDialogsShown.load()) > answered) {
      if (g_bPickLastFile.exchange(false)) {
        PushKey(SDL_KEYDOWN, SDL_SCANCODE_END, SDLK_END);
        PushKey(SDL_KEYUP, SDL_SCANCODE_END, SDLK_END);
      }
      PushKey(SDL_KEYDOWN);
      PushKey(SDL_KEYUP);
      ++answered;
    }
  }
  return nullptr;
}

// What one run shares with the sweep, mapped before its fork.
struct RunShared {
  t4::test::SharedAllocationCounts counts;
  uint32_t reached;
  PressMarks marks;
};

// A run under way: runs side by side each play in a copy of the game folder of their own.
struct Slot {
  fs::path project;
  std::string display;
  RunShared* shared = nullptr;
  pid_t child = -1;
  int err = -1;
  SweptCount count{-1, 0};
  int64_t deadlineMs = 0;
  bool term = false;
  std::string said;
};

bool Contains(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }

// The run's report: the lines described at the top of this file.
void Report(Slot& slot, int status, bool ended) {
  const fs::path save = slot.project / "user_data" / "Window.dat";
  const fs::path replays = slot.project / "user_data" / "rpl4";
  const std::string end = !ended                ? "deadline"
                          : WIFSIGNALED(status) ? "signal:" + std::to_string(WTERMSIG(status))
                                                : "exit:" + std::to_string(WEXITSTATUS(status));
  bool fatal = !ended || WIFSIGNALED(status);
  for (const char* words : FATAL_WORDS) fatal = fatal || Contains(slot.said, words);
  const std::string log = ReadFile(slot.project / "Report_Game.txt");
  const bool saveFailed =
      Contains(log, "Window.dat の書き込みに失敗") || Contains(log, "Window.dat could not be written");
  // The out-of-memory line in the report log (in the lines' language, the log in Shift-JIS), or its
  // box: its text goes to stderr too, in UTF-8.
  const bool told = Contains(log, "メモリが不足しています") || Contains(log, "Out of memory: the game closes") ||
                    Contains(slot.said, reinterpret_cast<const char*>(u8"メモリが不足しています")) ||
                    Contains(slot.said, "Out of memory: the game closes");
  size_t replaysSaved = 0;
  std::error_code ignored;
  for (const auto& file : fs::directory_iterator(replays, ignored)) replaysSaved += file.is_regular_file() ? 1 : 0;
  const RunShared& shared = *slot.shared;
  const std::string count = (slot.count.frame >= 0 ? std::to_string(slot.count.frame) + "/" : std::string()) +
                            std::to_string(slot.count.count);
  std::printf("sweep %s %s %llu %llu %llu %llu %d %d %u %zu %d\n", count.c_str(), end.c_str(),
              static_cast<unsigned long long>(__atomic_load_n(&shared.counts.failed, __ATOMIC_RELAXED)),
              static_cast<unsigned long long>(__atomic_load_n(&shared.counts.counted, __ATOMIC_RELAXED)),
              static_cast<unsigned long long>(__atomic_load_n(&shared.counts.most, __ATOMIC_RELAXED)),
              static_cast<unsigned long long>(__atomic_load_n(&shared.counts.planner, __ATOMIC_RELAXED)),
              fs::exists(save) ? 1 : 0, saveFailed ? 1 : 0, static_cast<unsigned>(shared.reached), replaysSaved,
              told ? 1 : 0);
  std::printf("marks");
  uint64_t marked = 0;
  for (uint32_t i = 0; i < std::min<uint32_t>(shared.marks.noted, MOST_MARKS); ++i) {
    const uint64_t at = shared.marks.at[i];
    if (i == 0 || at > marked) std::printf(" %llu", static_cast<unsigned long long>(at));
    marked = std::max(marked, at);
  }
  std::printf("\n");
  if (shared.marks.frames > 0) {
    std::printf("frames");
    for (uint32_t i = 0; i < std::min<uint32_t>(shared.marks.frames, std::size(shared.marks.frameAt)); ++i)
      std::printf(" %llu", static_cast<unsigned long long>(shared.marks.frameAt[i]));
    std::printf("\n");
  }
  // What a run said that ended in status 1 without telling memory run out, or in a status the
  // program never ends with, says why it ended.
  if (fatal || (end == "exit:1" && !told) || (end != "exit:0" && end != "exit:1")) {
    std::deque<std::string> tail;
    std::istringstream lines(NameFrames(slot.said));
    for (std::string line; std::getline(lines, line);) {
      tail.push_back(line);
      if (tail.size() > (end == "deadline" ? FROZEN_TAIL_LINES : TAIL_LINES)) tail.pop_front();
    }
    for (const std::string& line : tail) std::printf("| %s\n", line.c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  g_lpfnRealExit = reinterpret_cast<ExitFn>(dlsym(RTLD_NEXT, "exit"));
  const char* thread = std::getenv("T4_SWEEP_THREAD");
  const char* countsText = std::getenv("T4_SWEEP_COUNTS");
  const char* mode = std::getenv("T4_SWEEP_MODE");
  if (!thread || !countsText || !mode || (std::strcmp(mode, "once") != 0 && std::strcmp(mode, "on") != 0)) {
    std::fprintf(stderr, "sweep: set T4_SWEEP_THREAD, T4_SWEEP_COUNTS and T4_SWEEP_MODE (once or on)\n");
    return 2;
  }
  const bool once = std::strcmp(mode, "once") == 0;
  const char* termText = std::getenv("T4_SWEEP_TERM");
  const bool term = termText && std::strcmp(termText, "1") == 0;
  const char* deadlineText = std::getenv("T4_SWEEP_DEADLINE");
  const int64_t deadlineMs = int64_t{deadlineText ? std::atoi(deadlineText) : 60} * 1000 * t4::test::Patience();
  const char* jobsText = std::getenv("T4_SWEEP_JOBS");
  const size_t jobs = std::clamp(jobsText ? std::atoi(jobsText) : 1, 1, 32);
  const char* closeText = std::getenv("T4_SWEEP_CLOSE_AT");
  g_nCloseAtFrame = closeText ? std::atoi(closeText) : -1;
  bool headless = false;
  for (int i = 1; i < argc; ++i) headless = headless || std::strcmp(argv[i], "--headless") == 0;
  // The project folder is the last argument, as for the program.
  const fs::path project = argc > 1 ? fs::path(argv[argc - 1]) : fs::current_path();
  if (const char* keys = std::getenv("T4_SWEEP_KEYS")) {
    g_PlayKeys = t4::test::KeysFromScript(keys);
    g_PickLastFile = FramesPickingTheLastFile(keys);
  }

  std::vector<std::string> displays;
  if (const char* listed = std::getenv("T4_SWEEP_DISPLAYS")) {
    std::istringstream words(listed);
    for (std::string display; words >> display;) displays.push_back(display);
  }
  // The first run plays in the folder given, the others each in a copy of it made now.
  std::vector<Slot> slots(jobs);
  for (size_t i = 0; i < jobs; ++i) {
    void* shared = mmap(nullptr, sizeof(RunShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return 2;
    slots[i].shared = static_cast<RunShared*>(shared);
    slots[i].project = project;
    slots[i].display = i < displays.size() ? displays[i] : "";
    if (i == 0) continue;
    slots[i].project = project / ".sweep" / std::to_string(i);
    std::error_code error;
    fs::create_directories(slots[i].project, error);
    for (const auto& entry : fs::directory_iterator(project, error))
      if (entry.path().filename() != ".sweep")
        fs::copy(entry.path(), slots[i].project / entry.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error) {
      std::fprintf(stderr, "sweep: cannot copy the game folder: %s\n", error.message().c_str());
      return 2;
    }
  }

  const std::vector<SweptCount> counts = ReadCounts(countsText);
  size_t next = 0;
  size_t running = 0;
  for (;;) {
    // Runs started while a slot is free.
    for (Slot& slot : slots) {
      if (slot.child >= 0 || next >= counts.size()) continue;
      const SweptCount count = counts[next++];
      std::error_code ignored;
      fs::remove(slot.project / "user_data" / "Window.dat", ignored);
      fs::remove_all(slot.project / "user_data" / "rpl4", ignored);
      fs::remove(slot.project / "Report_Game.txt", ignored);
      *slot.shared = {};
      int err[2];
      if (pipe2(err, O_CLOEXEC) != 0) return 2;
      std::fflush(nullptr);
      const pid_t child = fork();
      if (child < 0) return 2;
      if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(err[1], 2);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        SayBacktraceOnCrash();
        atexit([] { g_bExiting = 1; });
        // The copy's own folder and lock: runs side by side are no second copies of each other.
        const std::string folder = slot.project.string();
        setenv("TARNWICK4_LOCK_DIR", folder.c_str(), 1);
        // And its own screen: a window that another takes the focus from is a game in the
        // background, which waits.
        if (!slot.display.empty()) setenv("DISPLAY", slot.display.c_str(), 1);
        argv[argc - 1] = const_cast<char*>(folder.c_str());
        g_lpReached = &slot.shared->reached;
        g_lpMarks = &slot.shared->marks;
        g_lpCounts = &slot.shared->counts;
        if (!headless) {
          pthread_t answerer;
          pthread_create(&answerer, nullptr, &AnswerDialogs, nullptr);
        }
        t4::test::ShareAllocationCounts(&slot.shared->counts);
        g_bMarking = count.count == 0;
        const uint64_t after = count.count == 0 ? UINT64_MAX : count.count - 1;
        if (std::strcmp(thread, "main") == 0)
          t4::test::FailAllocationsHere(after, once ? 1 : UINT64_MAX);
        else
          t4::test::FailAllocations(thread, 1, after, once ? 1 : UINT64_MAX);
        if (count.frame >= 0) {
          g_nAnchorFrame = count.frame;
          t4::test::CountFromAnchor();
        }
        std::exit(ProgramMain(argc, argv));
      }
      close(err[1]);
      slot.child = child;
      slot.err = err[0];
      slot.count = count;
      slot.deadlineMs = NowMs() + deadlineMs;
      slot.term = term;
      slot.said.clear();
      ++running;
    }
    if (running == 0) break;
    // What the runs say, until one ends or reaches its deadline.
    std::vector<pollfd> polled;
    bool termPending = false;
    int64_t soonest = INT64_MAX;
    for (Slot& slot : slots) {
      if (slot.child < 0) continue;
      if (slot.term && GamePlays(slot.child)) {
        kill(slot.child, SIGTERM);
        slot.term = false;
      }
      termPending = termPending || slot.term;
      soonest = std::min(soonest, slot.deadlineMs);
      polled.push_back(pollfd{slot.err, POLLIN, 0});
    }
    const int64_t left = std::max<int64_t>(0, soonest - NowMs());
    poll(polled.data(), polled.size(), static_cast<int>(std::min<int64_t>(left, termPending ? 10 : 1000)));
    for (Slot& slot : slots) {
      if (slot.child < 0) continue;
      bool ended = false;
      pollfd p{slot.err, POLLIN, 0};
      char buffer[4096];
      while (poll(&p, 1, 0) > 0) {
        const ssize_t n = read(slot.err, buffer, sizeof buffer);
        if (n <= 0) {
          ended = true;
          break;
        }
        slot.said.append(buffer, static_cast<size_t>(n));
      }
      const bool late = !ended && NowMs() >= slot.deadlineMs;
      if (!ended && !late) continue;
      if (late) {
        // Where it stood: each thread says where it waits, one after another so that their lines
        // do not mix, twice a second apart, so that a thread seen waiting in the same place both
        // times is told from one that passed through it; then an abort says the backtrace of the
        // thread it lands on, the main thread as a rule, within a few seconds.
        // What the run says within the next `ms` milliseconds, or until its stderr closes.
        const auto keep = [&](int64_t ms) {
          const int64_t until = NowMs() + ms;
          for (ssize_t n = 1; n > 0 && poll(&p, 1, static_cast<int>(std::max<int64_t>(0, until - NowMs()))) > 0;) {
            n = read(slot.err, buffer, sizeof buffer);
            if (n > 0) slot.said.append(buffer, static_cast<size_t>(n));
          }
        };
        for (int round = 0; round < 2; ++round) {
          if (round > 0) poll(nullptr, 0, 1000);
          std::error_code none;
          for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(slot.child) + "/task", none)) {
            const pid_t tid = static_cast<pid_t>(std::atoi(task.path().filename().c_str()));
            if (syscall(SYS_tgkill, slot.child, tid, SIGUSR2) == 0) keep(100);
          }
        }
        kill(slot.child, SIGABRT);
        keep(5000);
        kill(slot.child, SIGKILL);
      }
      close(slot.err);
      int status = 0;
      waitpid(slot.child, &status, 0);
      Report(slot, status, ended);
      slot.child = -1;
      --running;
    }
  }
  return 0;
}
