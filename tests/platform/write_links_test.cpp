// Writing in a project folder never goes through a link: a link or a second hard name at the name
// written is replaced by a new file (or, for an update in place, refused), and no folder below
// the current one leads a write elsewhere, except a linked user_data folder, the player's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string OUTSIDE_TEXT = "outside the project\n";

// A project folder (current) beside a folder of the player's with one file in it.
class WriteLinks : public ::testing::Test {
 protected:
  WriteLinks() : m_cwd(Made(m_dir.Path() / "game")) { m_outside = m_dir.WriteFile("player/file.txt", OUTSIDE_TEXT); }
  static fs::path Made(const fs::path& folder) {
    fs::create_directories(folder);
    return folder;
  }
  fs::path Project() const { return m_dir.Path() / "game"; }

  t4::test::TempDir m_dir;
  t4::test::ScopedCurrentDir m_cwd;
  fs::path m_outside;
};

TEST_F(WriteLinks, EachWritingModeReplacesOrRefusesALinkAndNeverWritesThroughIt) {
  struct Mode {
    const char* mode;
    bool createsAnew;  // else refused
  };
  for (const Mode& m : {Mode{"wb", true}, Mode{"wt", true}, Mode{"w+b", true}, Mode{"ab", true}, Mode{"a+b", true},
                        Mode{"r+b", false}}) {
    for (const bool hard : {false, true}) {
      SCOPED_TRACE(std::string(m.mode) + (hard ? " second hard name" : " symbolic link"));
      const fs::path at = Project() / "Log.txt";
      if (hard)
        fs::create_hard_link(m_outside, at);
      else
        fs::create_symlink(m_outside, at);
      FILE* fp = t4::platform::OpenFile("log.TXT", m.mode);
      EXPECT_EQ(fp != nullptr, m.createsAnew);
      if (fp) {
        std::fputs("new", fp);
        std::fclose(fp);
        struct stat st {};
        ASSERT_EQ(lstat(at.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(t4::test::ReadFile(at), "new");
      } else {
        EXPECT_TRUE(fs::exists(fs::symlink_status(at)));  // refused, and left as it was
      }
      EXPECT_EQ(t4::test::ReadFile(m_outside), OUTSIDE_TEXT);
      fs::remove(at);
    }
  }
  // A plain file of the project's own is written as before: updated, appended, truncated.
  m_dir.WriteFile("game/own.txt", "old text");
  for (const auto& [mode, text, after] :
       {std::tuple{"r+b", "NEW", "NEW text"}, std::tuple{"ab", "!", "NEW text!"}, std::tuple{"wb", "!", "!"}}) {
    FILE* fp = t4::platform::OpenFile("own.txt", mode);
    ASSERT_NE(fp, nullptr) << mode;
    std::fputs(text, fp);
    std::fclose(fp);
    EXPECT_EQ(m_dir.ReadFile("game/own.txt"), after) << mode;
  }
}

// What stands at the name may change between any check and the open: something keeps putting a
// link to the player's file there and taking it away. A file written from its start, or updated
// or appended to in place, is still never that file. (A second hard name taken away for the
// moment of the look at the link count and put back is not seen: only a process that may write
// the file can make one.)
TEST_F(WriteLinks, AFileWrittenIsNeverOneALinkAtTheNameLeadsToMeanwhile) {
  const fs::path at = Project() / "Log.txt";
  for (const char* mode : {"wb", "ab", "r+b"}) {
    SCOPED_TRACE(mode);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      while (!stop) {
        unlink(at.c_str());
        symlink(m_outside.c_str(), at.c_str());
      }
    });
    int written = 0;
    for (int i = 0; i < 5000; ++i) {
      FILE* fp = t4::platform::OpenFile("Log.txt", mode);
      if (!fp) continue;
      std::fputs("new", fp);
      std::fclose(fp);
      ++written;
    }
    stop = true;
    swapper.join();
    // Only a file made here can be written: an update finds none.
    if (mode[0] != 'r') {
      EXPECT_GT(written, 0);
    }
    EXPECT_EQ(t4::test::ReadFile(m_outside), OUTSIDE_TEXT);
    fs::remove(at);
  }
}

// Whether a folder holds a game, for the tests: a GAME file in it.
bool HoldsMarkedGame(int dirFd) { return faccessat(dirFd, "GAME", F_OK, AT_SYMLINK_NOFOLLOW) == 0; }

