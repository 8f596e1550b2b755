// Runs the built program on a private copy of the demo project and collects what it said.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/stage.h"
#include "support/owned_child.h"
#include "support/patience.h"
#include "support/temp_dir.h"

namespace t4::test {

// The program's own end after an interrupt (SIGTERM, SIGINT, SIGHUP), this long after it: a close
// still held up then is cut, and the program ends by the signal.
constexpr int64_t INTERRUPT_END_MS = 10000;

// The thread of process `pid` that named itself `name`, or 0 when it has none.
inline pid_t ThreadNamed(pid_t pid, const std::string& name) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm == name) return static_cast<pid_t>(std::stol(task.path().filename().string()));
  }
  return 0;
}

// Whether the program's game thread runs: it names itself when it starts, once start-up is done.
// A close before then ends start-up where it stands and saves nothing.
inline bool GameThreadRuns(pid_t pid) { return ThreadNamed(pid, "t4 game") != 0; }

// How often thread `tid` of process `pid` has waited so far (gone to sleep of its own accord), or
// -1 when the system shows nothing of it. The program's close signal watcher ("t4 signals")
// sleeps until a signal comes to the process (a close request, or any other), and again once it
// has served it.
inline long Waits(pid_t pid, pid_t tid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return -1;
}

// Fills the pipe whose write end is `fd` until it takes no more, so that a program's first write
// there stands still until the filling is read; the bytes it took.
inline size_t FillPipe(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, 'x');
  size_t filled = 0;
  for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;) filled += static_cast<size_t>(n);
  for (ssize_t n; (n = write(fd, block.data(), 1)) > 0;) filled += static_cast<size_t>(n);
  fcntl(fd, F_SETFL, flags);
  return filled;
}

// Starts `program` --headless `options` on the game folder `dir` in the background, its lock in
// `dir`, its stderr on `errFd`, stdin and stdout on /dev/null, with `env` set; it ends with the
// test. `inChild` (when given) runs in the child right before the program replaces it, and may
// only call what a child of a process with several threads may call. The process id, or -1 when
// no process could be started.
inline pid_t StartHeadless(const std::string& program, const std::vector<std::string>& options, const std::string& dir,
                           int errFd, const std::vector<std::pair<const char*, const char*>>& env = {},
                           void (*inChild)() = nullptr) {
  std::vector<std::string> args = {program, "--headless"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(dir);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  EndWithParent(parent);
  // A run under nohup would pass its ignored hang-up on, which the program keeps ignoring.
  signal(SIGHUP, SIG_DFL);
  setenv("TARNWICK4_LOCK_DIR", dir.c_str(), 1);
  for (const auto& [name, value] : env) setenv(name, value, 1);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(errFd, 2);
  if (inChild) inChild();
  execv(argv[0], argv.data());
  _exit(127);
}

// Whether the main thread of process `pid` stands in a write to its stderr. `seen` (when given)
// says what /proc shows of it, and is empty when /proc shows nothing (the system hides it, or the
// process has ended).
inline bool StandsInStderrWrite(pid_t pid, std::string* seen = nullptr) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::string call, wchan;
  std::getline(std::ifstream(proc + "/syscall"), call);
  std::getline(std::ifstream(proc + "/wchan"), wchan);
  if (seen) *seen = call.empty() && wchan.empty() ? "" : "system call \"" + call + "\", wait channel \"" + wchan + "\"";
  long number = -1;
  std::string fd;
  std::istringstream(call) >> number >> fd;
  return (number == SYS_write && fd == "0x2") || wchan.find("pipe_write") != std::string::npos;
}

