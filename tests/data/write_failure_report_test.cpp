// A data file that cannot be written is reported in the report log and on stderr, with the
// system's reason in the player's language, and the old file stays; a written one replaces the old
// one whole.
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/report_log.h"
#include "data/data_file.h"
#include "platform/write_failure.h"
#include "support/line_language.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class WriteFailureReport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitReportLog(t4::platform::SystemPath((dir.Path() / "Report_Game.txt").string())));
  }
  // Writes one int32 after the header into `path`; the close's result.
  int Write(const char* path, bool* opened) {
    FILE* fp = OpenDataFileForWrite(path);
    *opened = fp != nullptr;
    if (!fp) return 0;
    WriteInt32(fp, 77);
    return CloseDataFile(fp);
  }
  t4::test::TempDir dir;
  t4::test::ScopedCurrentDir here{dir.Path()};
};

TEST_F(WriteFailureReport, FailedWritesAreReportedAndKeepTheOldFile) {
  // A folder in the way of the rename (holding a file, so it cannot be replaced), and a folder
  // that does not exist.
  dir.WriteFile("Window.dat/keep.txt", "old");
  struct Case {
    const char* path;
    bool opens;
  };
  for (const Case& c : {Case{"Window.dat", true}, Case{"missing\\Option.dat", false}}) {
    SCOPED_TRACE(c.path);
    testing::internal::CaptureStderr();
    bool opened = false;
    EXPECT_EQ(Write(c.path, &opened), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened, c.opens);
    const std::string name = fs::path(c.path).filename().string();
    EXPECT_NE(err.find("tarnwick4: "), std::string::npos) << err;
    EXPECT_NE(err.find(std::string(c.path)), std::string::npos) << err;
    EXPECT_NE(dir.ReadFile("Report_Game.txt").find(std::string(c.path) + " の書き込みに失敗しました！"),
              std::string::npos)
        << dir.ReadFile("Report_Game.txt");
  }
  EXPECT_EQ(dir.ReadFile("Window.dat/keep.txt"), "old");
  EXPECT_FALSE(fs::exists(dir.Path() / "Window.dat.tmp"));
}

