#include "core/report_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <new>
#include <vector>

#include "core/globals.h"
#include "core/message_box.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "platform/messages.h"

namespace {

std::mutex g_reportMutex;    // one writer at a time: lines from two threads never interleave
int g_reportLogFolder = -1;  // held open for the run
t4::platform::SystemPath g_reportLogName;
// The file the start made: a line goes to it or nowhere, never to a file put at its name since.
dev_t g_reportLogDevice = 0;
ino_t g_reportLogInode = 0;

std::mutex g_debugMutex;
bool g_bDebugLogEnabled = false;
std::string g_debugLogPath;
bool g_bDebugLogStarted = false;

// printf-style formatting cut to `limit` bytes including the NUL (at most FORMAT_BUFFER_SIZE), so
// an over-long text is shortened instead of overflowing. Formatted on the stack: the text alone
// is allocated.
std::string FormatBounded(size_t limit, const char* format, va_list args) {
  char buffer[FORMAT_BUFFER_SIZE];
  if (vsnprintf(buffer, std::min(limit, sizeof buffer), format, args) < 0) return std::string();
  return std::string(buffer);
}

// "tarnwick4: " and `text` as UTF-8 on stderr, which is unbuffered. A text of plain ASCII is UTF-8
// already and goes as it stands, with nothing allocated; another is converted where there is the
// memory for it, else written as it stands.
void WriteStderrLine(const char* text) noexcept {
  bool ascii = true;
  for (const char* p = text; *p && ascii; ++p) ascii = static_cast<unsigned char>(*p) < 0x80;
  if (!ascii) {
    try {
      std::fprintf(stderr, "tarnwick4: %s\n", t4::platform::Cp932ToUtf8Lossy(text).c_str());
      return;
    } catch (...) {
    }
  }
  std::fprintf(stderr, "tarnwick4: %s\n", text);
}

// Unbounded formatting, for the writers that have no fixed buffer.
std::string FormatAll(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(n) + 1);
  vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data());
}

FILE* OpenReportLogLocked() {
  if (g_reportLogFolder < 0) return nullptr;
  // "r+": the file must still exist; a removed log is not made again.
  FILE* f = t4::platform::OpenFileIn(g_reportLogFolder, g_reportLogName, "r+b");
  if (!f) return nullptr;
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || st.st_dev != g_reportLogDevice || st.st_ino != g_reportLogInode) {
    std::fclose(f);
    return nullptr;
  }
  fseek(f, 0, SEEK_END);
  return f;
}

// Writes `text` and a line feed, each line feed as CR LF, to `fd`, through a buffer on the stack.
void WriteTextModeTo(int fd, const char* text) {
  char buffer[256];
  size_t used = 0;
  auto flush = [&] {
    for (size_t done = 0; done < used;) {
      const ssize_t n = write(fd, buffer + done, used - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    used = 0;
  };
  for (const char* p = text;; ++p) {
    const char c = *p ? *p : '\n';
    if (used + 2 > sizeof buffer) flush();
    if (c == '\n') buffer[used++] = '\r';
    buffer[used++] = c;
    if (!*p) break;
  }
  flush();
}

// A whole line in one open, append and close. Nothing here allocates, so that the line of a
// failed allocation can be written with no memory to spare.
int WriteReportLine(const char* text, bool bDebugToo) {
  std::lock_guard lock(g_reportMutex);
  if (g_reportLogFolder < 0) return 0;
  // No O_CREAT: a removed log is not made again.
  const int fd = openat(g_reportLogFolder, g_reportLogName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return 0;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_dev != g_reportLogDevice || st.st_ino != g_reportLogInode) {
    close(fd);
    return 0;
  }
  WriteTextModeTo(fd, text);
  close(fd);
  if (bDebugToo) WriteDebugLog(text);
  return 1;
}

}  // namespace

void FormatString(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatStringV(out, format, args);
  va_end(args);
}

void FormatStringV(std::string& out, const char* format, va_list args) {
  out = FormatBounded(FORMAT_BUFFER_SIZE, format, args);
}

std::string& AppendFormat(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  out += FormatBounded(FORMAT_BUFFER_SIZE, format, args);
  va_end(args);
  return out;
}

void WriteTextMode(FILE* f, const char* text) {
  // The log is a Windows text file: every line feed is written as CR LF.
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') fputc('\r', f);
    fputc(*p, f);
  }
}

FILE* OpenReportLog() {
  // Held past the return only with the log open: an open that runs out of memory gives it back,
  // or the out-of-memory line after it would wait for ever.
  std::unique_lock lock(g_reportMutex);
  FILE* f = OpenReportLogLocked();
  if (f) lock.release();
  return f;
}

void CloseReportLog(FILE* f) {
  if (!f) return;
  fclose(f);
  g_reportMutex.unlock();
}

