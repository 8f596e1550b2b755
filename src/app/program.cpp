#include "app/program.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "stage/game.h"
#include "app/main_window.h"
#include "app/process_end.h"
#include "stage/private_messages.h"
#include "app/startup.h"
#include "audio/midi_output.h"
#include "audio/sound_effects.h"
#include "core/globals.h"
#include "core/message_box.h"
#include "core/out_of_memory.h"
#include "core/report_log.h"
#include "core/system_report.h"
#include "core/thread.h"
#include "data/data_file.h"
#include "data/data_refs.h"
#include "gfx/dd.h"
#include "persist/system_ini.h"
#include "platform/audio/audio_output.h"
#include "platform/clock.h"
#include "platform/language.h"
#include "platform/message_box.h"
#include "platform/midi/fluid_midi_synth.h"
#include "platform/midi/midi_synth.h"
#include "platform/open_failure.h"
#include "platform/present/display.h"
#include "platform/present/sdl_display.h"
#include "platform/raster/device.h"
#include "platform/system_info.h"
#include "platform/text_codec.h"
#include "platform/text/rasterizer.h"
#include "platform/thread.h"
#include "platform/ui/dialog_font.h"
#include "platform/ui/dialog_message_box_backend.h"
#include "platform/ui/sdl_dialog_host.h"
#include "platform/window/display_loss.h"
#include "platform/window/editor_link.h"
#include "platform/window/instance_lock.h"
#include "platform/window/window_host.h"
#include "platform/winapi.h"

namespace {

constexpr const char* INSTANCE_NAME = "ゲーム";
constexpr const char* DOUBLE_START_CAPTION = "二重起動";
// How long a second copy waits for the running one to name itself in the lock and be asked to
// close, and then, as long as that copy runs, for it to end: a busy machine or a long save can
// make a close take far longer than the asking.
constexpr int TAKE_OVER_WAIT_MS = 5000;
constexpr int CLOSE_WAIT_MS = 120000;
// How long the end of the program waits for a worker that the close stopped waiting for (one
// still in a long frame, such as the title's loading right after start-up); well below the wait
// of a second copy that takes over.
constexpr int LEFT_THREAD_WAIT_MS = 3000;
// How long after an interrupt (SIGINT, SIGTERM, SIGHUP) the program may take to close in order
// before the interrupt ends it by itself: above the close's own waits one after another (the
// sound's stop, the workers' ends, a worker still in its frame, about six seconds at most), so
// that only a close held up for good (a write to a pipe nobody reads, a box nobody answers) is cut
// short. A second copy's request to close sets no such limit.
constexpr int INTERRUPT_CLOSE_WAIT_MS = 10000;

// Hands every frame on, and keeps a copy of the last one when a screenshot is asked for.
class KeepingDisplay final : public t4::platform::Display {
 public:
  KeepingDisplay(t4::platform::Display& inner, bool bKeep) : m_inner(inner), m_bKeep(bKeep) {}
  void PresentFrame(t4::platform::Frame& frame) override {
    if (m_bKeep) {
      std::lock_guard lock(m_mutex);
      m_last = frame;
      ++m_nFrames;
    }
    m_inner.PresentFrame(frame);
  }
  void SetFullScreen(bool b) override { m_inner.SetFullScreen(b); }
  void ShowCursor(bool b) override { m_inner.ShowCursor(b); }
  void Minimise() override { m_inner.Minimise(); }
  void RestoreWindow() override { m_inner.RestoreWindow(); }
  int DesktopBpp() const override { return m_inner.DesktopBpp(); }
  int RefreshRate() const override { return m_inner.RefreshRate(); }
  t4::platform::Frame Last() {
    std::lock_guard lock(m_mutex);
    return m_last;
  }
  // The last frame copied into `into`, in the room it has (the dialogs' frames are made ahead);
  // false when there is none.
  bool CopyLast(t4::platform::Frame& into) {
    std::lock_guard lock(m_mutex);
    if (m_last.pixels.empty()) return false;
    into.width = m_last.width;
    into.height = m_last.height;
    into.pixels.assign(m_last.pixels.begin(), m_last.pixels.end());
    return true;
  }
  // The frames kept so far: a dialog over the game draws itself again over a new one.
  uint64_t Frames() {
    std::lock_guard lock(m_mutex);
    return m_nFrames;
  }

