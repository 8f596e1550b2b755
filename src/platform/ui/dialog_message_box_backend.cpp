#include "platform/ui/dialog_message_box_backend.h"

#include <algorithm>
#include <condition_variable>
#include <new>
#include <string>
#include <thread>  // durations; <chrono> itself cannot be built for Shift-JIS literals

#include "platform/messages.h"
#include "platform/ui/message_box_dialog.h"

namespace t4::platform::ui {

namespace {

// Posted to the backend's window: boxes are waiting.
constexpr UINT WM_SERVE_BOXES = WM_APP + 1;
// How often a thread waiting for its answer looks whether the program has begun to end.
constexpr auto SHUTDOWN_POLL = std::chrono::milliseconds(5);

}  // namespace

struct DialogMessageBoxBackend::Request {
  std::string text;
  std::string caption;
  UINT type = 0;
  std::mutex mutex;
  std::condition_variable answered;
  int answer = 0;  // 0 until answered
};

DialogMessageBoxBackend::DialogMessageBoxBackend(std::function<void(const std::string&)> report,
                                                 std::function<bool()> english)
    : m_hWnd(CreateMessageWindow(&DialogMessageBoxBackend::WindowProc, this)),
      m_dwWindowThread(GetCurrentThreadId()),
      m_report(std::move(report)),
      m_english(std::move(english)) {}

DialogMessageBoxBackend::~DialogMessageBoxBackend() {
  DestroyWindow(m_hWnd);
  // The boxes nobody will show take their escape button; a game that has run out of memory ends
  // here too.
  AnswerPendingWithEscape();
}

LRESULT DialogMessageBoxBackend::WindowProc(HWND hWnd, UINT msg, WPARAM, LPARAM) {
  auto* self = static_cast<DialogMessageBoxBackend*>(GetWindowUserData(hWnd));
  if (self && msg == WM_SERVE_BOXES) self->ServeRequests();
  return 0;
}

int DialogMessageBoxBackend::ShowHere(const Request& request) {
  if (IsShuttingDown()) return EscapeMessageBoxAnswer(request.type);
  // The box's text is said whole on one line: nobody has read it.
  auto say = [&](const std::string& why, const char* instead) {
    if (!m_report) return;
    std::string text = request.text;
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    m_report("the message box \"" + request.caption + "\" could not be shown (" + why + "); " + instead + ": " + text);
  };
  std::string why;
  const BoxLanguage language = m_english && m_english() ? BoxLanguage::English : BoxLanguage::Japanese;
  int answer = 0;
  try {
    answer = RunMessageBoxDialog(GetDialogHost(), request.text, request.caption, request.type, &why, language);
  } catch (const std::bad_alloc&) {
    // The memory run out is told by whoever catches it; the line comes first, where memory lets it.
    try {
      say("no memory to show it", "it was given up");
    } catch (const std::bad_alloc&) {
    }
    throw;
  }
  if (!why.empty()) say(why, "it took its default button");
  return answer;
}

void DialogMessageBoxBackend::ServeRequests() {
  for (;;) {
    std::shared_ptr<Request> r;
    {
      std::lock_guard lock(m_mutex);
      if (m_pending.empty()) return;
      r = m_pending.front();
      m_pending.pop_front();
    }
    int answer = 0;
    try {
      answer = ShowHere(*r);
    } catch (...) {
      // Memory run out in showing it (told by the window thread's loop, where this goes on): no
      // thread is left waiting for a box that will not come, this one or those behind it.
      Answer(*r, EscapeMessageBoxAnswer(r->type));
      AnswerPendingWithEscape();
      throw;
    }
    Answer(*r, answer);
  }
}

void DialogMessageBoxBackend::Answer(Request& r, int answer) {
  std::lock_guard lock(r.mutex);
  r.answer = answer;
  r.answered.notify_all();
}

void DialogMessageBoxBackend::AnswerPendingWithEscape() {
  // Taken one at a time, since a new container would allocate.
  for (;;) {
    std::shared_ptr<Request> r;
    {
      std::lock_guard lock(m_mutex);
      if (m_pending.empty()) return;
      r = std::move(m_pending.front());
      m_pending.pop_front();
    }
    Answer(*r, EscapeMessageBoxAnswer(r->type));
  }
}

int DialogMessageBoxBackend::Show(std::string_view textSjis, std::string_view captionSjis, UINT type) {
  auto r = std::make_shared<Request>();
  r->text = textSjis;
  r->caption = captionSjis;
  r->type = type;
  if (GetCurrentThreadId() == m_dwWindowThread) return ShowHere(*r);
  {
    std::lock_guard lock(m_mutex);
    m_pending.push_back(r);
  }
  if (!PostMessage(m_hWnd, WM_SERVE_BOXES, 0, 0)) {
    // The window thread has gone: nobody can show the box.
    std::lock_guard lock(m_mutex);
    std::erase(m_pending, r);
    return EscapeMessageBoxAnswer(type);
  }
  std::unique_lock lock(r->mutex);
  while (r->answer == 0) {
    if (IsShuttingDown()) return EscapeMessageBoxAnswer(type);
    r->answered.wait_for(lock, SHUTDOWN_POLL);
  }
  return r->answer;
}

}  // namespace t4::platform::ui
