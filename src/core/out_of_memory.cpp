#include "core/out_of_memory.h"

#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/globals.h"
#include "core/message_box.h"
#include "core/report_log.h"
#include "platform/language.h"
#include "platform/messages.h"

namespace {

// Room for what the box and the close allocate: the box's drawing over the last frame (a few
// frames of 640 x 480 at 32 bits), its request to the window thread, the close's saves and the
// lines on the way.
constexpr size_t RESERVE_BYTES = size_t{8} << 20;

// Posted to the teller: show the box handed over.
constexpr UINT WM_TELL_OUT_OF_MEMORY = WM_APP + 1;

std::atomic<void*> g_lpReserve{nullptr};

enum : int { NOT_YET = 0, TELLING = 1, TOLD = 2 };
std::atomic<int> g_nState{NOT_YET};

// The window thread's message window that shows the box for a thread that has run out: the box and
// the close allocate, which the thread that ran out may not be able to do at all.
std::atomic<HWND> g_hTeller{nullptr};
std::atomic<DWORD> g_dwTellerThread{0};
// A box handed over and not yet taken, by the teller or by ServeOutOfMemoryBox; with the close.
std::atomic<bool> g_bHandedOver{false};
std::atomic<bool> g_bHandedClose{false};

void GiveBackReserve() { std::free(g_lpReserve.exchange(nullptr)); }

// The line, formatted on the stack: `lpThread`, else the calling thread's name as the system keeps
// it. Before the report log is open (memory run out in the start's first steps) it goes to stderr,
// in UTF-8 as the program's other lines there, so that a start that ends for want of memory always
// says so somewhere, whatever the box could do.
void WriteOutOfMemoryLine(const char* lpThread) {
  char thread[16] = {};
  if (lpThread)
    std::snprintf(thread, sizeof thread, "%s", lpThread);
  else
    prctl(PR_GET_NAME, thread, 0, 0, 0);
  const bool english = t4::platform::LinesInEnglish();
  char line[160];
  std::snprintf(line, sizeof line,
                english ? "Out of memory: the game closes (thread %s)."
                        : "メモリが不足しています！ゲームを終了します。（スレッド %s）",
                thread);
  if (WriteReportLog(line) != 0) return;
  const char* const said =
      english ? "Out of memory: the game closes (thread %s).\n"
              : reinterpret_cast<const char*>(u8"メモリが不足しています！ゲームを終了します。（スレッド %s）\n");
  const int n = std::snprintf(line, sizeof line, said, thread);
  if (n > 0 && write(2, line, std::min(static_cast<size_t>(n), sizeof line - 1)) < 0) {
  }
}

// The box and, when asked, the close, on the thread that calls.
void ShowBoxAndClose(bool bClose) noexcept {
  try {
    // In the lines' language, as the program's own boxes are; texts fixed here, nothing formatted.
    const bool english = t4::platform::LinesInEnglish();
    ShowMessageBox(english ? "Out of memory: the game closes." : "メモリが不足しています！",
                   english ? "Error" : "エラー", MB_OK);
  } catch (...) {
    // Even the memory given back was not enough for the box: the close still comes.
  }
  g_nState.store(TOLD);
  if (!bClose) return;
  const HWND hWnd = g_hWnd.load();
  if (!hWnd) return;
  // Through the place set aside, which needs no memory; a usual post when that place is taken.
  if (t4::platform::PostMessageSetAside(hWnd, WM_CLOSE, CLOSE_WITHOUT_QUESTION, 0)) return;
  try {
    t4::platform::PostMessage(hWnd, WM_CLOSE, CLOSE_WITHOUT_QUESTION, 0);
  } catch (...) {
  }
}

LRESULT TellerProc(HWND, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_TELL_OUT_OF_MEMORY) ServeOutOfMemoryBox();
  return 0;
}

// Hands the box (and the close) to the teller and waits until the box has been answered, as a box
// shown here would hold this thread. False when there is no teller to hand it to, or this thread is
// its own. Nothing here allocates.
bool HandToTeller(bool bClose) {
  const HWND teller = g_hTeller.load();
  if (!teller || g_dwTellerThread.load() == t4::platform::GetCurrentThreadId()) return false;
  g_bHandedClose.store(bClose);
  g_bHandedOver.store(true);
  // A post that fails leaves the box to this thread, unless ServeOutOfMemoryBox took it meanwhile.
  if (!t4::platform::PostMessageSetAside(teller, WM_TELL_OUT_OF_MEMORY, 0, 0) && g_bHandedOver.exchange(false))
    return false;
  // A program that ends meanwhile answers no box: the wait ends with it.
  const timespec poll{0, 5'000'000};
  while (g_nState.load() != TOLD && !t4::platform::IsShuttingDown() && t4::platform::IsWindow(teller))
    nanosleep(&poll, nullptr);
  return true;
}

bool Tell(bool bClose, const char* lpThread) noexcept {
  GiveBackReserve();
  int expected = NOT_YET;
  if (!g_nState.compare_exchange_strong(expected, TELLING)) return false;
  try {
    WriteOutOfMemoryLine(lpThread);
  } catch (...) {
  }
  if (!HandToTeller(bClose)) ShowBoxAndClose(bClose);
  return true;
}

}  // namespace

void ReserveMemoryForClose() {
  if (!g_hTeller.load()) {
    g_dwTellerThread.store(t4::platform::GetCurrentThreadId());
    g_hTeller.store(t4::platform::CreateMessageWindow(&TellerProc, nullptr));
  }
  if (g_lpReserve.load()) return;
  // Left untouched, it costs no resident memory; what runs out (the address space under a limit,
  // the memory committed under strict accounting) counts it all the same, and gets it back.
  g_lpReserve.store(std::malloc(RESERVE_BYTES));
}

bool TellOutOfMemory(const char* lpThread) noexcept { return Tell(false, lpThread); }

bool TellOutOfMemoryFromHandler() noexcept {
  GiveBackReserve();
  int expected = NOT_YET;
  if (!g_nState.compare_exchange_strong(expected, TELLING)) return false;
  WriteOutOfMemoryLine(nullptr);
  g_bHandedClose.store(true);
  g_bHandedOver.store(true);
  // A place already taken leaves the box to the next ServeOutOfMemoryBox on this thread.
  if (const HWND teller = g_hTeller.load()) t4::platform::PostMessageSetAside(teller, WM_TELL_OUT_OF_MEMORY, 0, 0);
  return true;
}

void ServeOutOfMemoryBox() noexcept {
  if (g_bHandedOver.exchange(false)) ShowBoxAndClose(g_bHandedClose.load());
}

void CloseForWantOfMemory(const char* lpThread) noexcept { Tell(true, lpThread); }

bool HasRunOutOfMemory() noexcept { return g_nState.load() != NOT_YET; }

void ResetOutOfMemoryForTests() { g_nState.store(NOT_YET); }
