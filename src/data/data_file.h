// Data files: a 32-bit version header and the body of one record (or a counted list of records),
// little-endian, no padding. Readers check every count and length against what the file can
// still hold, so that no file content makes them allocate without bound or read past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/win_types.h"

constexpr int32_t DATA_VERSION = 902;

// The version this program writes and registers for after loading. A constant initialiser, so
// that records built before start-up register for the right version whatever the order of static
// construction.
extern int32_t g_nDataVersion;
// Header version of the file this thread most recently opened for reading: each thread's loads
// read the layout of their own file, whatever another thread opens meanwhile.
extern thread_local int32_t g_nFileVersion;
// 1 after a file was refused because it is newer than g_nDataVersion, 0 after one was accepted.
extern int32_t g_bFileTooNew;
// When set, every text read from a data file loses its CR bytes.
extern int32_t g_bStripCR;

// Opens a data file, reads its header into g_nFileVersion and refuses a newer one (unsigned
// comparison) before any body byte is read. Null when the file is missing, too short to hold its
// header, or newer. An open or a read that fails for want of memory throws std::bad_alloc, here
// and in the reading primitives below: memory run out, never a missing or damaged file.
FILE* OpenDataFileForRead(const char* path);
// The same check on a stream that is already open (positioned at the header); `name` is used in
// report-log lines. On refusal the stream is left open and null is returned.
FILE* BeginDataFileRead(FILE* fp, const char* name);
// OpenDataFileForRead for a look ahead at what a later load will find: no line for a file that is
// missing, short or too new, g_bFileTooNew as it was, and the reads of the stream quiet
// (QuietDataRead). Memory run out throws std::bad_alloc as there.
FILE* OpenDataFileQuietly(const char* path);
// Opens a temporary file beside `path` (`path` + ".tmp", of the old file's mode and owner) and
// writes the header; CloseDataFile puts it in place. A file the player may not write is refused.
// Where the folder takes no temporary file but the file may be written, the file itself is
// written: then a crash in the middle leaves it half written. Null, with the report-log line,
// when neither can be opened.
FILE* OpenDataFileForWrite(const char* path);
// Closes the file. For a file opened by OpenDataFileForWrite the temporary file replaces the
// target only when every write and the close succeeded; otherwise it is removed and the old file
// stays. Returns 1 on success, 0 when a write, the close or the rename failed.
// A write that fails, here or in OpenDataFileForWrite, writes the report-log line (and stderr)
// with the system's reason, in the lines' language.
int CloseDataFile(FILE* fp);
// Marks a file being written as failed with errno `error` (the first one counts): its close then
// keeps the old file. For a writer that cannot finish its content (std::bad_alloc: ENOMEM).
void FailDataWrite(FILE* fp, int error);
// Writes the failed-write line for `path` with the reason for errno `error` (report log and
// stderr, in the lines' language), allocating nothing; DataWriteError then gives `error`. For a
// save that fails before its file is opened.
void ReportDataWriteFailure(const char* path, int error);
// The errno of this thread's last data-file write that failed (OpenDataFileForWrite or
// CloseDataFile), for a box that says why.
int DataWriteError();

// Reading primitives shared by every record. Each returns false once the stream is short or
// damaged; the first failure of a stream writes one report-log line naming the file, and every
// later read of that stream fails at once.
bool ReadData(FILE* fp, void* dst, size_t size);
bool ReadInt32(FILE* fp, int32_t* value);
// Reads a list count and refuses a negative one or one that the rest of the file cannot hold
// with at least `minElementBytes` per element.
bool ReadCount(FILE* fp, int32_t* count, size_t minElementBytes);
// Reads and discards `size` bytes.
bool SkipData(FILE* fp, size_t size);
// Marks the stream as damaged (for checks made by a record itself) and logs `reason` once.
void FailDataRead(FILE* fp, const char* reason);
bool IsDataReadFailed(FILE* fp);
// From now on the reads of `fp` write no line, and a record with more members than it knows asks
// for no close: for a judge that only asks whether a file reads (what fails there is not the
// player's to hear of). CloseDataFile ends it with the stream.
void QuietDataRead(FILE* fp);
bool IsDataReadQuiet(FILE* fp);
// From now on the lists and texts read from `fp` are read through in bounded pieces and not kept:
// a list holds at most the element being read, a list of numbers and a text stay as they were.
// Every count, length and element is still read and checked as it would be, so a file reads as
// it would, with memory that does not grow with the file: for a judge of whether a file reads
// whole. CloseDataFile ends it with the stream.
void JudgeDataRead(FILE* fp);
bool IsDataReadJudged(FILE* fp);
// Logs a value of the member `name` (none when null) read at `pos` that cannot be used as it
// stands and was replaced by `replacement`;
// the stream is not marked as damaged. A file may hold such a value in every record: past the
// first REPLACED_VALUE_LINES_MAX of a stream, one more line says there are others, and the rest
// go unlogged, so that the log stays short and the load quick.
constexpr int REPLACED_VALUE_LINES_MAX = 8;
void ReportReplacedValue(FILE* fp, long pos, const char* name, const char* reason, double replacement);
// Bytes left between the read position and the end of the stream.
size_t RemainingBytes(FILE* fp);

void WriteData(FILE* fp, const void* src, size_t size);
void WriteInt32(FILE* fp, int32_t value);