TEST_F(WriteFailureReport, SuccessfulWriteReplacesTheFileSilently) {
  dir.WriteFile("Option.dat", "old contents");
  testing::internal::CaptureStderr();
  bool opened = false;
  EXPECT_EQ(Write("Option.dat", &opened), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  const std::string bytes = dir.ReadFile("Option.dat");
  ASSERT_EQ(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(4), std::string("\x4D\0\0\0", 4));
  EXPECT_FALSE(fs::exists(dir.Path() / "Option.dat.tmp"));
}

// A write that fails twice before its close (the disk full, then memory for the stream's buffer)
// is told by its first failure, the one that lost the data: a full disk is not taken for memory
// run out, which would end the game.
TEST_F(WriteFailureReport, TheFirstFailureOfAWriteIsTheOneTold) {
  dir.WriteFile("Option.dat", "old");
  testing::internal::CaptureStderr();
  FILE* fp = OpenDataFileForWrite("Option.dat");
  ASSERT_NE(fp, nullptr);
  WriteInt32(fp, 77);
  FailDataWrite(fp, ENOSPC);
  FailDataWrite(fp, ENOMEM);
  EXPECT_EQ(CloseDataFile(fp), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(DataWriteError(), ENOSPC);
  const std::string line =
      std::string("Option.dat の書き込みに失敗しました！（") + t4::platform::WriteFailureReason(ENOSPC, false) + "）";
  EXPECT_NE(dir.ReadFile("Report_Game.txt").find(line), std::string::npos) << dir.ReadFile("Report_Game.txt");
  EXPECT_EQ(dir.ReadFile("Option.dat"), "old");
  EXPECT_FALSE(fs::exists(dir.Path() / "Option.dat.tmp"));
}

// Why a save failed, told in the line in either language. Each case saves user_data\Window.dat in
// a child process, which may become another user or mount a small file system of its own there.
class WriteFailureReason : public ::testing::Test {
 protected:
  // What the child's exit status says.
  enum Ended { WRITTEN = 0, REFUSED = 1, NOT_CLOSED = 3, CANNOT_PREPARE = 4 };

  void SetUp() override {
    // Another user must reach the game folder and write the log.
    fs::permissions(m_dir.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directories(m_dir.Path() / "log");
    fs::permissions(m_dir.Path() / "log", fs::perms::all);
    fs::create_directories(m_dir.Path() / "game");
    fs::permissions(m_dir.Path() / "game", fs::perms::all);
  }
  fs::path Folder() const { return m_dir.Path() / "game" / "user_data"; }

  // Saves `bytes` bytes after `prepare` (in the child, false when it cannot be done); the child's
  // exit status.
  int Save(const std::function<bool()>& prepare, size_t bytes) {
    const std::string content(bytes, 'x');
    const pid_t child = fork();
    if (child == 0) {
      if (!prepare()) _exit(CANNOT_PREPARE);
      FILE* fp = OpenDataFileForWrite("user_data\\Window.dat");
      if (!fp) _exit(REFUSED);
      WriteData(fp, content.data(), content.size());
      _exit(CloseDataFile(fp) == 1 ? WRITTEN : NOT_CLOSED);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  struct Case {
    const char* what;
    std::function<bool()> prepare;  // run in the child before its save
    int ended;
    const char* english;
    const char* japanese;
    size_t bytes = 4;  // saved; a stream's buffer takes a few, a larger write goes to the system at once
  };
  // Runs each case in both languages: the line names the file and its reason, the old file (if
  // any) is whole and no temporary file stays. False when a case could not be prepared here.
  bool Check(const Case& c) {
    for (const bool english : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (english ? ", English" : ", Japanese"));
      const fs::path log = m_dir.Path() / "log" / "Report_Game.txt";
      if (!InitReportLog(t4::platform::SystemPath(log.string()))) {
        ADD_FAILURE() << "no report log";
        return true;
      }
      fs::permissions(log, fs::perms::all);
      const t4::test::ScopedLineLanguage language(english);
      testing::internal::CaptureStderr();
      const int ended = Save(c.prepare, c.bytes);
      const std::string err = testing::internal::GetCapturedStderr();
      if (ended == CANNOT_PREPARE) return false;
      EXPECT_EQ(ended, c.ended);
      const std::string line =
          english ? std::string("user_data\\Window.dat could not be written (") + c.english + ")"
                  : std::string("user_data\\Window.dat の書き込みに失敗しました！（") + c.japanese + "）";
      EXPECT_NE(t4::test::ReadFile(log).find(line + "\r\n"), std::string::npos) << t4::test::ReadFile(log);
      if (english) {
        EXPECT_NE(err.find("tarnwick4: " + line + "\n"), std::string::npos) << err;
      }
      EXPECT_FALSE(fs::exists(Folder() / "Window.dat.tmp"));
      if (fs::exists(Folder() / "Window.dat")) {
        EXPECT_EQ(t4::test::ReadFile(Folder() / "Window.dat"), "old");
      }
      std::error_code ec;
      fs::permissions(Folder(), fs::perms::owner_all, ec);
      fs::remove_all(Folder(), ec);
    }
    return true;
  }

  t4::test::TempDir m_dir;
  t4::test::ScopedCurrentDir m_cwd{[this] {
    fs::create_directories(m_dir.Path() / "game");
    return m_dir.Path() / "game";
  }()};
};

// A user the tests may become when they run as root.
constexpr uid_t OTHER_USER = 65534;

bool BecomeOtherUserWhenRoot() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setresgid(OTHER_USER, OTHER_USER, OTHER_USER) == 0 &&
         setresuid(OTHER_USER, OTHER_USER, OTHER_USER) == 0;
}

TEST_F(WriteFailureReason, AMissingFolderAndAFileThePlayerMayNotWriteSayWhy) {
  const Case cases[] = {
      {"no user_data folder", [] { return true; }, REFUSED, "No such file or directory", "フォルダがありません"},
      {"a read-only file in a read-only folder, of another user",
       [this] {
         fs::create_directories(Folder());
         std::ofstream(Folder() / "Window.dat") << "old";
         fs::permissions(Folder() / "Window.dat",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         fs::permissions(Folder(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         return BecomeOtherUserWhenRoot();
       },
       REFUSED, "Permission denied", "書き込みが許可されていません"},
  };
  for (const Case& c : cases) EXPECT_TRUE(Check(c)) << c.what << " could not be prepared";
}

// A small file system of the child's own at user_data (root only, where the system lets a test
// mount one).
bool MountSmallFolder(const fs::path& folder) {
  fs::create_directories(folder);
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
}

TEST_F(WriteFailureReason, AFullDiskAndAReadOnlyFileSystemSayWhy) {
  const auto fillDisk = [this] {
    if (!MountSmallFolder(Folder())) return false;
    // Filled to the last byte, the old file the only thing besides.
    std::ofstream(Folder() / "Window.dat") << "old";
    FILE* filler = std::fopen((Folder() / "filler").c_str(), "wb");
    const std::string block(4096, 'x');
    while (filler && std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    return filler != nullptr;
  };
  const Case cases[] = {
      {"a full disk", fillDisk, NOT_CLOSED, "No space left on device", "ディスクの空き容量がありません"},
      {"a full disk met by a write larger than the stream's buffer (a long replay)", fillDisk, NOT_CLOSED,
       "No space left on device", "ディスクの空き容量がありません", 1 << 20},
      {"a read-only file system",
       [this] {
         if (!MountSmallFolder(Folder())) return false;
         std::ofstream(Folder() / "Window.dat") << "old";
         return mount(nullptr, Folder().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
       },
       REFUSED, "Read-only file system", "読み取り専用のファイルシステムです"},
  };
  for (const Case& c : cases) {
    if (!Check(c)) GTEST_SKIP() << "no file system of a test's own can be mounted here (" << c.what << ")";
  }
}

}  // namespace
