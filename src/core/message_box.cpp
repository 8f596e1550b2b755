/*
 * Sends every box through one function that first offers it to the drawing layer's hook and
 * otherwise to the platform backend. The error-box variants fit their text into at most
 * LOG_BOX_BUFFER_SIZE - 1 bytes first. The hook is atomic, so it can be installed while other
 * threads show boxes.
 */
#include "core/message_box.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/globals.h"
#include "core/out_of_memory.h"
#include "platform/language.h"
#include "platform/message_box.h"

namespace {

std::atomic<FullScreenMessageBoxHook> g_fullScreenHook{nullptr};

// A null text becomes an empty box, and a longer text is cut at the byte limit.
std::string CutToBox(const char* text) {
  std::string s = text ? text : "";
  if (s.size() > LOG_BOX_BUFFER_SIZE - 1) s.resize(LOG_BOX_BUFFER_SIZE - 1);
  return s;
}

// vsnprintf cuts its output to the buffer and ends it with a null, so a long format is cut as
// CutToBox cuts. An encoding error gives an empty text.
std::string FormatToBox(const char* format, va_list args) {
  char buffer[LOG_BOX_BUFFER_SIZE];
  if (vsnprintf(buffer, sizeof buffer, format, args) < 0) return std::string();
  return buffer;
}

}  // namespace

void SetFullScreenMessageBoxHook(FullScreenMessageBoxHook hook) { g_fullScreenHook.store(hook); }

int ShowMessageBox(const char* text, const char* caption, UINT type) {
  if (!text) text = "";
  if (!caption) caption = "";
  if (FullScreenMessageBoxHook hook = g_fullScreenHook.load()) {
    int result = 0;
    // A hook that returns false has not handled the box, so the backend shows it.
    if (hook(text, caption, type, &result)) return result;
  }
  return t4::platform::GetMessageBoxBackend().Show(text, caption, type);
}

int ErrorBox(const char* text) { return ShowMessageBox(text, "エラー", MB_OK); }

// The text is never read as a format, so a '%' in it shows unchanged.
int ErrorBoxf(const char* text) { return ErrorBox(CutToBox(text).c_str()); }

int OwnErrorBox(const char* text) {
  return ShowMessageBox(CutToBox(text).c_str(), t4::platform::InLineLanguage("エラー", "Error"), MB_OK);
}

template <>
int ErrorBoxf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatToBox(format, args);
  va_end(args);
  return ErrorBox(text.c_str());
}

int DebugErrorBoxf(const char* format, ...) {
  // Returns before reading the arguments, so nothing is formatted in a normal run.
  if (!IsDebugLogEnabled()) return 0;
  va_list args;
  va_start(args, format);
  std::string text = FormatToBox(format, args);
  va_end(args);
  return ErrorBox(text.c_str());
}

void OutOfMemoryClose() { CloseForWantOfMemory(); }
