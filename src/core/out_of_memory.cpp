#include "core/out_of_memory.h"

#include <sys/prctl.h>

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

std::atomic<void*> g_lpReserve{nullptr};

enum : int { NOT_YET = 0, TELLING = 1, TOLD = 2 };
std::atomic<int> g_nState{NOT_YET};

void GiveBackReserve() { std::free(g_lpReserve.exchange(nullptr)); }

// The line, formatted on the stack: the thread's name as the system keeps it.
void WriteOutOfMemoryLine() {
  char thread[16] = {};
  prctl(PR_GET_NAME, thread, 0, 0, 0);
  char line[160];
  std::snprintf(line, sizeof line,
                t4::platform::LinesInEnglish() ? "Out of memory: the game closes (thread %s)."
                                               : "メモリが不足しています！ゲームを終了します。（スレッド %s）",
                thread);
  WriteReportLog(line);
}

}  // namespace

void ReserveMemoryForClose() {
  if (g_lpReserve.load()) return;
  // Left untouched, it costs no resident memory; what runs out (the address space under a limit,
  // the memory committed under strict accounting) counts it all the same, and gets it back.
  g_lpReserve.store(std::malloc(RESERVE_BYTES));
}

bool TellOutOfMemory() noexcept {
  GiveBackReserve();
  int expected = NOT_YET;
  if (!g_nState.compare_exchange_strong(expected, TELLING)) return false;
  try {
    WriteOutOfMemoryLine();
    ErrorBox("メモリが不足しています！");
  } catch (...) {
    // Even the memory given back was not enough for the box: the close still comes.
  }
  g_nState.store(TOLD);
  return true;
}

void CloseForWantOfMemory() noexcept {
  if (!TellOutOfMemory()) return;
  try {
    if (const HWND hWnd = g_hWnd.load()) t4::platform::PostMessage(hWnd, WM_CLOSE, CLOSE_WITHOUT_QUESTION, 0);
  } catch (...) {
  }
}

void ResetOutOfMemoryForTests() { g_nState.store(NOT_YET); }
