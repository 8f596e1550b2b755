#include "data/data_file.h"

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "core/message_box.h"
#include "core/report_log.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/open_failure.h"
#include "platform/write_failure.h"

static_assert(std::endian::native == std::endian::little, "data files are little-endian images of memory");

int32_t g_nDataVersion = DATA_VERSION;
thread_local int32_t g_nFileVersion = DATA_VERSION;
int32_t g_bFileTooNew = 0;
int32_t g_bStripCR = 1;

namespace {

// What the reader knows about the stream it is reading. One stream is read at a time per thread;
// a read from another stream starts a fresh state. Plain values only: a thread-local with a
// destructor registers it at its first use, which allocates, and a registration that fails for want
// of memory ends the process on the spot. The name is cut where it does not fit (only the log shows it).
struct ReadState {
  char name[PATH_MAX] = {};
  long size = -1;
  bool failed = false;
  bool quiet = false;   // a judge's read: its faults are nobody's to hear of
  bool judged = false;  // a judge's read: what it reads is not kept
  int replaced = 0;     // values replaced so far, counted up to one past the logged ones
};
static_assert(std::is_trivially_destructible_v<ReadState>, "a destructor would be registered at the first use");
thread_local ReadState t_read;
// The stream t_read describes.
thread_local FILE* t_readStream = nullptr;

ReadState& StartRead(FILE* fp, const char* name = "") {
  std::snprintf(t_read.name, sizeof(t_read.name), "%s", name ? name : "");
  t_read.size = -1;
  t_read.failed = false;
  t_read.quiet = false;
  t_read.judged = false;
  t_read.replaced = 0;
  t_readStream = fp;
  return t_read;
}

void ForgetRead() { StartRead(nullptr); }

ReadState& StateFor(FILE* fp) { return t_readStream == fp ? t_read : StartRead(fp); }

long StreamSize(FILE* fp) {
  long pos = std::ftell(fp);
  if (pos < 0 || std::fseek(fp, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(fp);
  std::fseek(fp, pos, SEEK_SET);
  return end;
}

// Files being written: the temporary file and the target it replaces when closed.
struct PendingWrite {
  FILE* fp = nullptr;
  std::string targetPath;
  t4::platform::Replacement replacement;  // holds where the temporary file goes
};
std::mutex g_pendingMutex;
// A list: an entry is made before its file, and stays where it is while others come and go.
std::list<PendingWrite> g_pendingWrites;

// The first error of the stream being written on this thread (one at a time, as for reads), taken
// where the write failed, before anything else can change errno.
struct WriteState {
  FILE* fp = nullptr;
  int error = 0;
};
thread_local WriteState t_write;
// The error of this thread's last failed write of a data file.
thread_local int t_lastWriteError = 0;

}  // namespace

void ReportDataWriteFailure(const char* path, int error) {
  t_lastWriteError = error;
  // Formatted in place: a save that failed for want of memory still gets its line.
  char text[LOG_BOX_BUFFER_SIZE];
  std::snprintf(text, sizeof(text),
                t4::platform::LinesInEnglish() ? "%s could not be written (%s)" : "%s の書き込みに失敗しました！（%s）",
                path, t4::platform::WriteFailureReason(error));
  WriteReportLogAndStderr(text);
  // Memory run out is told and ends the game in order wherever it happens; the old file is kept.
  if (error == ENOMEM) OutOfMemoryClose();
}

void FailDataRead(FILE* fp, const char* reason) {
  ReadState& state = StateFor(fp);
  if (state.failed) return;
  state.failed = true;
  if (state.quiet) return;
  long pos = std::ftell(fp);
  // The failure is said in the kit's own words in either language; the reason and the place are
  // the program's own, in the lines' language.
  WriteReportLog(t4::platform::LinesInEnglish() ? "%s の読み込みに失敗しました！（%s, at byte %ld）"
                                                : "%s の読み込みに失敗しました！（%s、位置 %ld）",
                 state.name[0] ? state.name : t4::platform::InLineLanguage("データファイル", "data file"), reason, pos);
}

bool IsDataReadFailed(FILE* fp) { return StateFor(fp).failed; }

void QuietDataRead(FILE* fp) { StateFor(fp).quiet = true; }

bool IsDataReadQuiet(FILE* fp) { return StateFor(fp).quiet; }

void JudgeDataRead(FILE* fp) { StateFor(fp).judged = true; }

bool IsDataReadJudged(FILE* fp) { return StateFor(fp).judged; }

void ReportReplacedValue(FILE* fp, long pos, const char* name, const char* reason, double replacement) {
  ReadState& state = StateFor(fp);
  if (state.quiet || state.replaced > REPLACED_VALUE_LINES_MAX) return;
  const bool en = t4::platform::LinesInEnglish();
  const char* file = state.name[0] ? state.name : (en ? "data file" : "データファイル");
  if (state.replaced >= REPLACED_VALUE_LINES_MAX)
    WriteReportLog(en ? "%s: a value is not valid (more follow; none from byte %ld on is logged); the defaults are used"
                      : "%s の数値が不正です！（ほかにもあります、位置 %ld から先は記録しません）既定値を使います",
                   file, pos);
  else if (name)
    WriteReportLog(en ? "%s: a value is not valid (%s is %s, at byte %ld); the default %g is used"
                      : "%s の数値が不正です！（%s が%s、位置 %ld）既定値 %g を使います",
                   file, name, reason, pos, replacement);
  else
    WriteReportLog(en ? "%s: a value is not valid (%s, at byte %ld); the default %g is used"
                      : "%s の数値が不正です！（%s、位置 %ld）既定値 %g を使います",
                   file, reason, pos, replacement);
  ++state.replaced;
}

size_t RemainingBytes(FILE* fp) {
  ReadState& state = StateFor(fp);
  if (state.size < 0) state.size = StreamSize(fp);
  long pos = std::ftell(fp);
  if (state.size < 0 || pos < 0 || pos > state.size) return 0;
  return static_cast<size_t>(state.size - pos);
}

bool ReadData(FILE* fp, void* dst, size_t size) {
  if (StateFor(fp).failed) return false;
  if (size == 0) return true;
  if (std::fread(dst, 1, size, fp) != size) {
    if (std::ferror(fp)) t4::platform::ThrowIfOutOfMemory(errno);
    FailDataRead(fp, t4::platform::InLineLanguage("ファイルが途中で終わっています", "the file ends early"));
    return false;
  }
  return true;
}

bool ReadInt32(FILE* fp, int32_t* value) { return ReadData(fp, value, sizeof(int32_t)); }

bool ReadCount(FILE* fp, int32_t* count, size_t minElementBytes) {
  int32_t n = 0;
  if (!ReadInt32(fp, &n)) return false;
  if (n < 0 || (n > 0 && static_cast<size_t>(n) > RemainingBytes(fp) / (minElementBytes ? minElementBytes : 1))) {
    FailDataRead(fp, t4::platform::InLineLanguage("件数が不正です", "a count is not valid"));
    return false;
  }
  *count = n;
  return true;
}

bool SkipData(FILE* fp, size_t size) {
  // A judged read skips whole lists and texts this way: a page at a time keeps it quick.
  char buffer[4096];
  while (size > 0) {
    size_t chunk = size < sizeof(buffer) ? size : sizeof(buffer);
    if (!ReadData(fp, buffer, chunk)) return false;
    size -= chunk;
  }
  return true;
}

void WriteData(FILE* fp, const void* src, size_t size) {
  if (size != 0 && std::fwrite(src, 1, size, fp) != size) FailDataWrite(fp, errno);
}

void FailDataWrite(FILE* fp, int error) {
  if (t_write.fp == fp && t_write.error != 0) return;
  t_write.fp = fp;
  t_write.error = error != 0 ? error : EIO;
}

int DataWriteError() { return t_lastWriteError; }

void WriteInt32(FILE* fp, int32_t value) { WriteData(fp, &value, sizeof(value)); }

FILE* BeginDataFileRead(FILE* fp, const char* name) {
  if (!fp) return nullptr;
  StartRead(fp, name);
  int32_t version = 0;
  if (std::fread(&version, 1, sizeof(version), fp) != sizeof(version)) {
    // Memory run out leaves no state behind; any other failed read is logged with its name below.
    const int error = std::ferror(fp) ? errno : 0;
    if (error == ENOMEM) ForgetRead();
    t4::platform::ThrowIfOutOfMemory(error);
    // Too short for its header: a failed open, the version globals stay as they were.
    WriteReportLog(t4::platform::LinesInEnglish() ? "%s の読み込みに失敗しました！（it has no header）"
                                                  : "%s の読み込みに失敗しました！（ヘッダーがありません）",
                   t_read.name);
    ForgetRead();
    return nullptr;
  }
  g_nFileVersion = version;
  if (static_cast<uint32_t>(version) > static_cast<uint32_t>(g_nDataVersion)) {
    g_bFileTooNew = 1;
    ForgetRead();
    return nullptr;
  }
  g_bFileTooNew = 0;
  return fp;
}

FILE* OpenDataFileQuietly(const char* path) {
  FILE* fp = t4::platform::OpenFile(path ? path : "", "rb");
  if (!fp) {
    t4::platform::ThrowIfOutOfMemory(errno);
    return nullptr;
  }
  // The header checked as BeginDataFileRead checks it, but leaving g_bFileTooNew to the loads that
  // report: another file's failure line may still have to say a file was too new.
  int32_t version = 0;
  if (std::fread(&version, 1, sizeof(version), fp) != sizeof(version) ||
      static_cast<uint32_t>(version) > static_cast<uint32_t>(g_nDataVersion)) {
    const int error = std::ferror(fp) ? errno : 0;
    std::fclose(fp);
    t4::platform::ThrowIfOutOfMemory(error);
    return nullptr;
  }
  StartRead(fp, path);
  t_read.quiet = true;
  g_nFileVersion = version;
  return fp;
}

FILE* OpenDataFileForRead(const char* path) {
  std::string name = (path && *path) ? path : "err";
  FILE* fp = t4::platform::OpenFile(name, "rb");
  if (!fp) {
    // Told as memory, not as a file that is not there; the version globals stay as they were.
    t4::platform::ThrowIfOutOfMemory(errno);
    return nullptr;
  }
  if (!BeginDataFileRead(fp, name.c_str())) {
    std::fclose(fp);
    return nullptr;
  }
  return fp;
}

FILE* OpenDataFileForWrite(const char* path) {
  if (!path || !*path) return nullptr;
  // What the close needs (its entry in the list, the names) is had before the temporary file is
  // made, so that a failed allocation never leaves one behind.
  std::list<PendingWrite>::iterator entry;
  try {
    {
      std::lock_guard lock(g_pendingMutex);
      entry = g_pendingWrites.emplace(g_pendingWrites.end());
    }
    try {
      entry->targetPath = path;
      entry->replacement = t4::platform::OpenForReplacing(entry->targetPath, entry->targetPath + ".tmp");
    } catch (const std::bad_alloc&) {
      errno = ENOMEM;
    }
  } catch (const std::bad_alloc&) {
    ReportDataWriteFailure(path, ENOMEM);
    return nullptr;
  }
  FILE* fp = entry->replacement.fp;
  if (!fp) {
    const int error = errno;
    {
      std::lock_guard lock(g_pendingMutex);
      g_pendingWrites.erase(entry);
    }
    ReportDataWriteFailure(path, error);
    return nullptr;
  }
  if (t_write.fp == fp) t_write = WriteState{};
  WriteInt32(fp, g_nDataVersion);
  std::lock_guard lock(g_pendingMutex);
  entry->fp = fp;
  return fp;
}

int CloseDataFile(FILE* fp) {
  if (!fp) return 0;
  if (t_readStream == fp) ForgetRead();
  int error = 0;
  if (t_write.fp == fp) {
    error = t_write.error;
    t_write = WriteState{};
  }
  PendingWrite pending;
  {
    std::lock_guard lock(g_pendingMutex);
    for (auto it = g_pendingWrites.begin(); it != g_pendingWrites.end(); ++it) {
      if (it->fp == fp) {
        pending = std::move(*it);
        g_pendingWrites.erase(it);
        break;
      }
    }
  }
  bool ok = error == 0 && !std::ferror(fp);
  // The new file is on the disk before it takes the old one's name. A file written in place is cut
  // where the new content ends.
  if (pending.fp && !(pending.replacement.inPlace ? t4::platform::FinishInPlace(fp) : t4::platform::FlushToDisk(fp))) {
    if (error == 0) error = errno;
    ok = false;
  }
  if (std::fclose(fp) != 0) {
    if (error == 0) error = errno;
    ok = false;
  }
  if (!ok && error == 0) error = EIO;  // a failed write whose error was not seen
  if (!pending.fp) return ok ? 1 : 0;
  if (ok && pending.replacement.Commit()) return 1;
  if (ok) error = errno;
  pending.replacement.Abandon();
  ReportDataWriteFailure(pending.targetPath.c_str(), error);
  return 0;
}