TEST_F(WriteLinks, NoLinkedFolderBelowTheProjectIsWrittenThroughButTheLinkedPlayerFolder) {
  fs::create_directories(m_dir.Path() / "player" / "saves" / "rpl4");
  fs::create_directories(m_dir.Path() / "player" / "elsewhere");
  fs::create_directory_symlink(m_dir.Path() / "player" / "saves", Project() / "User_Data");
  fs::create_directories(Project() / "data");
  fs::create_directory_symlink(m_dir.Path() / "player" / "elsewhere", Project() / "data" / "stg4");
  fs::create_directory_symlink(m_dir.Path() / "player", Project() / "bmp");
  m_dir.WriteFile("game/data/new.tmp", "temporary");
  const std::string absolute = Project().string();

  // Until the layer that knows a game's folders has said what one is, nothing can say whether the
  // link leads into another game's folder, and nothing is written through it.
  t4::platform::SetGameFolderTest(nullptr);
  EXPECT_EQ(t4::platform::OpenFile("user_data\\Option.dat", "wb"), nullptr);
  EXPECT_FALSE(t4::platform::CreateDirectory("user_data\\story"));
  EXPECT_TRUE(fs::is_empty(m_dir.Path() / "player" / "saves" / "rpl4"));
  EXPECT_FALSE(fs::exists(m_dir.Path() / "player" / "saves" / "story"));
  t4::platform::SetGameFolderTest(&HoldsMarkedGame);

  // The player's folder is followed, found without regard to case, also by an absolute name.
  for (const std::string& path :
       {std::string("user_data\\Option.dat"), absolute + "\\USER_DATA\\rpl4\\a.rpl4_902", absolute + "\\a.txt"}) {
    SCOPED_TRACE(path);
    FILE* fp = t4::platform::OpenFile(path, "wb");
    ASSERT_NE(fp, nullptr);
    std::fclose(fp);
  }
  EXPECT_TRUE(fs::is_regular_file(m_dir.Path() / "player" / "saves" / "Option.dat"));
  EXPECT_TRUE(fs::is_regular_file(m_dir.Path() / "player" / "saves" / "rpl4" / "a.rpl4_902"));
  EXPECT_TRUE(t4::platform::CreateDirectory("user_data\\story"));
  EXPECT_TRUE(fs::is_directory(m_dir.Path() / "player" / "saves" / "story"));

  // Any other linked folder is not: not for a file, a folder, a removal or a rename, and neither
  // is a way out by "..".
  for (const char* path : {"data\\stg4\\c01.stg4_902", "bmp\\file.txt", "data\\stg4\\..\\..\\x.txt",
                           "user_data\\..\\bmp\\file.txt", "..\\player\\file.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(t4::platform::OpenFile(path, "wb"), nullptr);
    EXPECT_EQ(t4::platform::OpenFile(path, "ab"), nullptr);
    EXPECT_FALSE(t4::platform::RemoveFile(path));
    EXPECT_EQ(t4::platform::OpenForReplacing(path, std::string(path) + ".tmp").fp, nullptr);
  }
  EXPECT_FALSE(t4::platform::CreateDirectory("data\\stg4\\old_ver"));
  EXPECT_FALSE(t4::platform::CreateDirectory("bmp\\back"));
  EXPECT_TRUE(fs::is_empty(m_dir.Path() / "player" / "elsewhere"));
  EXPECT_EQ(t4::test::ReadFile(m_outside), OUTSIDE_TEXT);
  EXPECT_EQ(m_dir.ReadFile("game/data/new.tmp"), "temporary");
  // Reading follows links as before.
  FILE* fp = t4::platform::OpenFile("bmp\\file.txt", "rb");
  EXPECT_NE(fp, nullptr);
  if (fp) std::fclose(fp);
  t4::platform::SetGameFolderTest(nullptr);
}

// A name outside the project (the player's own, from the command line) is taken as it is.
TEST_F(WriteLinks, ANameOutsideTheProjectIsThePlayersOwn) {
  fs::create_directory_symlink(m_dir.Path() / "player", m_dir.Path() / "linked");
  FILE* fp = t4::platform::OpenFile((m_dir.Path() / "linked" / "shot.txt").string(), "wb");
  ASSERT_NE(fp, nullptr);
  std::fclose(fp);
  EXPECT_TRUE(fs::is_regular_file(m_dir.Path() / "player" / "shot.txt"));
}

// A path is judged by the folders it leads through: one that leaves the project by name and comes
// back into it, by "..", or by a link of the player's that leads into it, meets the project's
// rules from there on.
TEST_F(WriteLinks, APathIsJudgedByTheFoldersItLeadsThroughNotByItsText) {
  fs::create_directory_symlink(m_dir.Path() / "player", Project() / "bmp");
  fs::create_directory_symlink(Project(), m_dir.Path() / "to-game");
  const std::string root = m_dir.Path().string();
  for (const std::string& path :
       {root + "\\player\\..\\game\\bmp\\file.txt", root + "\\to-game\\bmp\\file.txt",
        root + "\\player\\..\\to-game\\bmp\\new.txt", root + "\\to-game\\user_data\\..\\..\\player\\file.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(t4::platform::OpenFile(path, "wb"), nullptr);
    EXPECT_EQ(t4::platform::OpenFile(path, "ab"), nullptr);
    EXPECT_FALSE(t4::platform::RemoveFile(path));
  }
  EXPECT_EQ(t4::test::ReadFile(m_outside), OUTSIDE_TEXT);
  EXPECT_FALSE(fs::exists(m_dir.Path() / "player" / "new.txt"));
  // The project's own folders are reached that way as well.
  FILE* fp = t4::platform::OpenFile(root + "\\player\\..\\to-game\\own.txt", "wb");
  ASSERT_NE(fp, nullptr);
  std::fclose(fp);
  EXPECT_TRUE(fs::is_regular_file(Project() / "own.txt"));
}

// A plain file with one name is written where it is: it keeps its mode, a file that cannot be
// written is refused and left, and a game folder that cannot be written (installed read-only) still
// has its writable files written. Checked as a user who owns neither the folder nor, as root
// would, every file: root runs the checks in a child that has become another user.
TEST_F(WriteLinks, APlainFileIsWrittenInPlaceKeepingItsModeAlsoInAReadOnlyFolder) {
  struct Case {
    const char* mode;
    mode_t fileMode;
    bool folderWritable;
    bool written;
    const char* after;
  };
  const Case cases[] = {
      {"wb", 0600, true, true, "new"},        {"wb", 0600, false, true, "new"},
      {"r+b", 0600, false, true, "new text"}, {"ab", 0600, false, true, "old textnew"},
      {"wb", 0444, true, false, "old text"},  {"wb", 0444, false, false, "old text"},
      {"r+b", 0444, true, false, "old text"},
  };
  const bool root = geteuid() == 0;
  const uid_t user = root ? 65534 : geteuid();
  // The other user must reach the folder.
  fs::permissions(m_dir.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.folderWritable ? " writable folder " : " read-only folder ") +
                 std::to_string(c.fileMode));
    const fs::path file = m_dir.WriteFile("game/Report_Game.txt", "old text");
    ASSERT_EQ(chmod(file.c_str(), c.fileMode), 0);
    if (root) {
      ASSERT_EQ(chown(file.c_str(), user, user), 0);
      // The folder stays root's: writable to its owner only, or to no one.
      ASSERT_EQ(chmod(Project().c_str(), c.folderWritable ? 0777 : 0555), 0);
    } else {
      ASSERT_EQ(chmod(Project().c_str(), c.folderWritable ? 0755 : 0555), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    // 0: written, 1: refused, 2: could not become the other user.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      if (root && (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0))
        _exit(2);
      FILE* fp = t4::platform::OpenFile("Report_Game.txt", c.mode);
      if (!fp) _exit(1);
      std::fputs("new", fp);
      _exit(std::fclose(fp) == 0 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "cannot become another user";
    EXPECT_EQ(WEXITSTATUS(status), c.written ? 0 : 1);
    ASSERT_EQ(chmod(Project().c_str(), 0755), 0);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, c.fileMode);
    EXPECT_EQ(after.st_uid, user);
    EXPECT_EQ(t4::test::ReadFile(file), c.after);
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    fs::remove(file);
  }
}

// The player's folder link is judged on every step of its way for each write: while something keeps
// changing it between a plain folder and a way through another game's own link to its saves kept
// elsewhere, no write reaches those saves, however the change falls between the steps of a write.
TEST_F(WriteLinks, AWriteThroughAPlayerFolderLinkThatKeepsChangingNeverReachesAnotherGamesSaves) {
  t4::platform::SetGameFolderTest(&HoldsMarkedGame);
  m_dir.WriteFile("other/GAME", "");
  fs::create_directories(m_dir.Path() / "saves" / "other");
  fs::create_directories(m_dir.Path() / "player" / "saves");
  fs::create_directory_symlink(m_dir.Path() / "saves" / "other", m_dir.Path() / "other" / "user_data");
  const fs::path link = Project() / "user_data";
  const fs::path next = Project() / "user_data.next";
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    for (bool theirs = false; !stop; theirs = !theirs) {
      symlink(theirs ? "../other/user_data" : "../player/saves", next.c_str());
      rename(next.c_str(), link.c_str());
    }
  });
  int written = 0;
  for (int i = 0; i < 5000; ++i) {
    FILE* fp = t4::platform::OpenFile("user_data\\Option.dat", "wb");
    if (!fp) continue;
    std::fputs("ours", fp);
    std::fclose(fp);
    ++written;
  }
  stop = true;
  swapper.join();
  t4::platform::SetGameFolderTest(nullptr);
  EXPECT_GT(written, 0);
  EXPECT_TRUE(fs::is_empty(m_dir.Path() / "saves" / "other"));
  EXPECT_EQ(t4::test::ReadFile(m_dir.Path() / "player" / "saves" / "Option.dat"), "ours");
}

}  // namespace
