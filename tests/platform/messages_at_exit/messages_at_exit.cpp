// A process whose static object posts to another thread's queue and window from its destructor,
// after every static object made later is gone: the process's end reaches such posts, from a
// thread object destroyed at the end or a thread given up on. Ends with 0 when the other thread
// got both, else with a status and a line that say what went wrong.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/messages.h"

namespace tp = t4::platform;

namespace {

constexpr UINT THREAD_POST = WM_USER + 1;
constexpr UINT WINDOW_POST = WM_USER + 2;

std::atomic<DWORD> g_worker{0};
std::atomic<HWND> g_window{nullptr};
std::atomic<int> g_got{0};  // one bit for each post the worker took

LRESULT Proc(HWND, UINT msg, WPARAM, LPARAM) {
  if (msg == WINDOW_POST) g_got |= 2;
  return 0;
}

void Worker() {
  g_window = tp::CreateMessageWindow(&Proc, nullptr);
  g_worker = tp::GetCurrentThreadId();
  MSG msg;
  while (tp::GetMessage(&msg)) {
    if (msg.message == THREAD_POST) g_got |= 1;
    tp::DispatchMessage(&msg);
  }
}

[[noreturn]] void End(int status, const char* line) {
  if (line) std::fputs(line, stderr);
  std::fflush(stderr);
  _exit(status);
}

struct PostsAtExit {
  ~PostsAtExit() {
    if (!tp::PostThreadMessage(g_worker, THREAD_POST, 0, 0)) End(2, "the post to the thread failed at exit\n");
    if (!tp::PostMessage(g_window, WINDOW_POST, 0, 0)) End(3, "the post to the window failed at exit\n");
    // The worker takes them within ten seconds.
    for (int i = 0; i < 10000 && g_got != 3; ++i) usleep(1000);
    if (g_got != 3) End(4, "the worker did not get the posts made at exit\n");
    End(0, nullptr);
  }
};

}  // namespace

int main() {
  // Made before the message layer's first use, so destroyed after anything the layer made.
  static PostsAtExit atExit;
  std::thread(Worker).detach();
  for (int i = 0; i < 10000 && !g_worker; ++i) usleep(1000);
  if (!g_worker) End(1, "the worker made no queue\n");
  return 0;
}