 private:
  t4::platform::Display& m_inner;
  bool m_bKeep;
  std::mutex m_mutex;
  t4::platform::Frame m_last;
  uint64_t m_nFrames = 0;
};

// Every box is also written to stderr, so that errors reach a terminal and the logs of a test.
class EchoingBoxes final : public t4::platform::MessageBoxBackend {
 public:
  explicit EchoingBoxes(t4::platform::MessageBoxBackend& inner) : m_inner(inner) {}
  int Show(std::string_view text, std::string_view caption, UINT type) override {
    t4::platform::WriteMessageBoxToStderr(text, caption);
    return m_inner.Show(text, caption, type);
  }

 private:
  t4::platform::MessageBoxBackend& m_inner;
};

// Answers given in TARNWICK4_ANSWERS ("yes,no,ok"): the boxes of a scripted run.
void QueueScriptedAnswers(t4::platform::ScriptedMessageBoxBackend& boxes, const char* list) {
  std::stringstream in(list ? list : "");
  std::string word;
  while (std::getline(in, word, ',')) {
    if (word == "yes") boxes.QueueAnswer(IDYES);
    if (word == "no") boxes.QueueAnswer(IDNO);
    if (word == "ok") boxes.QueueAnswer(IDOK);
    if (word == "cancel") boxes.QueueAnswer(IDCANCEL);
  }
}

void CloseOnSignal() {
  // Start-up, which serves no close until its end, sees this and goes no further.
  g_bCloseAsked = 1;
  // A box or dialog up now, or asked for during the close, ends as its close would end it.
  t4::platform::ui::SetClosingWithoutQuestion(true);
  if (!g_hWnd) return;
  // Served on the signal watcher, which must not end by memory run out: a close that cannot be
  // posted the usual way goes through the place set aside, which needs no memory.
  try {
    PostMessage(g_hWnd, WM_CLOSE, CLOSE_WITHOUT_QUESTION, 0);
  } catch (const std::bad_alloc&) {
    t4::platform::PostMessageSetAside(g_hWnd, WM_CLOSE, CLOSE_WITHOUT_QUESTION, 0);
  }
}

// Set where a close asked for from inside the X library found the place set aside taken: the
// window thread's loop asks for it once it runs again. The same for the out-of-memory box handed
// over from there, which the loop shows unless its message came first.
std::atomic<bool> g_bCloseLeftForLoop{false};
std::atomic<bool> g_bBoxLeftForLoop{false};

// A display that went away closes the game as a signal does: no question can be shown any more,
// and what a close writes is written. Called from inside the X library's handlers, on the window
// thread: nothing here allocates or throws. A connection given up because an allocation failed is
// memory run out on this thread and told so: its line now, its box (its text on stderr; the lost
// display cannot show it) and the close once the X call has returned.
void CloseOnDisplayLoss(const char* what) noexcept {
  g_bCloseAsked = 1;
  t4::platform::ui::SetClosingWithoutQuestion(true);
  if (t4::platform::DisplayLostForWantOfMemory()) {
    if (TellOutOfMemoryFromHandler()) {
      g_bBoxLeftForLoop.store(true);
      return;
    }
  } else {
    WriteReportLogAndStderrF("%s: the game closes", what);
  }
  const HWND hWnd = g_hWnd;
  if (hWnd && !t4::platform::PostMessageSetAside(hWnd, WM_CLOSE, CLOSE_WITHOUT_QUESTION, 0))
    g_bCloseLeftForLoop.store(true);
}

// Before the game's window is watched the process ends right after this line (status 1), from
// inside the X library's handler: memory run out there gets its line alone.
void EndOnStartupDisplayLoss(const char* what) noexcept {
  if (t4::platform::DisplayLostForWantOfMemory())
    TellOutOfMemoryFromHandler();
  else
    WriteReportLogAndStderrF("%s during start-up: the game ends", what);
}

// A worker thread that did not end in time is still drawing and playing with the game's objects:
// the release waits for it to finish its frame, so that a close during loading still ends in
// order; one that runs on leaves them to the end of the process instead of having them released
// under it. So does a sound device held inside the mixer (a song whose decoding never returns):
// releasing the sounds and the music would wait on it for ever.
void ReleaseGameUnlessAbandoned() {
  const bool bSoundStopped = DS_StopOutput(SOUND_STOP_WAIT_MS);
  if (!t4::platform::WaitForAbandonedThreads(LEFT_THREAD_WAIT_MS))
    WriteReportLog("a thread did not end; the game's objects are left to the end of the process");
  else if (bSoundStopped)
    ExitGame();
}

bool ParseInt(const char* text, int lo, int hi, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!text[0] || *end || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// Whether the single-instance check lets this copy start: -1 to go on, else the exit status.
int CheckSingleInstance(t4::platform::InstanceLock& lock) {
  const bool acquired = lock.TryAcquire();
  // The folders are the system's: the log, which is Shift-JIS, shows a character Shift-JIS cannot
  // spell as '?'.
  if (!lock.FellBackFrom().empty())
    WriteReportLog("the single-instance lock is kept in %s: the folder %s cannot hold it (%s)",
                   t4::platform::Utf8ToCp932StandIn(lock.Path()).c_str(),
                   t4::platform::Utf8ToCp932StandIn(lock.FellBackFrom()).c_str(), lock.FellBackWhy().c_str());
  if (lock.Unguarded()) {
    // Another user may have put it there: that must not keep the player from playing.
    WriteReportLogAndStderrF("the single-instance lock %s cannot be used (%s); this copy starts without it",
                             t4::platform::Utf8ToCp932StandIn(lock.Path()).c_str(), lock.Problem().c_str());
  }
  if (acquired) return -1;
  if (lock.Unavailable()) {
    // The lock's path is the system's: the log and the box, which are Shift-JIS, show a character
    // Shift-JIS cannot spell as '?', never as a neighbouring one.
    const std::string shown = t4::platform::Utf8ToCp932StandIn(lock.Path());
    WriteReportLogAndStderrF("cannot create the single-instance lock %s (%s)", shown.c_str(), lock.Problem().c_str());
    // A player who started the game from a menu sees no terminal.
    if (g_SystemIni.m_nEnglish) {
      const std::string text = "The file that keeps a second copy of the game from starting could not be created.\n" +
                               shown + "\n(" + lock.Problem() + ")\nThe game does not start.";
      ShowMessageBox(text.c_str(), "Second copy", MB_OK);
    } else {
      const std::string text =
          "二重起動の確認に使うファイルを作成できませんでした。\n" + shown + "\n起動を中止します。";
      ShowMessageBox(text.c_str(), DOUBLE_START_CAPTION, MB_OK);
    }
    return 1;
  }
  if (ShowMessageBox(
          "既に起動しています。\n実行中のプログラムを閉じて再起動しますか？\n\nWould you like to restart the game?",
          DOUBLE_START_CAPTION, MB_YESNO) != IDYES)
    return 0;
  using Takeover = t4::platform::InstanceLock::Takeover;
  // An interrupt while this copy waits for the running one (Ctrl+C at a long close) ends it at
  // once: nothing of its own has been written yet.
  switch (lock.TakeOver(TAKE_OVER_WAIT_MS, CLOSE_WAIT_MS, [] { return g_bCloseAsked.load() != 0; })) {
    case Takeover::Taken: return -1;
    case Takeover::CalledOff: return 0;
    case Takeover::NotThisProgram:
      WriteReportLogAndStderrF(
          "the process %d named in the single-instance lock is not this program; it is not asked to close",
          lock.NamedProcessId());
      [[fallthrough]];
    case Takeover::CannotAsk: ShowMessageBox("プログラムの終了に失敗しました。", DOUBLE_START_CAPTION, MB_OK); return 1;
    case Takeover::Stopped:
      if (lock.AskedProcessId())
        WriteReportLogAndStderrF(
            "the running copy (process %d) was stopped before it closed; it closes once it is continued, and this copy "
            "does not start",
            lock.AskedProcessId());
      else
        WriteReportLogAndStderrF(
            "the running copy (process %d) is stopped; it is not asked to close, and a second one does not start",
            lock.NamedProcessId());
      break;
    case Takeover::NotClosed:
      // A copy that does not close in time keeps running: a second one would share its files.
      WriteReportLogAndStderrF("the running copy did not close within %d seconds; not starting a second one",
                               (lock.AskedProcessId() ? CLOSE_WAIT_MS : TAKE_OVER_WAIT_MS) / 1000);
      break;
    case Takeover::TakenByAnother:
      WriteReportLogAndStderrF("another copy took the running copy's place first; not starting a second one");
      break;
  }
  if (g_SystemIni.m_nEnglish)
    ShowMessageBox("The running copy could not be replaced.\nThe game does not start.", "Second copy", MB_OK);
  else
    ShowMessageBox("実行中のプログラムと入れ替われませんでした。\n起動を中止します。", DOUBLE_START_CAPTION, MB_OK);
  return 1;
}

// What the start's boxes before the game's window (a second copy's question, a refusal) end the
// start with. Memory run out in one (its picture among all) fails the start and is told here,
// while the boxes are there to show it: past RunProgram only its line on stderr would be left.
template <class Shown>
int StatusOfStartBoxes(Shown shown) {
  try {
    return shown();
  } catch (const std::bad_alloc&) {
    TellOutOfMemory();
    return 1;
  }
}

// The folder a soundfont named on the command line is in: a relative name is the starting folder's.
int SoundFontFolder(const RUNOPTIONS& o) { return o.strSoundFont.Bytes()[0] == '/' ? AT_FDCWD : o.nStartFolderFd; }

// A soundfont named on the command line that cannot be opened is said at once, on stderr too: the
// music plays on with the installed one, which would otherwise hide the mistake.
void ReportUnusableSoundFont(const RUNOPTIONS& o) {
  const int fd = t4::platform::OpenSoundFont({SoundFontFolder(o), o.strSoundFont.Bytes()});
  if (fd >= 0) {
    close(fd);
    return;
  }
  const int error = errno;
  const bool bEnglish = g_SystemIni.m_nEnglish != 0;
  // The name is the system's, from the command line: no game spellings were looked for.
  const char* why = error == ENOENT || error == ENOTDIR ? (bEnglish ? "not found" : "見つかりません")
                                                        : t4::platform::OpenFailureReason(error);
  std::string text;
  FormatString(text, bEnglish ? "Midi SoundFont %s cannot be opened (%s)" : "Midi SoundFont %s を開けません（%s）",
               t4::platform::Utf8ToCp932StandIn(o.strSoundFont.Bytes()).c_str(), why);
  const t4::platform::SoundFontFile installed = t4::platform::ChooseSoundFont({});
  if (!installed.empty())
    AppendFormat(text, bEnglish ? "; %s plays instead" : "。代わりに %s を使います", installed.name.c_str());
  WriteReportLogAndStderrF("%s", text.c_str());
}

bool StartGameThread() {
  g_bGameThreadStarted = 1;
  if (!thGame.Start(GameLoop, nullptr)) return false;
  // The new thread's queue exists once it has made its first message call.
  while (!PostThreadMessage(thGame.m_dwThreadId, THREAD_START_MSG, 0, 0)) {
    if (t4::platform::HasThreadEnded(thGame.m_hThread)) return false;
    // A game thread that runs out of memory as it starts waits for its box, shown from here.
    ServeOutOfMemoryBox();
    t4::platform::SleepReal(1);
  }
  return true;
}

// Start-up in which a standard-library error (an empty checked vector of a damaged project) counts
// as a failed start instead of ending the process on the spot.
bool InitGameGuarded(const char* szCmdLine, int nCmdShow) {
  try {
    return InitGame(szCmdLine, nCmdShow);
  } catch (const std::bad_alloc&) {
    // The box, reached without allocating; the failed start is the close.
    TellOutOfMemory();
    return false;
  } catch (const std::exception& e) {
    WriteReportLog("start-up ended by an error: %s", e.what());
    return false;
  }
}

int PumpMessages(t4::platform::WindowHost& host, HWND hWnd) {
  // A display lost before the main window existed found no window to post its close to: the
  // close is posted now.
  if (t4::platform::DisplayLost()) CloseOnSignal();
  for (;;) {
    // What a handler of the X library may have been unable to post without memory.
    if (g_bBoxLeftForLoop.exchange(false)) ServeOutOfMemoryBox();
    if (g_bCloseLeftForLoop.exchange(false)) CloseOnSignal();
    // Memory run out in reading the window's events closes the game from here: let out of this
    // loop, it would take the window and the fonts down under the game thread, which still draws.
    if (g_hWnd) PumpWindowEvents(host, hWnd);
    MSG msg;
    try {
      if (PeekMessage(&msg, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
        DispatchMessage(&msg);
        t4::platform::WaitMessage(1);
        continue;
      }
      // Real-time waits: the window thread never moves the game's clock.
      t4::platform::WaitMessage(g_bAppActive ? 1 : 10);
    } catch (const std::bad_alloc&) {
      // The main window's procedure tells its own; this is another window of this thread (a box
      // that another thread asked for), and it closes the game from here too. Once memory has run
      // out and been told, it may be the close itself that ran out part way, before the window
      // went: it is asked for again, through the place set aside, which needs no memory; what it
      // did stays done, and the window's end posts the quit this loop waits for.
      if (HasRunOutOfMemory() && g_hWnd)
        t4::platform::PostMessageSetAside(g_hWnd, WM_CLOSE, CLOSE_WITHOUT_QUESTION, 0);
      else
        CloseForWantOfMemory();
    }
  }
}

}  // namespace

bool ParseRunOptions(int argc, char** argv, RUNOPTIONS& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--window") {
      o.nWindowMode = 1;
    } else if (a == "--fullscreen") {
      o.nWindowMode = 0;
    } else if (a == "--headless") {
      o.bHeadless = true;
    } else if (a == "--scale" || a == "--frames") {
      const char* v = value(a.c_str());
      if (!v) return false;
      int& target = a == "--scale" ? o.nScale : o.nFrames;
      if (!ParseInt(v, 1, a == "--scale" ? 5 : 1000000000, target)) {
        error = "bad value for " + a + ": " + v;
        return false;
      }
    } else if (a == "--test-play" || a == "--screenshot" || a == "--soundfont" || a == "--editor-socket") {
      const char* v = value(a.c_str());
      if (!v) return false;
      if (a == "--test-play") {
        o.bTestPlay = true;
        o.strTestPlayStage = t4::platform::SystemPath(v);
      } else if (a == "--screenshot") {
        o.strScreenshot = t4::platform::SystemPath(v);
      } else if (a == "--soundfont") {
        o.strSoundFont = t4::platform::SystemPath(v);
      } else {
        o.strEditorSocket = t4::platform::SystemPath(v);
      }
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else if (o.strProjectDir.empty()) {
      o.strProjectDir = t4::platform::SystemPath(a);
    } else {
      error = "more than one project folder";
      return false;
    }
  }
  return true;
}

// The fonts the start's thread loaded. A thread that ran out of memory sets `bRanOut` and names
// itself in `lpThread`; the box that says so is drawn with fonts loaded here, or with the built-in
// face where even those cannot be had.
std::unique_ptr<t4::platform::text::Rasterizer> TakeLoadedFonts(
    std::future<std::unique_ptr<t4::platform::text::Rasterizer>>& loading, bool& bRanOut, const char*& lpThread) {
  try {
    if (loading.valid()) return loading.get();
  } catch (const t4::platform::ThreadRanOutOfMemory& e) {
    bRanOut = true;
    lpThread = e.Thread();
  }
  try {
    return t4::platform::text::MakeFreeTypeRasterizer();
  } catch (const std::bad_alloc&) {
    if (!bRanOut) throw;
    return nullptr;
  }
}

// The project folder (the current one) held open while the program runs.
class HeldProjectFolder {
 public:
  HeldProjectFolder() : m_bHeld(t4::platform::HoldProjectFolder(t4::platform::SystemPath("."))) {}
  ~HeldProjectFolder() {
    if (m_bHeld) t4::platform::ReleaseProjectFolder();
  }
  HeldProjectFolder(const HeldProjectFolder&) = delete;
  HeldProjectFolder& operator=(const HeldProjectFolder&) = delete;
  bool Held() const { return m_bHeld; }

