// What a test build of the program does first, as the program's own main does: its command line
// read and its project folder entered.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/program.h"

namespace t4::test {

// 0 when the program may run; otherwise the status to end with: 2 for a bad command line (said on
// stderr after `who`), 1 for a project folder that cannot be entered.
inline int ReadProgramCommandLine(int argc, char** argv, const char* who, RUNOPTIONS& options) {
  std::string error;
  if (!ParseRunOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "%s: %s\n", who, error.c_str());
    return 2;
  }
  if (!options.strProjectDir.empty() && chdir(options.strProjectDir.c_str()) != 0) return 1;
  return 0;
}

// "THREAD:N" (a thread's name and a count) into its two halves; false without the colon.
inline bool ReadThreadCount(const char* text, std::string& thread, uint64_t& count) {
  const char* colon = std::strrchr(text, ':');
  if (!colon) return false;
  thread.assign(text, colon);
  count = std::strtoull(colon + 1, nullptr, 10);
  return true;
}

}  // namespace t4::test
