/*
 * Replaces fstatat for the whole program so that looking up one chosen file name fails with
 * ENOMEM, on every thread. FailLookupsOf stores that name under a mutex, and each fstatat call
 * asks Fails about its path. Every other path goes on to the next fstatat that dlsym(RTLD_NEXT)
 * finds.
 */
#include "support/failing_lookup.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_lock;
// The file name (the last part of a path) whose look-up fails; empty: none.
char g_fileName[256] = {};

// Only the part after the last '/' is compared, so "a/b/x.dat" and "x.dat" both fail for the name
// "x.dat". An empty stored name fails nothing.
bool Fails(const char* path) {
  const char* slash = std::strrchr(path, '/');
  std::lock_guard lock(g_lock);
  return g_fileName[0] && std::strcmp(slash ? slash + 1 : path, g_fileName) == 0;
}

}  // namespace

extern "C" int fstatat(int dirFd, const char* path, struct stat* st, int flags) {
  using Real = int (*)(int, const char*, struct stat*, int);
  // Looked up once, on the first call, then reused.
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fstatat"));
  if (Fails(path)) {
    errno = ENOMEM;
    return -1;
  }
  return real(dirFd, path, st, flags);
}

namespace t4::test {

void FailLookupsOf(const char* fileName) {
  std::lock_guard lock(g_lock);
  // A null name is stored as empty, which stops the failures. A name longer than 255 bytes is cut
  // short by snprintf.
  std::snprintf(g_fileName, sizeof g_fileName, "%s", fileName ? fileName : "");
}

void StopFailingLookups() { FailLookupsOf(""); }

}  // namespace t4::test
