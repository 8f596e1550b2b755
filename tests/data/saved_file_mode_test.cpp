// A saved data file stays the player's: the new file gets the old one's mode (and owner, where
// the process may give it), a file the player may not write is refused and kept, and a folder
// that takes no temporary file still has its writable files written, where they are. Checked as
// an ordinary user: root, who may write any file, runs the saves in a child that has become
// another user.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <string>

#include "core/report_log.h"
#include "data/data_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string OLD_TEXT = "the old settings, longer than the new ones";

// The bytes a save of one int32 writes: the header and the value.
std::string SavedBytes() {
  const int32_t words[2] = {DATA_VERSION, 77};
  return std::string(reinterpret_cast<const char*>(words), sizeof(words));
}

// Saves user_data\Window.dat; the child's exit status: 0 written, 1 refused at the open, 3 the
// close failed, 2 the child could not become the user.
// A `sizeLimit` above 0 makes every write past that many bytes of a file fail.
int SaveAs(uid_t user, bool become, rlim_t sizeLimit = 0) {
  const pid_t child = fork();
  if (child == 0) {
    if (become && (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0))
      _exit(2);
    const rlimit limit{sizeLimit, sizeLimit};
    if (sizeLimit > 0 && (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0)) _exit(2);
    FILE* fp = OpenDataFileForWrite("user_data\\Window.dat");
    if (!fp) _exit(1);
    WriteInt32(fp, 77);
    _exit(CloseDataFile(fp) == 1 ? 0 : 3);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class SavedFileMode : public ::testing::Test {
 protected:
  void SetUp() override {
    // The other user must reach the folders and write the log.
    fs::permissions(m_dir.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directories(m_dir.Path() / "log");
    fs::permissions(m_dir.Path() / "log", fs::perms::all);
    ASSERT_TRUE(InitReportLog(t4::platform::SystemPath((m_dir.Path() / "log" / "Report_Game.txt").string())));
    fs::permissions(m_dir.Path() / "log" / "Report_Game.txt", fs::perms::all);
  }
  fs::path Folder() const { return m_dir.Path() / "game" / "user_data"; }
  std::string Log() const { return t4::test::ReadFile(m_dir.Path() / "log" / "Report_Game.txt"); }

  t4::test::TempDir m_dir;
  t4::test::ScopedCurrentDir m_cwd{[this] {
    fs::create_directories(m_dir.Path() / "game" / "user_data");
    return m_dir.Path() / "game";
  }()};
};

TEST_F(SavedFileMode, AsAnOrdinaryUserASaveKeepsItsModeAndAFileThePlayerMayNotWriteIsKept) {
  struct Case {
    mode_t fileMode;
    bool folderWritable;
    bool written;
    bool sameFile;  // the old inode holds the result
  };
  const Case cases[] = {
      {0600, true, true, false}, {0640, true, true, false},  {0604, true, true, false}, {0600, false, true, true},
      {0444, true, false, true}, {0444, false, false, true}, {0400, true, false, true},
  };
  const bool root = geteuid() == 0;
  const uid_t user = root ? 65534 : geteuid();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileMode) + (c.folderWritable ? " writable folder" : " read-only folder"));
    const fs::path file = Folder() / "Window.dat";
    m_dir.WriteFile("game/user_data/Window.dat", OLD_TEXT);
    ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
    if (root) {
      ASSERT_EQ(chown(file.c_str(), user, user), 0);
      ASSERT_EQ(chown(Folder().c_str(), user, user), 0);
    }
    ASSERT_EQ(chmod(Folder().c_str(), c.folderWritable ? 0755 : 0555), 0);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const size_t logged = Log().size();

    const int status = SaveAs(user, root);
    ASSERT_EQ(chmod(Folder().c_str(), 0755), 0);
    if (status == 2) GTEST_SKIP() << "root cannot become another user here";
    EXPECT_EQ(status, c.written ? 0 : 1);

    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.fileMode);
    EXPECT_EQ(after.st_uid, user);
    EXPECT_EQ(after.st_ino == before.st_ino, c.sameFile);
    EXPECT_EQ(after.st_nlink, 1u);
    EXPECT_EQ(t4::test::ReadFile(file), c.written ? SavedBytes() : OLD_TEXT);
    EXPECT_FALSE(fs::exists(fs::symlink_status(file.string() + ".tmp")));
    const std::string said = Log().substr(logged);
    EXPECT_EQ(said.find("user_data\\Window.dat の書き込みに失敗しました！") != std::string::npos, !c.written) << said;
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    fs::remove(file);
  }
}

// A write in place that fails part way is reported (the limit that fails it keeps the report log
// short too), and the file is cut where the written bytes
// end: the old file's tail does not follow them as if it belonged to the new content.
TEST_F(SavedFileMode, AWriteInPlaceThatFailsPartWayIsReportedAndLeavesNoOldTail) {
  const bool root = geteuid() == 0;
  const uid_t user = root ? 65534 : geteuid();
  const fs::path file = Folder() / "Window.dat";
  m_dir.WriteFile("game/user_data/Window.dat", OLD_TEXT);
  if (root) {
    ASSERT_EQ(chown(file.c_str(), user, user), 0);
    ASSERT_EQ(chown(Folder().c_str(), user, user), 0);
  }
  ASSERT_EQ(chmod(Folder().c_str(), 0555), 0);
  const int status = SaveAs(user, root, 6);
  ASSERT_EQ(chmod(Folder().c_str(), 0755), 0);
  if (status == 2) GTEST_SKIP() << "root cannot become another user, or the file size cannot be limited, here";
  EXPECT_EQ(status, 3);
  EXPECT_EQ(t4::test::ReadFile(file), SavedBytes().substr(0, 6));
}

// A player who is not of the file's group cannot give the new file that group: the group's rights
// are not handed to the player's own group instead.
TEST_F(SavedFileMode, AGroupThePlayerCannotGiveTakesItsRightsAlong) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to a group its player is not of";
  const fs::path file = Folder() / "Window.dat";
  m_dir.WriteFile("game/user_data/Window.dat", OLD_TEXT);
  ASSERT_EQ(chown(file.c_str(), 65534, 0), 0);
  ASSERT_EQ(chown(Folder().c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(file.c_str(), 0664), 0);
  const int status = SaveAs(65534, true);
  if (status == 2) GTEST_SKIP() << "root cannot become another user here";
  ASSERT_EQ(status, 0);
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_gid, 65534u);
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_EQ(t4::test::ReadFile(file), SavedBytes());
}

// Root may give the new file the old one's owner: a save by root does not take the player's file.
TEST_F(SavedFileMode, ASaveByRootKeepsTheOwnerAndGroupOfTheFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const fs::path file = Folder() / "Window.dat";
  m_dir.WriteFile("game/user_data/Window.dat", OLD_TEXT);
  ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ASSERT_EQ(SaveAs(0, false), 0);
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, 65534u);
  EXPECT_EQ(after.st_gid, 65534u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(t4::test::ReadFile(file), SavedBytes());
}

}  // namespace
