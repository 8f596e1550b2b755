// A file saved anew through a temporary file keeps the old file's access list (ACL) and its other
// extended attributes, as it keeps its mode: a player who shut another user out of a save, or
// tagged it, still has that after a save. Checked as root and as an ordinary user (root becomes
// one in a child). Nobody whom the old file shuts out can open the new one at any moment of the
// save, not even while it is being made.
#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/acl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "support/owned_child.h"
#include "support/patience.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Another user, whom the access list shuts out.
constexpr const char* SHUT_OUT = "user:12345:---";
constexpr const char* ACCESS_LIST = "u::rw-,u:12345:---,g::r--,m::r--,o::r--";

// Makes the calling process a user with these groups; false when it cannot.
bool Become(uid_t user, gid_t group, const std::vector<gid_t>& groups) {
  return setgroups(groups.size(), groups.data()) == 0 && setresgid(group, group, group) == 0 &&
         setresuid(user, user, user) == 0;
}

// From now on the process's file systems make no file without a name (O_TMPFILE), as some do not.
bool RefuseUnnamedFiles() {
  constexpr unsigned UNNAMED = O_TMPFILE & ~O_DIRECTORY;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
      // The low half of the flags.
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, UNNAMED, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// Saves user_data\Window.dat through its temporary file as `user` (when `become`, in a child that
// becomes that user), on a file system that makes no unnamed file where `refuseUnnamed`. 0 saved,
// 1 the save failed, 2 the child could not become the user, 3 unnamed files cannot be refused.
int SaveAs(uid_t user, bool become, bool refuseUnnamed = false) {
  const pid_t child = fork();
  if (child == 0) {
    if (become && !Become(user, user, {})) _exit(2);
    if (refuseUnnamed && !RefuseUnnamedFiles()) _exit(3);
    t4::platform::Replacement r = t4::platform::OpenForReplacing("user_data\\Window.dat", "user_data\\Window.dat.tmp");
    if (!r.fp || r.inPlace) _exit(1);
    std::fputs("new", r.fp);
    const bool flushed = t4::platform::FlushToDisk(r.fp);
    const bool closed = std::fclose(std::exchange(r.fp, nullptr)) == 0;
    _exit(flushed && closed && r.Commit() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string AccessListOf(const fs::path& file) {
  const acl_t acl = acl_get_file(file.c_str(), ACL_TYPE_ACCESS);
  if (!acl) return "";
  char* text = acl_to_any_text(acl, nullptr, ',', 0);
  std::string out = text ? text : "";
  acl_free(text);
  acl_free(acl);
  return out;
}

std::string AttributeOf(const fs::path& file, const char* name) {
  char value[64] = {};
  const ssize_t n = getxattr(file.c_str(), name, value, sizeof(value));
  return n < 0 ? std::string() : std::string(value, static_cast<size_t>(n));
}

// Gives `path` the access list `text` of `type`: false where the file system keeps none.
bool SetAccessList(const fs::path& path, acl_type_t type, const char* text) {
  const acl_t acl = acl_from_text(text);
  EXPECT_NE(acl, nullptr) << text;
  const int set = acl_set_file(path.c_str(), type, acl);
  const int error = errno;
  acl_free(acl);
  if (set != 0 && (error == ENOTSUP || error == EOPNOTSUPP)) return false;
  EXPECT_EQ(set, 0) << std::strerror(error);
  return set == 0;
}

TEST(SaveAttributes, ASaveKeepsTheAccessListAndTheExtendedAttributesOfTheFileItReplaces) {
  t4::test::TempDir dir;
  fs::create_directories(dir.Path() / "game" / "user_data");
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  t4::test::ScopedCurrentDir cwd(dir.Path() / "game");
  const fs::path file = dir.Path() / "game" / "user_data" / "Window.dat";
  const fs::path folder = file.parent_path();
  const bool root = geteuid() == 0;
  struct Case {
    const char* what;
    bool ordinary;      // saved by an ordinary user (root becomes one), else by root
    bool foreignGroup;  // the file's group is one the player is not in (root's): only root can give it
    mode_t mode;        // after the save
    const char* mask;   // of the access list after the save
  };
  const Case cases[] = {
      {"as root", false, false, 0644, "mask::r--"},
      {"as an ordinary user", true, false, 0644, "mask::r--"},
      // The group's rights, the list's named entries among them, are not handed to the player's
      // own group: the mask gives none.
      {"as an ordinary user, of a group the player is not in", true, true, 0604, "mask::---"},
  };
  for (const Case& c : cases) {
    if (!root && (!c.ordinary || c.foreignGroup)) continue;  // an ordinary user runs as itself
    SCOPED_TRACE(c.what);
    const uid_t user = c.ordinary && root ? 65534 : geteuid();
    dir.WriteFile("game/user_data/Window.dat", "old");
    ASSERT_EQ(chown(file.c_str(), user, c.foreignGroup ? 0 : user), 0);
    ASSERT_EQ(chown(folder.c_str(), user, user), 0);
    if (!SetAccessList(file, ACL_TYPE_ACCESS, ACCESS_LIST))
      GTEST_SKIP() << "the test folder's file system keeps no access lists";
    ASSERT_FALSE(HasFailure());
    if (setxattr(file.c_str(), "user.origin", "kept", 4, 0) != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
      GTEST_SKIP() << "the test folder's file system keeps no user attributes";
    ASSERT_EQ(AttributeOf(file, "user.origin"), "kept");
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    const int status = SaveAs(user, c.ordinary && root);
    if (status == 2) GTEST_SKIP() << "root cannot become another user here";
    ASSERT_EQ(status, 0);

    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // written anew, not in place
    EXPECT_EQ(t4::test::ReadFile(file), "new");
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    const std::string list = AccessListOf(file);
    EXPECT_NE(list.find(SHUT_OUT), std::string::npos) << list;
    EXPECT_NE(list.find(c.mask), std::string::npos) << list;
    EXPECT_EQ(AttributeOf(file, "user.origin"), "kept");
    fs::remove(file);
  }
}

// Makes a game folder in `dir` whose user_data holds Window.dat ("old"), with a way to it that
// other users may take; the file's path.
fs::path MakeSavedWindow(const t4::test::TempDir& dir) {
  fs::create_directories(dir.Path() / "game" / "user_data");
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  return dir.WriteFile("game/user_data/Window.dat", "old");
}

// Makes the folder of `file` the player's (0755: anyone may pass) and `file` the `owner`'s, of
// `group` and `mode`; false where that cannot be done.
bool HandOver(const fs::path& file, uid_t player, uid_t owner, gid_t group, mode_t mode) {
  const fs::path folder = file.parent_path();
  return chown(folder.c_str(), player, player) == 0 && chmod(folder.c_str(), 0755) == 0 &&
         chown(file.c_str(), owner, group) == 0 && chmod(file.c_str(), mode) == 0;
}

// What a case run on a file system that makes no unnamed file is called.
std::string CaseName(const char* what, bool unnamed) {
  return std::string(what) + (unnamed ? "" : ", on a file system that makes no unnamed file");
}

// A new file takes its folder's default access list; the old file's mode and list decide alone
// what the saved one grants, so a folder's default entry for a user whom the old file shuts out
// (by having no list, or one that cannot be read) is not kept.
TEST(SaveAttributes, ASaveGivesNoEntryOfItsFoldersDefaultListThatTheOldFileLacks) {
  const bool root = geteuid() == 0;
  struct Case {
    const char* what;
    bool ordinary;  // saved by an ordinary user (root becomes one), else by the test's user
    mode_t mode;
  };
  const Case cases[] = {
      {"a file without a list", false, 0640},
      {"a file without a list, saved by an ordinary user", true, 0640},
      {"a file its user may write but not read", true, 0220},
  };
  for (const bool unnamed : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(CaseName(c.what, unnamed));
      t4::test::TempDir dir;
      const fs::path file = MakeSavedWindow(dir);
      t4::test::ScopedCurrentDir cwd(dir.Path() / "game");
      const uid_t user = c.ordinary && root ? 65534 : geteuid();
      if (root) {
        ASSERT_EQ(chown(file.parent_path().c_str(), user, user), 0);
        ASSERT_EQ(chown(file.c_str(), user, user), 0);
      }
      ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
      if (!SetAccessList(file.parent_path(), ACL_TYPE_DEFAULT, "u::rwx,u:12345:rw-,g::r-x,m::rwx,o::r-x"))
        GTEST_SKIP() << "the test folder's file system keeps no access lists";
      ASSERT_FALSE(HasFailure());

      const int status = SaveAs(user, c.ordinary && root, !unnamed);
      if (status == 2) GTEST_SKIP() << "root cannot become another user here";
      if (status == 3) GTEST_SKIP() << "a file system without unnamed files cannot be stood in for here";
      ASSERT_EQ(status, 0);
      struct stat after {};
      ASSERT_EQ(stat(file.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode & 07777, c.mode);
      const std::string list = AccessListOf(file);
      EXPECT_TRUE(list.find("user:12345") == std::string::npos) << "the folder's default entry was kept: " << list;
    }
  }
}

// Whether `user` (in a child that becomes that user, with no other group) can open `file` for
// reading: 1 yes, 0 no, 2 the child could not become the user.
int CanRead(uid_t user, const fs::path& file) {
  const pid_t child = fork();
  if (child == 0) {
    if (!Become(user, user, {})) _exit(2);
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    _exit(fd >= 0 ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A save whose file has a second name (a snapshot of the saves made with `cp -al`, as backup tools
// do) is made anew, so the other name keeps the old content, but it is never more open than the old
// file: the player's own file keeps its mode and access list, anyone else's becomes the player's
// alone, and a file the player made read-only is not saved over. Measured as the users it shuts out
// meet it, in a folder whose default list would let one of them in, whether the file system makes
// unnamed files or not.
TEST(SaveAttributes, ASaveOfAFileWithASecondNameIsNoMoreOpenThanTheOldFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can be the player and other users at once";
  constexpr uid_t PLAYER = 23460;
  constexpr uid_t FRIEND = 23461;    // let in by the player's file's access list
  constexpr uid_t STRANGER = 23462;  // let in by nothing but the folder's default list
  constexpr uid_t OWNER = 23463;     // another user whose file stands in the player's folder
  const std::string old = "an old window placement, 32 byte";
  struct Case {
    const char* what;
    uid_t owner;
    mode_t mode;
    const char* accessList;
    bool saved;
    mode_t savedMode;
    bool friendReads;  // after the save
  };
  const Case cases[] = {
      {"the player's file", PLAYER, 0640, "u::rw-,u:23461:r--,g::r--,m::r--,o::---", true, 0640, true},
      {"another user's file", OWNER, 0666, "u::rw-,u:23461:r--,g::rw-,m::rw-,o::rw-", true, 0600, false},
      {"the player's read-only file", PLAYER, 0440, "u::r--,u:23461:r--,g::r--,m::r--,o::---", false, 0440, true},
  };
  for (const bool unnamed : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(CaseName(c.what, unnamed));
      t4::test::TempDir dir;
      const fs::path file = MakeSavedWindow(dir);
      const fs::path folder = file.parent_path();
      dir.WriteFile("game/user_data/Window.dat", old);
      const bool failedBefore = HasFailure();  // an earlier case's failure is not this one's
      ASSERT_TRUE(HandOver(file, PLAYER, c.owner, c.owner, c.mode));
      if (!SetAccessList(file, ACL_TYPE_ACCESS, c.accessList) ||
          !SetAccessList(folder, ACL_TYPE_DEFAULT, "u::rwx,u:23462:rw-,g::r-x,m::rwx,o::---"))
        GTEST_SKIP() << "the test folder's file system keeps no access lists";
      ASSERT_TRUE(failedBefore || !HasFailure());
      const fs::path snapshot = dir.Path() / "game" / "snap" / "Window.dat";
      fs::create_directories(snapshot.parent_path());
      fs::create_hard_link(file, snapshot);
      t4::test::ScopedCurrentDir cwd(dir.Path() / "game");

      const int status = SaveAs(PLAYER, true, !unnamed);
      if (status == 2) GTEST_SKIP() << "root cannot become another user here";
      if (status == 3) GTEST_SKIP() << "a file system without unnamed files cannot be stood in for here";
      ASSERT_EQ(status, c.saved ? 0 : 1);

      EXPECT_EQ(t4::test::ReadFile(snapshot), old);
      EXPECT_EQ(t4::test::ReadFile(file), c.saved ? "new" : old);
      struct stat after {};
      ASSERT_EQ(stat(file.c_str(), &after), 0);
      EXPECT_EQ(after.st_nlink, c.saved ? 1u : 2u);
      EXPECT_EQ(after.st_uid, PLAYER);
      EXPECT_EQ(after.st_mode & 07777, c.savedMode);
      EXPECT_EQ(CanRead(STRANGER, file), 0) << AccessListOf(file);
      EXPECT_EQ(CanRead(FRIEND, file), c.friendReads ? 1 : 0) << AccessListOf(file);
      EXPECT_EQ(CanRead(OWNER, file), 0) << AccessListOf(file);
    }
  }
}

// What the other user's process saw, shared with the test.
struct Race {
  std::atomic<int> ready;  // 1 once it is the other user, 2 when it cannot be
  std::atomic<int> stop;
  std::atomic<long> opened;  // files of the folder it opened
  std::atomic<long> met;     // times it found a file beside the save and was refused
};

// Another user tries to open every file of the player's folder, over and over, while the player
// saves 40 times or more: the temporary file must never let in anyone whom the old file shuts
// out, whether the file system makes it without a name first or not. The user is shut out by an
// access list entry of its own, or is a member of the player's own group while the file's group is
// one the player is not in (the new file can then not have the old group, and its group rights
// must not go to the player's).
TEST(SaveAttributes, NoOtherUserOpensTheNewFileAtAnyMomentOfTheSave) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can be the player and another user at once";
  constexpr uid_t PLAYER = 23450;
  struct Case {
    const char* what;
    gid_t fileGroup;
    std::vector<gid_t> playerGroups;
    mode_t mode;
    const char* accessList;
    uid_t other;
    std::vector<gid_t> otherGroups;
    mode_t savedMode;
    const char* keptEntry;  // of the access list, after the save
  };
  const Case cases[] = {
      {"a member of the file's group whom the access list shuts out",
       23451,
       {23451},
       0640,
       "u::rw-,u:23452:---,g::r--,m::r--,o::---",
       23452,
       {23451},
       0640,
       "user:23452:---"},
      {"a member of the player's group, the file's group one the player is not in",
       23453,
       {},
       0660,
       "u::rw-,u:23454:rw-,g::rw-,m::rw-,o::---",
       23455,
       {PLAYER},
       0600,
       "user:23454:rw-"},
  };
  // Every case with unnamed files first: where none can be refused here, the rest is skipped.
  for (const bool unnamed : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(CaseName(c.what, unnamed));
      t4::test::TempDir dir;
      const fs::path file = MakeSavedWindow(dir);
      const fs::path folder = file.parent_path();
      ASSERT_TRUE(HandOver(file, PLAYER, PLAYER, c.fileGroup, c.mode));
      if (!SetAccessList(file, ACL_TYPE_ACCESS, c.accessList))
        GTEST_SKIP() << "the test folder's file system keeps no access lists";
      ASSERT_FALSE(HasFailure());
      t4::test::ScopedCurrentDir cwd(dir.Path() / "game");

      void* shared = mmap(nullptr, sizeof(Race), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
      ASSERT_NE(shared, MAP_FAILED);
      Race* race = new (shared) Race{};
      const pid_t parent = getpid();
      const pid_t other = fork();
      ASSERT_GE(other, 0);
      if (other == 0) {
        t4::test::EndWithParent(parent);
        const bool became = Become(c.other, c.other, c.otherGroups);
        race->ready = became ? 1 : 2;
        if (!became) _exit(2);
        // Tries the temporary file's name, which it knows, and every so often every file there.
        const int at = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (at < 0) _exit(3);
        const auto tryOpen = [&](const char* name) {
          const int fd = openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
          if (fd >= 0) {
            ++race->opened;
            close(fd);
          } else if (errno == EACCES && std::strcmp(name, "Window.dat") != 0) {
            ++race->met;
          }
        };
        for (unsigned round = 0; !race->stop; ++round) {
          tryOpen("Window.dat.tmp");
          if (round % 64 != 0) continue;
          DIR* d = opendir(folder.c_str());
          if (!d) _exit(3);
          while (const dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) tryOpen(e->d_name);
          }
          closedir(d);
        }
        _exit(0);
      }
      ASSERT_TRUE(t4::test::WaitFor(60, 1, [&] { return race->ready.load() != 0; }))
          << "the other user's process did not start";
      if (race->ready == 2) {
        waitpid(other, nullptr, 0);
        GTEST_SKIP() << "the other user cannot be made here";
      }

      // The player saves 40 times, and on until the other user has met the new file.
      const pid_t saver = fork();
      ASSERT_GE(saver, 0);
      if (saver == 0) {
        t4::test::EndWithParent(parent);
        if (!Become(PLAYER, PLAYER, c.playerGroups)) _exit(2);
        if (!unnamed && !RefuseUnnamedFiles()) _exit(3);
        for (int i = 0; i < 40 || (race->met == 0 && i < 4000); ++i) {
          t4::platform::Replacement r =
              t4::platform::OpenForReplacing("user_data\\Window.dat", "user_data\\Window.dat.tmp");
          if (!r.fp || r.inPlace) _exit(1);
          std::fputs("new", r.fp);
          const bool flushed = t4::platform::FlushToDisk(r.fp);
          if (std::fclose(std::exchange(r.fp, nullptr)) != 0 || !flushed || !r.Commit()) _exit(1);
        }
        _exit(0);
      }
      int status = -1;
      const bool saved = t4::test::WaitFor(120, 1, [&] { return waitpid(saver, &status, WNOHANG) == saver; });
      race->stop = 1;
      int otherStatus = -1;
      waitpid(other, &otherStatus, 0);
      if (!saved) {
        kill(saver, SIGKILL);
        waitpid(saver, nullptr, 0);
      }
      const long opened = race->opened;
      const long met = race->met;
      munmap(shared, sizeof(Race));
      ASSERT_TRUE(saved) << "the saves did not end within two minutes";
      ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
      if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "the player cannot be made here";
      if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "a file system without unnamed files cannot be stood in for here";
      ASSERT_EQ(WEXITSTATUS(status), 0) << "a save failed";
      ASSERT_TRUE(WIFEXITED(otherStatus) && WEXITSTATUS(otherStatus) == 0) << "status " << otherStatus;
      EXPECT_GT(met, 0) << "the other user never met the file beside the save: the race proves nothing";
      EXPECT_EQ(opened, 0) << "the other user opened a file of the save's folder " << opened << " times (" << met
                           << " times refused)";
      EXPECT_EQ(t4::test::ReadFile(file), "new");
      struct stat after {};
      ASSERT_EQ(stat(file.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode & 07777, c.savedMode);
      const std::string list = AccessListOf(file);
      EXPECT_NE(list.find(c.keptEntry), std::string::npos) << list;
    }
  }
}

}  // namespace
