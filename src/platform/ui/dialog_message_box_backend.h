// Message boxes drawn by the dialog kit (message_box_dialog.h) on the run's dialog host, always on
// the window thread, the thread that makes this backend: the box is modal to the game's window and
// serves that thread's messages, so a close or a signal still ends the game while it is up.
//
// A box asked for on another thread (the game thread, the stage loader) is handed to the window
// thread, which shows it from its message loop or from whatever modal loop it is running; the
// asking thread waits for the answer. Once the program is shutting down no box is shown and no
// thread waits on one: the box gives its escape button's answer at once (the close ends the
// threads, and a thread held by a box that nobody will answer could not end).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/message_box.h"

namespace t4::platform::ui {

class DialogMessageBoxBackend final : public MessageBoxBackend {
 public:
  // Window thread. `report` gets one line (Shift-JIS) for each box that could not be shown and
  // took its default button instead. `english`, asked on the window thread as each box is shown
  // (the game's settings are read after the backend is made), says whether the buttons read in
  // English.
  explicit DialogMessageBoxBackend(std::function<void(const std::string&)> report = {},
                                   std::function<bool()> english = {});
  ~DialogMessageBoxBackend() override;
  DialogMessageBoxBackend(const DialogMessageBoxBackend&) = delete;
  DialogMessageBoxBackend& operator=(const DialogMessageBoxBackend&) = delete;

  int Show(std::string_view textSjis, std::string_view captionSjis, UINT type) override;

 private:
  struct Request;
  static LRESULT WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Window thread: shows the boxes other threads asked for, in the order they asked.
  void ServeRequests();
  int ShowHere(const Request& request);
  static void Answer(Request& request, int answer);
  // Every box still waiting to be shown takes its escape button.
  void AnswerPendingWithEscape();

  HWND m_hWnd = nullptr;
  DWORD m_dwWindowThread = 0;
  std::mutex m_mutex;
  std::deque<std::shared_ptr<Request>> m_pending;
  std::function<void(const std::string&)> m_report;
  std::function<bool()> m_english;
};

}  // namespace t4::platform::ui