// The start of a `sh -c` script run with the program as $1 and the project folder as $2: it starts
// the program in a window (DISPLAY) with `options` in the background ($pid; its stderr goes to
// stderr.txt), within a time limit that ends with the script, and waits until its window shows
// ($id; empty when it never did). look() looks the window up again: a busy machine can show a
// window found early under another id by then. Every deadline is stretched at a lower priority
// ($s).
inline std::string WindowRunScriptStart(const std::string& options) {
  return "p=$1; d=$2; s=" + std::to_string(Patience()) +
         "; SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 setpriv --pdeathsig KILL timeout -s KILL $((60 * s)) "
         "setpriv --pdeathsig KILL \"$p\" " +
         options +
         " \"$d\" 2> \"$d/stderr.txt\" > /dev/null & pid=$!; "
         "look() { id=$(xdotool search --onlyvisible --class tarnwick4 2> /dev/null | head -n 1); }; "
         "for i in $(seq $((120 * s))); do look; [ -n \"$id\" ] && break; kill -0 $pid 2> /dev/null || break; "
         "sleep 0.25; done; ";
}

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy(T4_DEMO_DIR, project.Path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
  // `env` goes before the program (e.g. "env -u DISPLAY"); status -1 when it did not exit. A run
  // that has not ended within two minutes (stretched at a lower priority) is killed, and stderr.txt
  // ends with a line that says so. The program ends with the test, whatever ends the test.
  // `program`: another build of the program, with a test's seams.
  int Run(const std::string& args, const std::string& env = "", const std::string& program = T4_PROGRAM) {
    const std::string dir = project.Path().string();
    const int limit = 120 * Patience();
    // The lock folder comes first so that `env` can replace it. The shell becomes the program.
    const std::string command = "TARNWICK4_LOCK_DIR='" + dir + "'; export TARNWICK4_LOCK_DIR; exec " + env + " '" +
                                program + "' " + args + " '" + dir + "' 2> '" + dir +
                                "/stderr.txt' > /dev/null < /dev/null";
    const int status = RunShell(command, limit);
    if (status == -1)
      std::ofstream(project.Path() / "stderr.txt", std::ios::app)
          << "the program did not end within " << limit << " s and was killed\n";
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Read(const std::string& relative) { return project.ReadFile(relative); }
  // Loads the copy's stage with the signpost (demo3-1) into `stage`: the hero's placement, or null
  // when the stage or its hero is missing.
  const cCharaDef* LoadSignpostStage(cStage& stage) {
    if (!stage.LoadFromFile((project.Path() / "data/stg4/demo3-1.stg4_001").string().c_str())) return nullptr;
    for (const cCharaDef& c : stage.m_CharaPlaces)
      if (c.m_cController == 0) return &c;
    return nullptr;
  }
  // Loads the signpost stage into `stage` and makes the signpost's first command `kind` with
  // `params`, moved onto the hero's start, so that the hero touches it on the first frame of play.
  ::testing::AssertionResult LoadSignpostStageOnTheHero(cStage& stage, int8_t kind,
                                                        const std::vector<int32_t>& params) {
    const cCharaDef* hero = LoadSignpostStage(stage);
    if (!hero) return ::testing::AssertionFailure() << "the signpost stage or its hero is missing";
    for (cItemDef& item : stage.m_ItemPlaces) {
      if (item.m_Cmds.empty() || item.m_Cmds.At(0).m_strText.empty()) continue;
      cFlowCommand& cmd = item.m_Cmds.At(0);
      cmd.m_cKind = kind;
      cmd.m_Params.assign(params.begin(), params.end());
      item.m_sBlockX = hero->m_sBlockX;
      item.m_sBlockY = hero->m_sBlockY;
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the stage has no signpost";
  }
  std::string Log() { return Read("Report_Game.txt"); }
  // The `count` report-log lines that follow the first line starting with `start`, without their
  // CR LF; fewer where the log ends first.
  std::vector<std::string> LogLinesAfter(const std::string& start, int count) {
    const std::string log = Log();
    std::vector<std::string> lines;
    size_t at = log.rfind(start, 0) == 0 ? 0 : log.find("\r\n" + start);
    if (at == std::string::npos) return lines;
    at = log.find("\r\n", at + 2);
    while (at != std::string::npos && static_cast<int>(lines.size()) < count) {
      const size_t end = log.find("\r\n", at + 2);
      if (end == std::string::npos) break;
      lines.push_back(log.substr(at + 2, end - at - 2));
      at = end;
    }
    return lines;
  }
  std::string Stderr() { return Read("stderr.txt"); }
  TempDir project;
};

}  // namespace t4::test
