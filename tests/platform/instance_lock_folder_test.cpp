// The single-instance lock makes its folder when it is missing, and says so when it cannot have
// a lock at all instead of letting a copy run unguarded; the holder's process id is published
// when the lock file takes it, and a file that does not take it is reported.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/window/instance_lock.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(InstanceLockFolder, MissingFolderIsCreatedAndAnImpossibleOneIsReported) {
  t4::test::TempDir dir;
  dir.WriteFile("plain-file", "x");
  struct Case {
    fs::path folder;
    bool acquired;
  };
  for (const Case& c : {Case{dir.Path() / "a" / "b", true}, Case{dir.Path() / "plain-file" / "sub", false}}) {
    SCOPED_TRACE(c.folder.string());
    t4::platform::InstanceLock lock("game", c.folder.string());
    EXPECT_EQ(lock.TryAcquire(), c.acquired);
    EXPECT_EQ(lock.Unavailable(), !c.acquired);
    EXPECT_EQ(lock.AcquireWithin(50), c.acquired);
    EXPECT_EQ(fs::exists(lock.Path()), c.acquired);
    if (c.acquired) {
      // A second holder in the same folder is refused, but the lock itself is there.
      t4::platform::InstanceLock other("game", c.folder.string());
      EXPECT_FALSE(other.TryAcquire());
      EXPECT_FALSE(other.Unavailable());
    }
  }
}

TEST(InstanceLockFolder, ProcessIdIsPublishedOrItsFailureReported) {
  t4::test::TempDir dir;
  t4::platform::InstanceLock lock("game", dir.Path().string());
  EXPECT_FALSE(lock.PublishProcessId()) << "published without holding the lock";
  ASSERT_TRUE(lock.TryAcquire());
  EXPECT_EQ(lock.RunningProcessId(), 0);
  EXPECT_TRUE(lock.PublishProcessId());
  EXPECT_EQ(lock.RunningProcessId(), getpid());
  lock.Release();
  EXPECT_EQ(lock.RunningProcessId(), 0);

  // A lock file that cannot be truncated or written (a pipe) is still a lock, but takes no id.
  t4::test::TempDir pipeDir;
  t4::platform::InstanceLock piped("game", pipeDir.Path().string());
  ASSERT_EQ(mkfifo(piped.Path().c_str(), 0600), 0);
  ASSERT_TRUE(piped.TryAcquire());
  EXPECT_FALSE(piped.PublishProcessId());
}

}  // namespace
