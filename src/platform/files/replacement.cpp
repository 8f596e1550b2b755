// Replacement: a save written to a temporary file and put in place of the old one, with the old
// file's owner, group, extended attributes, access list and mode. The new file is never more open
// to others than the old one, at no moment: it is made without a name (or readable by its owner
// alone) and named only once it has the old file's state, and each step grants no one more than
// that state. A file that is not the player's own gives nothing of its state: the new one is the
// player's alone. Where the folder takes no temporary file, a file with one name that the player
// may write is written in place.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <sys/acl.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/files/files_internal.h"

namespace t4::platform {

namespace {

// Which extended attributes a save carries over as they are: all but the access list, which
// GiveAccessList gives, those the system's list (xattr.conf) says to skip, and the security
// labels, which the system gives a new file itself.
int CarriedAttribute(const char* name, struct error_context* context) {
  const std::string_view attribute(name);
  return attribute.starts_with("security.") || attribute == "system.posix_acl_access" ||
                 attr_copy_action(name, context) == ATTR_ACTION_SKIP
             ? 0
             : 1;
}

bool Unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// Gives the file `fd` the access list (ACL) of the file `from`, none where `from` is -1 (the old
// file could not be read) or has none: a list the new file got from its folder's default list
// would give rights the old file did not. Where `groupKept` is false, the file's group is not the
// old one: the list's entries for the owning group and its mask then give nothing, so that no
// right of the old group, nor of its named entries, goes to the new group. True also where the
// file system keeps no lists.
bool GiveAccessList(int from, int fd, bool groupKept) {
  const int extended = from >= 0 ? acl_extended_fd(from) : 0;
  if (extended < 0 && !Unsupported(errno)) return false;
  if (extended <= 0) return fremovexattr(fd, "system.posix_acl_access") == 0 || errno == ENODATA || Unsupported(errno);
  const acl_t acl = acl_get_fd(from);
  if (!acl) return Unsupported(errno);
  bool ok = true;
  acl_entry_t entry = nullptr;
  for (int which = ACL_FIRST_ENTRY; ok && !groupKept && acl_get_entry(acl, which, &entry) == 1;
       which = ACL_NEXT_ENTRY) {
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    acl_permset_t rights = nullptr;
    ok = acl_get_tag_type(entry, &tag) == 0;
    if (ok && (tag == ACL_GROUP_OBJ || tag == ACL_MASK))
      ok = acl_get_permset(entry, &rights) == 0 && acl_clear_perms(rights) == 0 && acl_set_permset(entry, rights) == 0;
  }
  ok = ok && (acl_set_fd(fd, acl) == 0 || Unsupported(errno));
  const int error = errno;
  acl_free(acl);
  errno = error;
  return ok;
}

// Gives the new file `fd`, readable by its owner alone so far, what the old file (`old`, at
// `target`) has: its owner and group where the process may give them, its extended attributes,
// its access list and, last, its mode. Each step grants no one more than the old file did: the
// group and owner go first (a change of owner also clears the set-id bits, which the mode puts
// back), the attributes while the file is still its owner's alone (writing them takes the right to
// write it), the list with the old group's rights taken out where the group could not be kept, and
// the mode without them either. The attributes come only from the file that was looked at, and
// only where it can be read. Without `carry` (an old file that is not the player's own) nothing is
// taken from it: the new file is the player's alone, 0600, without a list, whatever its folder's
// default list would give it.
bool GiveOldFileState(const detail::WritePlace& target, const struct stat& old, int fd, bool carry) {
  if (!carry) return GiveAccessList(-1, fd, true) && fchmod(fd, 0600) == 0;
  mode_t mode = old.st_mode & 07777;
  bool groupKept = fchown(fd, old.st_uid, old.st_gid) == 0 || (errno == EPERM && fchown(fd, -1, old.st_gid) == 0);
  if (!groupKept && errno != EPERM) return false;
  if (!groupKept) mode &= ~static_cast<mode_t>(S_ISGID | S_IRWXG);
  // Also a file with a second name: it is the file looked at, whatever other name it has.
  const int opened = OpenPlainFileForReading(target.Dir(), target.Name().c_str(), O_NOFOLLOW);
  struct stat st {};
  const int from =
      opened >= 0 && fstat(opened, &st) == 0 && st.st_dev == old.st_dev && st.st_ino == old.st_ino ? opened : -1;
  const bool given =
      (from < 0 ||
       attr_copy_fd(target.Name().c_str(), from, target.Name().c_str(), fd, CarriedAttribute, nullptr) == 0 ||
       Unsupported(errno)) &&
      GiveAccessList(from, fd, groupKept);
  const int error = errno;
  if (opened >= 0) close(opened);
  errno = error;
  return given && fchmod(fd, mode) == 0;
}

// Runs `make`, which makes a new entry at the name `place` names and fails with EEXIST where
// something stands there, until it succeeds: what was put at the name meanwhile is removed, never
// opened or followed, as it would be before any new file is made there. A template: a
// std::function may allocate, and a failed allocation here would leave the new file open.
template <class Make>
bool MakeAtFreeName(const detail::WritePlace& place, const Make& make) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (make()) return true;
    if (errno != EEXIST || (unlinkat(place.Dir(), place.Name().c_str(), 0) != 0 && errno != ENOENT)) return false;
  }
  errno = EAGAIN;  // something keeps being put at the name
  return false;
}

