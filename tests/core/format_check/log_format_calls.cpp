// Calls of the log and box writers for the format check of the build: the ctest entries of
// tests/core/CMakeLists.txt compile this file alone, once per LOG_CALL_CASE. Case 0 holds only
// right calls and must compile; every other case adds one wrong argument, which must fail the build.
#include "core/message_box.h"
#include "core/report_log.h"

int RightCalls(const char* name, unsigned long size) {
  int n = WriteReportLog("100%d of %s");  // a finished text takes no arguments
  n += WriteReportLog("%s: %lu bytes", name, size);
  n += WriteReportLogAndDebugLog("%d%%", 5);
  n += WriteReportLogAndErrorBox("%s", name);
  n += ErrorBoxf("%s: %c", name, 'x');
  return n;
}

#if LOG_CALL_CASE == 1
int WrongCall() { return WriteReportLog("%s", 5); }
#elif LOG_CALL_CASE == 2
int WrongCall() { return WriteReportLogAndDebugLog("%d", "five"); }
#elif LOG_CALL_CASE == 3
int WrongCall() { return WriteReportLogAndErrorBox("%s and %s", "one"); }
#elif LOG_CALL_CASE == 4
int WrongCall() { return ErrorBoxf("%d", 5.0); }
#endif
