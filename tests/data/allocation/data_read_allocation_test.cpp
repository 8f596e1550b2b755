// Data files read on a thread short of memory: an open that finds no memory for its stream is
// memory run out, not a missing file, and a thread that can allocate nothing reads a stream it has
// open without ending the process.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "data/data_file.h"
#include "support/failing_allocation.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* READER = "t4 fresh read";

// A data file of this program's version holding one int32, 1234.
std::string WriteDataFile(t4::test::TempDir& dir) {
  std::string bytes(8, '\0');
  const int32_t values[2] = {DATA_VERSION, 1234};
  std::memcpy(bytes.data(), values, sizeof(values));
  return dir.WriteFile("Option.dat", bytes).string();
}

// The stream the C library makes for the file is the open's one allocation of its size, once the
// thread has opened files before: when it fails, the open throws std::bad_alloc (the thread's way
// for memory run out) rather than say there is no such file, whose caller would take defaults or
// say the file could not be read.
TEST(DataReadAllocation, AnOpenThatFindsNoMemoryIsMemoryRunOut) {
  t4::test::TempDir dir;
  const std::string path = WriteDataFile(dir);
  constexpr size_t STREAM_BYTES = 400;
  bool opened = false, memory = false, readWithMemory = false;
  uint64_t failed = 0;
  g_bFileTooNew = 0;
  std::thread reader([&] {
    pthread_setname_np(pthread_self(), READER);
    if (FILE* fp = OpenDataFileForRead(path.c_str())) CloseDataFile(fp);
    t4::test::FailAllocations(READER, STREAM_BYTES, 0, 1);
    try {
      FILE* fp = OpenDataFileForRead(path.c_str());
      opened = fp != nullptr;
      CloseDataFile(fp);
    } catch (const std::bad_alloc&) {
      memory = true;
    }
    failed = t4::test::AllocationsFailed();
    t4::test::StopFailingAllocations();
    int32_t value = 0;
    if (FILE* fp = OpenDataFileForRead(path.c_str())) {
      readWithMemory = ReadInt32(fp, &value) && value == 1234;
      CloseDataFile(fp);
    }
  });
  reader.join();
  EXPECT_EQ(failed, 1u);
  EXPECT_TRUE(memory) << (opened ? "opened" : "told as a file that is not there");
  EXPECT_TRUE(readWithMemory);
}

// What the reader keeps about the stream it reads is had without registering anything at the
// thread's end: a thread whose allocations all fail reads its open stream, and the process goes on.
TEST(DataReadAllocation, AThreadThatCanAllocateNothingReadsAnOpenStream) {
  t4::test::TempDir dir;
  const std::string path = WriteDataFile(dir);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    int status = 0;
    std::thread reader([&] {
      pthread_setname_np(pthread_self(), READER);
      FILE* fp = std::fopen(path.c_str(), "rb");
      if (!fp) {
        status = 2;
        return;
      }
      t4::test::FailAllocations(READER, 1, 0);
      int32_t value = 0;
      const bool read = BeginDataFileRead(fp, "Option.dat") && ReadInt32(fp, &value) && !IsDataReadFailed(fp);
      CloseDataFile(fp);
      t4::test::StopFailingAllocations();
      if (!read || value != 1234) status = 3;
    });
    reader.join();
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                              : "exit status " + std::to_string(WEXITSTATUS(status)));
}

}  // namespace
