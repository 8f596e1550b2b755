/*
 * Sends every box through one process-wide backend held in an atomic pointer. By default this is a
 * scripted backend that writes each box to stderr and answers with the default button. The
 * scripted backend records boxes and pops queued answers under one mutex, and writes to stderr
 * before it takes the lock.
 */
#include "platform/message_box.h"

#include <atomic>
#include <cstdio>

#include "platform/text_codec.h"

namespace t4::platform {

namespace {

// The low four bits of a box type hold its button set; the other bits are ignored here.
bool IsYesNo(UINT type) { return (type & 0x0F) == MB_YESNO; }

ScriptedMessageBoxBackend g_defaultBackend(/*echoToStderr=*/true);
std::atomic<MessageBoxBackend*> g_backend{&g_defaultBackend};

}  // namespace

int DefaultMessageBoxAnswer(UINT type) { return IsYesNo(type) ? IDYES : IDOK; }

int EscapeMessageBoxAnswer(UINT type) {
  if (IsYesNo(type)) return IDNO;
  return (type & 0x0F) == MB_OKCANCEL ? IDCANCEL : IDOK;
}

void WriteMessageBoxToStderr(std::string_view textSjis, std::string_view captionSjis) {
  std::string line = Cp932ToUtf8Lossy(captionSjis) + ": " + Cp932ToUtf8Lossy(textSjis) + "\n";
  std::fputs(line.c_str(), stderr);
}

int ScriptedMessageBoxBackend::Show(std::string_view textSjis, std::string_view captionSjis, UINT type) {
  if (m_bEchoToStderr) WriteMessageBoxToStderr(textSjis, captionSjis);
  std::lock_guard lock(m_mutex);
  m_boxes.push_back({std::string(captionSjis), std::string(textSjis), type});
  // A queued answer goes to the next box whatever its type, so a queued IDNO also answers an OK
  // box.
  if (m_answers.empty()) return DefaultMessageBoxAnswer(type);
  int answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

void ScriptedMessageBoxBackend::QueueAnswer(int answer) {
  std::lock_guard lock(m_mutex);
  m_answers.push_back(answer);
}

std::vector<ScriptedMessageBoxBackend::Box> ScriptedMessageBoxBackend::Boxes() const {
  std::lock_guard lock(m_mutex);
  return m_boxes;
}

void ScriptedMessageBoxBackend::Clear() {
  std::lock_guard lock(m_mutex);
  m_boxes.clear();
  m_answers.clear();
}

// Null puts back the default backend, so a backend is always installed.
void SetMessageBoxBackend(MessageBoxBackend* backend) { g_backend.store(backend ? backend : &g_defaultBackend); }

MessageBoxBackend& GetMessageBoxBackend() { return *g_backend.load(); }

}  // namespace t4::platform