int InitReportLog(const t4::platform::SystemPath& path) {
  std::lock_guard lock(g_reportMutex);
  const std::string& bytes = path.Bytes();
  const size_t slash = bytes.find_last_of('/');
  const t4::platform::SystemPath folder(slash == std::string::npos ? std::string(".")
                                        : slash == 0               ? std::string("/")
                                                                   : bytes.substr(0, slash));
  const t4::platform::SystemPath name(slash == std::string::npos ? bytes : bytes.substr(slash + 1));
  const int fd = t4::platform::OpenFolder(folder);
  if (fd < 0) return 0;
  FILE* f = t4::platform::OpenFileIn(fd, name, "wb");
  struct stat st {};
  if (!f || fstat(fileno(f), &st) != 0) {
    if (f) fclose(f);
    close(fd);
    return 0;
  }
  fclose(f);
  g_reportLogDevice = st.st_dev;
  g_reportLogInode = st.st_ino;
  if (g_reportLogFolder >= 0) close(g_reportLogFolder);
  g_reportLogFolder = fd;
  g_reportLogName = name;
  return 1;
}

int WriteReportLog(const char* text) { return WriteReportLine(text, false); }

template <>
int WriteReportLog(const char* format, ...) {
  // A line that fits is formatted on the stack, so that one written with no memory left (a close's,
  // after memory ran out) needs none; a longer one is formatted whole.
  char text[LOG_BOX_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = vsnprintf(text, sizeof text, format, copy);
  va_end(copy);
  if (n < 0) text[0] = '\0';
  if (n < static_cast<int>(sizeof text)) {
    va_end(args);
    return WriteReportLine(text, false);
  }
  const std::string whole = FormatAll(format, args);
  va_end(args);
  return WriteReportLine(whole.c_str(), false);
}

int WriteReportLogAndDebugLog(const char* text) {
  std::string cut(text);
  if (cut.size() > LOG_BOX_BUFFER_SIZE - 1) cut.resize(LOG_BOX_BUFFER_SIZE - 1);
  return WriteReportLine(cut.c_str(), true);
}

template <>
int WriteReportLogAndDebugLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatBounded(LOG_BOX_BUFFER_SIZE, format, args);
  va_end(args);
  return WriteReportLine(text.c_str(), true);
}

int WriteReportLogAndErrorBox(const char* text) {
  std::string cut(text);
  if (cut.size() > LOG_BOX_BUFFER_SIZE - 1) cut.resize(LOG_BOX_BUFFER_SIZE - 1);
  // The line is on disk before the box waits for the user, and no lock is held meanwhile.
  if (!WriteReportLine(cut.c_str(), true)) return 0;
  ErrorBox(cut.c_str());
  return 1;
}

template <>
int WriteReportLogAndErrorBox(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatBounded(LOG_BOX_BUFFER_SIZE, format, args);
  va_end(args);
  return WriteReportLogAndErrorBox(text.c_str());
}

int WriteReportLogAndStderrF(const char* format, ...) {
  // On the stack: a lost display's line is written from inside the X library's handler, which
  // must neither allocate nor throw.
  char text[LOG_BOX_BUFFER_SIZE];
  va_list args;
  va_start(args, format);
  if (vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
  va_end(args);
  WriteStderrLine(text);
  return WriteReportLine(text, false);
}

int WriteReportLogAndStderr(const char* text) {
  WriteStderrLine(text);
  return WriteReportLine(text, false);
}

void InitDebugLog(bool bEnable, const char* path) {
  std::lock_guard lock(g_debugMutex);
  g_bDebugLogEnabled = bEnable;
  g_debugLogPath = path ? path : "";
  g_bDebugLogStarted = false;
}

bool IsDebugLogEnabled() {
  std::lock_guard lock(g_debugMutex);
  return g_bDebugLogEnabled;
}

void WriteDebugLog(const char* text) {
  std::lock_guard lock(g_debugMutex);
  if (!g_bDebugLogEnabled) return;
  // The first line of the run starts the file afresh, later lines append.
  FILE* f = t4::platform::OpenFile(g_debugLogPath.c_str(), g_bDebugLogStarted ? "ab" : "wb");
  if (!f) return;
  g_bDebugLogStarted = true;
  WriteTextMode(f, text);
  WriteTextMode(f, "\n");
  fclose(f);
}

void WriteDebugLogMsg(const char* text) { WriteDebugLog(text); }

void DebugLogf(const char* format, ...) {
  if (!IsDebugLogEnabled()) return;
  va_list args;
  va_start(args, format);
  std::string text = FormatAll(format, args);
  va_end(args);
  WriteDebugLog(text.c_str());
}

void DebugLogfAndClose(HWND hWnd, const char* format, ...) {
  if (IsDebugLogEnabled()) {
    va_list args;
    va_start(args, format);
    std::string text = FormatAll(format, args);
    va_end(args);
    WriteDebugLog(text.c_str());
  }
  if (hWnd) t4::platform::PostMessage(hWnd, WM_CLOSE, 0, 0);
}