 private:
  bool m_bHeld;
};

int RunProgram(const RUNOPTIONS& o) {
  // Once the close has done its saves the process ends without the libraries' teardown, whoever
  // ends it and from whichever thread: before any thread of ours starts.
  EndWithoutTeardownAtExit();
  // A write to a pipe whose reader has gone (stderr piped into a program that ended) fails instead
  // of ending the process, halfway through its close when it comes there.
  signal(SIGPIPE, SIG_IGN);
  // Every file of the game is reached from the folder held here, and the report log from its own
  // folder: a path the system gives is never respelt in the game's code page.
  const HeldProjectFolder project;
  if (!project.Held()) {
    std::fprintf(stderr, "tarnwick4: cannot open the project folder\n");
    return 1;
  }
  InitDebugLog(false, "RU_Dovo.txt");
  // Without its report log the game does not start; the box that says why comes once boxes can be
  // shown, in the language System.ini asks for.
  int reportLogError = 0;
  std::string reportLogFolder = ".";
  if (!InitReportLog(t4::platform::SystemPath("Report_Game.txt"))) {
    reportLogError = errno;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    if (!ec) reportLogFolder = folder.string();
    std::fprintf(stderr, "tarnwick4: cannot create the report log Report_Game.txt in the folder %s (%s)\n",
                 reportLogFolder.c_str(), std::strerror(reportLogError));
  }
  // The program's own lines and the reasons in the failed loads' lines follow the English setting
  // as it stands when each is written.
  t4::platform::SetLineLanguage([] { return g_SystemIni.m_nEnglish != 0; });
  // A thread of the start that the system cannot make for want of memory (its stack cannot be
  // mapped under a tight limit), or the fonts' thread run out of memory in its load, fails the
  // start with the out-of-memory line, naming the thread, and the box, told once the boxes can be
  // shown and speak the game's language.
  std::future<std::unique_ptr<t4::platform::text::Rasterizer>> fontsLoading;
  bool bThreadRefused = false;
  const char* lpThreadRefused = nullptr;
  try {
    // An interrupt closes the game in order from here on, also during the second that the system
    // report measures the processor clock and before the window exists; the threads started below
    // leave the signals to the watcher.
    t4::platform::InstallCloseSignalHandler(&CloseOnSignal, INTERRUPT_CLOSE_WAIT_MS);
    WriteReportLog("App : ver %d", DATA_VERSION);
    // Memory run out later, on any thread, still has room for its box and the close.
    ReserveMemoryForClose();
    // From here on a lost display ends the program with one line, whatever X call meets it first.
    if (!o.bHeadless) t4::platform::EndOnDisplayLoss(&EndOnStartupDisplayLoss);
    // The soundfont of the first song and the font configuration of the text load while the system
    // report measures the processor clock; neither writes to the report log.
    // A relative soundfont is the starting folder's.
    if (!o.strSoundFont.empty()) g_MidiOutput.SetSoundFont(o.strSoundFont.c_str(), SoundFontFolder(o));
    g_MidiOutput.SetSynthMaker(
        [](const t4::platform::SoundFontFile& soundFont) { return t4::platform::FluidMidiSynth::Create(soundFont); });
    g_MidiOutput.PreloadSynth();
    fontsLoading = t4::platform::StartNamedAsync("t4 font load", &t4::platform::text::MakeFreeTypeRasterizer);
  } catch (const t4::platform::ThreadNotStarted& e) {
    bThreadRefused = true;
    lpThreadRefused = e.Thread();
  }
  // The game's sound effects are read and converted meanwhile too, and beside the rest of the
  // start, their list looked at by this thread within the second; InitGame takes them and writes
  // their lines where it loads them. Ended at every way out of the start, so that no thread of it
  // is left behind.
  struct ENDSOUNDREADAHEAD {
    ~ENDSOUNDREADAHEAD() { EndSoundReadAhead(); }
  } endSoundReadAhead;
  if (!bThreadRefused) WriteSystemReport(&StartSoundReadAhead);
  g_bTestPlay = o.bTestPlay ? 1 : 0;
  std::string editorSocket = o.strEditorSocket.Bytes();
  if (editorSocket.empty() && std::getenv("TARNWICK4_EDITOR_SOCKET"))
    editorSocket = std::getenv("TARNWICK4_EDITOR_SOCKET");
  t4::platform::SetEditorSocketPath(editorSocket);

  // The back ends of this run, chosen once. Each is installed for this scope only, so that no
  // early return leaves the process pointing at a destroyed one.
  t4::platform::SdlDeviceFacts deviceFacts;
  t4::platform::ScopedDeviceFacts installedFacts(deviceFacts);
  // The fonts of the box of a start that could not have their thread, or whose thread ran out of
  // memory (told as that thread's, once the boxes can be shown), are loaded here.
  const std::unique_ptr<t4::platform::text::Rasterizer> freeType =
      TakeLoadedFonts(fontsLoading, bThreadRefused, lpThreadRefused);
  t4::platform::text::ScopedRasterizer installedRasterizer(freeType ? *freeType : t4::platform::text::GetRasterizer());
  // The boxes' and dialogs' font, found and opened here once: a box needs no lookup to be drawn.
  const t4::platform::ui::KeptDialogFont dialogFont;
  t4::platform::ManualClock manualClock;
  t4::platform::SteadyClock steadyClock;
  t4::platform::HeadlessDisplay headlessDisplay;
  t4::platform::SdlDisplay sdlDisplay;
  t4::platform::HeadlessAudioOutput headlessAudio;
  t4::platform::SdlAudioOutput sdlAudio;
  // The last frame is kept for a screenshot and, in a window, as the backdrop of the dialogs.
  KeepingDisplay display(o.bHeadless ? static_cast<t4::platform::Display&>(headlessDisplay)
                                     : static_cast<t4::platform::Display&>(sdlDisplay),
                         !o.strScreenshot.empty() || !o.bHeadless);
  // Dialogs and message boxes are drawn over the game's last frame in the window (before it is
  // open, in a window of their own); a headless run answers them unattended with their default
  // buttons, or boxes from TARNWICK4_ANSWERS.
  t4::platform::ui::ScriptedDialogHost unattendedDialogs;
  t4::platform::ui::SdlDialogHost sdlDialogs(
      sdlDisplay, [&display](t4::platform::Frame& into) { return display.CopyLast(into); },
      [&display] { return display.Frames(); });
  sdlDialogs.ReportGivenUp([](const char* line) { WriteReportLog("%s", line); });
  // A box is drawn without new memory: the frames it is painted into are made now.
  bool bFramesShort = false;
  try {
    if (!o.bHeadless) sdlDialogs.MakeFramesReady();
  } catch (const std::bad_alloc&) {
    bFramesShort = true;
  }
  // Memory that ran out for the boxes' font or frames fails the start as a thread refused does:
  // the line, naming this thread, and the box (its text said where it cannot be drawn).
  if (!bThreadRefused && (dialogFont.RanOutOfMemory() || bFramesShort)) {
    bThreadRefused = true;
    lpThreadRefused = nullptr;
  }
  t4::platform::ui::ScopedDialogHost installedDialogs(
      o.bHeadless ? static_cast<t4::platform::ui::DialogHost&>(unattendedDialogs)
                  : static_cast<t4::platform::ui::DialogHost&>(sdlDialogs));
  t4::platform::ScriptedMessageBoxBackend scriptedBoxes;
  t4::platform::ui::DialogMessageBoxBackend drawnBoxes(
      [](const std::string& line) { WriteReportLog("%s", line.c_str()); }, [] { return g_SystemIni.m_nEnglish != 0; });
  const char* answers = std::getenv("TARNWICK4_ANSWERS");
  QueueScriptedAnswers(scriptedBoxes, answers);
  EchoingBoxes boxes(o.bHeadless || answers ? static_cast<t4::platform::MessageBoxBackend&>(scriptedBoxes)
                                            : static_cast<t4::platform::MessageBoxBackend&>(drawnBoxes));
  t4::platform::ScopedMessageBoxBackend installedBoxes(boxes);
  t4::platform::ScopedClock installedClock(o.bHeadless ? static_cast<t4::platform::Clock&>(manualClock)
                                                       : static_cast<t4::platform::Clock&>(steadyClock));
  t4::platform::ScopedAudioOutput installedAudio(o.lpSoundOutput ? *o.lpSoundOutput
                                                 : o.bHeadless ? static_cast<t4::platform::AudioOutput&>(headlessAudio)
                                                               : static_cast<t4::platform::AudioOutput&>(sdlAudio));

  // The boxes before System.ini is read (a second copy's question, the default data's) read in
  // its language too; start-up reads the whole file later.
  g_SystemIni.m_nEnglish = ReadEnglishSettingEarly(SYSTEM_INI_PATH);
  if (bThreadRefused) {
    TellOutOfMemory(lpThreadRefused);
    return 1;
  }
  if (!o.strSoundFont.empty()) ReportUnusableSoundFont(o);
  // The pads are started before the first box, a second copy's question, so that they answer it.
  std::unique_ptr<t4::platform::SdlWindowHost> sdlHost;
  if (!o.bHeadless) sdlHost = std::make_unique<t4::platform::SdlWindowHost>(sdlDisplay);
  if (reportLogError != 0) {
    return StatusOfStartBoxes([&] {
      RefuseWithoutReportLog(reportLogFolder.c_str(), reportLogError);
      return 1;
    });
  }
  const char* lockDir = std::getenv("TARNWICK4_LOCK_DIR");
  t4::platform::InstanceLock lock(INSTANCE_NAME, t4::platform::SystemPath(lockDir ? lockDir : ""));
  // A close asked for already ends the program before it could take a running copy's place.
  if (g_bCloseAsked) return 0;
  const int refused = StatusOfStartBoxes([&] { return CheckSingleInstance(lock); });
  if (refused >= 0) return refused;

  t4::platform::HeadlessWindowHost headlessHost;
  t4::platform::WindowHost* host = &headlessHost;
  bool opened = o.bHeadless;
  bool bWindowShort = false;
  try {
    if (!opened)
      opened = sdlDisplay.Open("", o.nScale > 0 ? o.nScale : 1, false, false, 0x2FFF0000 /* centred */, 0x2FFF0000);
  } catch (const std::bad_alloc&) {
    bWindowShort = true;
  }
  // The machine lines end with the screen and the system font, which the device facts know only
  // once the display is open; a window that could not open still gets them, as a screen of (0,0).
  WriteDesktopReport();
  if (bWindowShort) {
    // Memory that ran out for the window fails the start as memory, not as a window that cannot be
    // made: the line and the box, in a window of its own.
    sdlDisplay.Close();
    TellOutOfMemory();
    return 1;
  }
  if (!opened) {
    if (sdlDisplay.NoDisplay()) {
      // No box either: it would need the display that is missing.
      WriteReportLog("no display: set DISPLAY or use --headless");
      std::fprintf(stderr, "tarnwick4: no display: set DISPLAY or use --headless\n");
    } else {
      // A window half made shows nothing: the box opens a window of its own.
      sdlDisplay.Close();
      return StatusOfStartBoxes([] {
        ErrorBox("ウインドウが生成出来ません！");
        return 1;
      });
    }
    return 1;
  }
  if (!o.bHeadless) {
    host = sdlHost.get();
    t4::platform::WatchForDisplayLoss(sdlDisplay.Window(), &CloseOnDisplayLoss);
    if (const std::string problem = t4::platform::SdlDisplay::TakeDriverProblem(); !problem.empty())
      WriteReportLog("the graphics driver could not be used (%s): the game is shown without it", problem.c_str());
  }
  SetRequestDialogs(&RunFileDialog, &RunNameDialog);
  t4::platform::raster::GraphicsSystem graphics(display);
  t4::platform::raster::ScopedGraphicsSystem installedGraphics(graphics);
  g_StartOverrides.nWindowMode = o.nWindowMode;
  g_StartOverrides.nScale = o.nScale;
  g_StartOverrides.nDesktopBpp = display.DesktopBpp();
  g_nFrameLimit = o.nFrames;
  SetBeforeFrameStep(o.lpfnBeforeFrame);

  HWND hWnd = t4::platform::CreateMessageWindow(&cMainWnd::StaticWindowProc, nullptr);
  g_MainWindow.m_hWnd = hWnd;
  // Known to the close signal before the process id is: a close asked for during start-up waits
  // in the window's queue until start-up stops, or is served by a box or a load on the way. One
  // asked for before found no window to post to.
  g_hWnd = hWnd;
  if (g_bCloseAsked) CloseOnSignal();
  ScopedMainWindowHost installedHost(*host);
  // The process id tells a second copy whom to signal.
  if (!lock.Unguarded() && !lock.PublishProcessId())
    WriteReportLog("cannot write the process id into the single-instance lock %s; a second copy cannot close this one",
                   t4::platform::Utf8ToCp932StandIn(lock.Path()).c_str());
  if (g_bTestPlay) g_MainWindow.NotifyEditorStart();

  int status = 0;
  // The stage of a test play, named on the command line, becomes the game's name for it.
  const std::string testPlayStage = t4::platform::GameNameOf(o.strTestPlayStage);
  const bool started = !IsClosing() && InitGameGuarded(testPlayStage.c_str(), o.bTestPlay ? 5 : 1);
  // A start that ended before its sounds, or a close during their load, leaves the look ahead.
  EndSoundReadAhead();
  if (started && o.lpfnStarted) o.lpfnStarted();
  if (IsClosing()) {
    // A close asked for or served during start-up ends the program as every close does, but the
    // game thread is never started: a close still waiting is served now, and the pump ends at the
    // close's quit.
    status = PumpMessages(*host, hWnd);
    ReleaseGameUnlessAbandoned();
    // Memory run out before the game began (a helper of the start, the stage loaded for a test
    // play) is a failed start, as one run out on the start's own thread is.
    if (status == 0 && HasRunOutOfMemory()) status = 1;
  } else if (!started || !StartGameThread()) {
    // A game thread that could not start is a failed start-up too.
    t4::platform::BeginShutdown();
    thGame.Exit();
    ReleaseGameUnlessAbandoned();
    if (g_bTestPlay) g_MainWindow.NotifyEditorEnd(0);
    status = 1;
  } else {
    status = PumpMessages(*host, hWnd);
    ReleaseGameUnlessAbandoned();
  }
  lock.Release();
  // The game has closed and let go of what it held: from here on an interrupt ends the process at
  // once, whatever the screenshot's write or the window's take-down waits for.
  t4::platform::EndOnCloseSignals();
  if (!o.strScreenshot.empty()) {
    const t4::platform::Frame last = display.Last();
    const char* problem = nullptr;
    if (last.pixels.empty())
      problem = "no frame was shown";
    else if (!t4::platform::WritePngAt(last, o.nStartFolderFd, o.strScreenshot))
      problem = errno == EISDIR   ? "a folder stands at that name"
                : errno == EINVAL ? "a pipe or a device stands at that name"
                                  : std::strerror(errno);
    if (problem) {
      // The name as it was typed.
      std::fprintf(stderr, "tarnwick4: no screenshot written to %s: %s\n", o.strScreenshot.c_str(), problem);
      if (status == 0) status = 1;
    }
  }
  std::fflush(nullptr);
  if (!o.bHeadless) {
    t4::platform::EndOnDisplayLossWhileTakingDown(status);
    sdlDisplay.Close();
  }
  // A thread that never ended holds objects the static destructors would pull away from it, and
  // the held sound device its mixer and songs.
  if (t4::platform::AbandonedThreadCount() > 0 || DS_OutputHeld()) {
    g_MidiOutput.FinishPreload();
    if (o.lpfnEnding) o.lpfnEnding();
    EndProcess(status);
  }
  return status;
}
