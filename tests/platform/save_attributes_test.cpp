// A file saved anew through a temporary file keeps the old file's access list (ACL) and its other
// extended attributes, as it keeps its mode: a player who shut another user out of a save, or
// tagged it, still has that after a save. Checked as root and as an ordinary user (root becomes
// one in a child).
#include <acl/libacl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Another user, whom the access list shuts out.
constexpr const char* SHUT_OUT = "user:12345:---";
constexpr const char* ACCESS_LIST = "u::rw-,u:12345:---,g::r--,m::r--,o::r--";

// Saves user_data\Window.dat through its temporary file as `user` (when `become`, in a child that
// becomes that user). 0 saved, 1 the save failed, 2 the child could not become the user.
int SaveAs(uid_t user, bool become) {
  const pid_t child = fork();
  if (child == 0) {
    if (become && (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0))
      _exit(2);
    const t4::platform::Replacement r =
        t4::platform::OpenForReplacing("user_data\\Window.dat", "user_data\\Window.dat.tmp");
    if (!r.fp || r.inPlace) _exit(1);
    std::fputs("new", r.fp);
    const bool flushed = t4::platform::FlushToDisk(r.fp);
    const bool closed = std::fclose(r.fp) == 0;
    _exit(flushed && closed && t4::platform::ReplaceFile("user_data\\Window.dat.tmp", "user_data\\Window.dat") ? 0 : 1);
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
    const acl_t acl = acl_from_text(ACCESS_LIST);
    ASSERT_NE(acl, nullptr);
    const int set = acl_set_file(file.c_str(), ACL_TYPE_ACCESS, acl);
    acl_free(acl);
    if (set != 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
      GTEST_SKIP() << "the test folder's file system keeps no access lists";
    ASSERT_EQ(set, 0) << std::strerror(errno);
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

}  // namespace
