// The report log ("Report_Game.txt"), the debug log (switched off for the whole run) and the two
// printf-style string builders used for log lines, captions and file names everywhere.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/win_types.h"

#define T4_PRINTF(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

// Formatted texts are cut at these sizes (with the terminating NUL) instead of overflowing.
constexpr int FORMAT_BUFFER_SIZE = 5120;
constexpr int LOG_BOX_BUFFER_SIZE = 1024;

void FormatString(std::string& out, const char* format, ...) T4_PRINTF(2, 3);
// FormatString for a function that takes a format and arguments of its own (and carries the
// format check itself).
void FormatStringV(std::string& out, const char* format, va_list args);
std::string& AppendFormat(std::string& out, const char* format, ...) T4_PRINTF(2, 3);

// Empties (or makes) the report log and keeps its folder open for the run: later lines reach the
// file through that folder, whatever becomes of the folder's name meanwhile, and only to the file
// made here: a file put at its name since (a link, a second name of another file) gets no line.
// A relative path is taken in the project folder. The path is the system's (never the game's
// spelling).
int InitReportLog(const t4::platform::SystemPath& path);
// Each of the next three writers has two forms under one name: a single argument is a finished text,
// written unchanged, percent signs included; with further arguments the first is a printf format,
// which the compiler checks against them. The formatting form is a function template only so that
// a single argument picks the finished-text form (a plain function wins a tie against a template);
// its one specialisation, declared right after it, carries the format check and the definition.
// WriteReportLog allocates nothing for a finished text, nor for a formatted one shorter than
// LOG_BOX_BUFFER_SIZE bytes.
int WriteReportLog(const char* text);
template <class = void>
int WriteReportLog(const char* format, ...);
template <>
int WriteReportLog(const char* format, ...) T4_PRINTF(1, 2);
// Report log and debug log; the text is cut at 1023 bytes.
int WriteReportLogAndDebugLog(const char* text);
template <class = void>
int WriteReportLogAndDebugLog(const char* format, ...);
template <>
int WriteReportLogAndDebugLog(const char* format, ...) T4_PRINTF(1, 2);
// As WriteReportLogAndDebugLog, then the same text in the error box.
int WriteReportLogAndErrorBox(const char* text);
template <class = void>
int WriteReportLogAndErrorBox(const char* format, ...);
template <>
int WriteReportLogAndErrorBox(const char* format, ...) T4_PRINTF(1, 2);

// A failure the user must learn of even without a box: the report log and stderr (as UTF-8,
// prefixed "tarnwick4: "); the text is cut at 1023 bytes. Throws nothing, and allocates nothing for
// a text of plain ASCII: fit for a library's handler. Stderr gets another text as UTF-8 where there
// is memory to convert it, else as it stands.
int WriteReportLogAndStderrF(const char* format, ...) T4_PRINTF(1, 2);
// The same for a finished text, not cut.
int WriteReportLogAndStderr(const char* text);

void InitDebugLog(bool bEnable, const char* path);
bool IsDebugLogEnabled();
void WriteDebugLog(const char* text);
void WriteDebugLogMsg(const char* text);
void DebugLogf(const char* format, ...) T4_PRINTF(1, 2);
void DebugLogfAndClose(HWND hWnd, const char* format, ...) T4_PRINTF(2, 3);

// Writes `text` as a Windows text file would: each line feed as CR LF.
void WriteTextMode(FILE* f, const char* text);
// Opens the report log for several lines at once (the system report); null when it cannot be
// opened. Other writers wait until CloseReportLog.
FILE* OpenReportLog();
void CloseReportLog(FILE* f);