// Gives the unnamed file `fd` the name `place` names (MakeAtFreeName). False with errno ENOENT
// where the system lets no unnamed file be named here (no /proc, and no right to name it by its
// descriptor).
bool NameUnnamedFile(int fd, const detail::WritePlace& place) {
  char self[64];
  std::snprintf(self, sizeof(self), "/proc/self/fd/%d", fd);
  return MakeAtFreeName(place, [&] {
    return linkat(AT_FDCWD, self, place.Dir(), place.Name().c_str(), AT_SYMLINK_FOLLOW) == 0 ||
           (errno == ENOENT && linkat(fd, "", place.Dir(), place.Name().c_str(), AT_EMPTY_PATH) == 0);
  });
}

// Makes the temporary file `place` names for a save over the old file `old` at `target`, with all
// the old file has, or the player's alone without `carry` (GiveOldFileState). Made without a name
// first, it is named only once it has all that, so nobody can open it before. Where the file system
// makes no unnamed file, it is made at its name readable by its owner alone, and GiveOldFileState's
// order keeps anyone else out who could not open the old file. The descriptor, or -1 with errno
// (nothing left at the name); `made` says whether a file was made before that failure.
int MakeReplacementFile(const detail::WritePlace& place, const detail::WritePlace& target, const struct stat& old,
                        bool carry, bool& made) {
  int fd = openat(place.Dir(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  made = fd >= 0;
  // EISDIR: a system older than unnamed files opens the folder itself.
  if (fd < 0 && !Unsupported(errno) && errno != EISDIR) return -1;
  if (fd >= 0) {
    const bool given = GiveOldFileState(target, old, fd, carry);
    if (given && NameUnnamedFile(fd, place)) return fd;
    const int error = errno;
    close(fd);
    errno = error;
    if (!given || error != ENOENT) return -1;
  }
  // Made anew, never opened where something stands (MakeAtFreeName): a file another user put at
  // the name could be open to that user already.
  if (!MakeAtFreeName(place, [&] {
        fd = openat(place.Dir(), place.Name().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return fd >= 0;
      }))
    return -1;
  made = true;
  if (GiveOldFileState(target, old, fd, carry)) return fd;
  const int error = errno;
  close(fd);
  unlinkat(place.Dir(), place.Name().c_str(), 0);
  errno = error;
  return -1;
}

}  // namespace

Replacement OpenForReplacing(GamePath targetGamePath, GamePath tempGamePath) {
  Replacement out;
  const std::optional<std::string> to = ResolvePath(targetGamePath);
  const std::optional<std::string> temp = ResolvePath(tempGamePath);
  if (!to || !temp) return out;
  if (to->empty() || temp->empty()) {
    errno = ENOENT;
    return out;
  }
  detail::WritePlace target;
  if (!detail::FindWritePlace(*to, target)) return out;
  // A link at the target is replaced, never looked through: it has no mode of the game's to keep.
  // A file with a second name (a snapshot of the saves made with hard links, say) is replaced too,
  // never written in place, so the other name keeps the old content; the new file is no more open
  // than the old one: it takes the old file's state where that is the player's own, and is the
  // player's alone otherwise.
  struct stat old {};
  const bool plain =
      fstatat(target.Dir(), target.Name().c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
  const bool kept = plain && old.st_nlink == 1;
  const bool carry = kept || (plain && old.st_uid == geteuid());
  // Asked of the system for this user: the mode bits, an access list, a read-only file system
  // (root may write any file).
  if (carry && faccessat(target.Dir(), target.Name().c_str(), W_OK, AT_EACCESS) != 0) return out;
  detail::WritePlace place;
  int fd = -1;
  bool made = false;
  if (detail::FindWritePlace(*temp, place)) {
    // What an interrupted save left there goes first, so the file is new and ours, of our mode. A
    // folder that lets nothing be removed takes no temporary file either.
    if (unlinkat(place.Dir(), place.Name().c_str(), 0) == 0 || errno == ENOENT || errno == EISDIR)
      fd = plain ? MakeReplacementFile(place, target, old, carry, made)
                 : detail::OpenPlaceForWriting(place, O_WRONLY, true, true);
  }
  if (fd < 0 && kept && !made && (errno == EACCES || errno == EPERM)) {
    // A folder installed read-only with a file the player may write: written where it is.
    fd = detail::OpenPlaceForWriting(target, O_WRONLY, false, false);
    out.inPlace = fd >= 0;
  }
  if (fd < 0) return out;
  out.fp = fdopen(fd, "wb");
  if (!out.fp) {
    const int error = errno;
    close(fd);
    if (!out.inPlace) unlinkat(place.Dir(), place.Name().c_str(), 0);
    errno = error;
    out.inPlace = false;
    return out;
  }
  if (!out.inPlace) {
    place.Release(out.m_tempDir, out.m_tempName);
    target.Release(out.m_targetDir, out.m_targetName);
  }
  return out;
}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
  if (this == &other) return *this;
  Release();
  fp = other.fp;
  inPlace = other.inPlace;
  m_tempDir = other.m_tempDir;
  m_tempName = std::move(other.m_tempName);
  m_targetDir = other.m_targetDir;
  m_targetName = std::move(other.m_targetName);
  other.fp = nullptr;
  other.inPlace = false;
  other.m_tempDir = other.m_targetDir = -1;
  return *this;
}

void Replacement::Release() {
  for (int* dir : {&m_tempDir, &m_targetDir}) {
    if (*dir >= 0) close(*dir);
    *dir = -1;
  }
}

bool Replacement::Commit() {
  if (inPlace) return true;
  if (m_tempDir < 0 || m_targetDir < 0) {
    errno = EBADF;
    return false;
  }
  // A link at the target's name is replaced itself; what it named is left alone.
  if (renameat(m_tempDir, m_tempName.c_str(), m_targetDir, m_targetName.c_str()) != 0) return false;
  const int fd = openat(m_targetDir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return true;
}

void Replacement::Abandon() {
  if (!inPlace && m_tempDir >= 0) unlinkat(m_tempDir, m_tempName.c_str(), 0);
}

bool FinishInPlace(FILE* fp) {
  if (!fp) return false;
  // Cut where the written bytes end also after a failed write: the old file's tail must not follow
  // part of the new content as if it belonged to it.
  const bool flushed = std::fflush(fp) == 0;
  const off_t end = lseek(fileno(fp), 0, SEEK_CUR);
  return end >= 0 && ftruncate(fileno(fp), end) == 0 && fsync(fileno(fp)) == 0 && flushed;
}

}  // namespace t4::platform
