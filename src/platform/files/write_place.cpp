// Write places and links: where a write may go and how a file is opened for it. Whatever writes
// keeps to the project: no folder below the project folder is followed when writing, but for
// `user_data` right under it, and that one only where no step of it passes through another game's
// folder and it reaches a folder that may take the saves; ".." below the project folder is
// refused. A link or a file with a second name (a hard link) is never written through: the name
// is removed and the file made anew. A plain file with one name is written in place and keeps its
// mode. Reading follows links, but only a plain file is ever opened: a pipe would block, a device
// never end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/entry_match.h"
#include "platform/files.h"
#include "platform/files/files_internal.h"

namespace t4::platform {

namespace detail {

bool FindWritePlace(const std::string& native, WritePlace& place) {
  std::string path = native;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    errno = EINVAL;
    return false;
  }
  const std::string folder = slash == std::string::npos ? std::string() : slash == 0 ? "/" : path.substr(0, slash);

  const bool absolute = !folder.empty() && folder[0] == '/';
  // The folder reached so far, closed on every way out, a failed allocation's too.
  WritePlace reached;
  reached.Set(openat(Base(), absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC), {});
  if (reached.Dir() < 0) return false;
  bool inside = !absolute || WithinProject(reached.Dir());
  size_t pos = 0;
  while (pos < folder.size()) {
    size_t end = folder.find('/', pos);
    if (end == std::string::npos) end = folder.size();
    const std::string part = folder.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && inside) {
      errno = EACCES;
      return false;
    }
    const int dirFd = reached.Dir();
    const bool playerFolder = inside && EqualsIgnoringAsciiCase(part, PLAYER_FOLDER) && IsProjectFolder(dirFd);
    // The player's folder is followed only where no step of its links passes through another
    // game's folder: an archive may bring such a link, and the other game's saves are not ours.
    // Until the layer that knows a game's folders has said what one is, that cannot be judged, and
    // a link there is not followed either. Anywhere else below the project folder a link fails the
    // open (ENOTDIR, or ELOOP).
    // Through a link it must also reach a folder that may hold the saves.
    bool linked = false;
    int next = playerFolder && JudgesGameFolders()
                   ? OpenFolderStepByStep(
                         dirFd, part, [](int at) { return InAnotherGame(at); },
                         [&linked](const struct stat&) {
                           linked = true;
                           return false;
                         })
                   : openat(dirFd, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (inside ? O_NOFOLLOW : 0));
    reached.Set(next, {});
    if (next >= 0 && linked && !MayHoldSaves(next)) {
      reached.Set(-1, {});
      errno = EACCES;
    }
    if (reached.Dir() < 0) return false;
    if (!inside) inside = WithinProject(reached.Dir());
  }
  int dirFd = -1;
  std::string none;
  reached.Release(dirFd, none);
  place.Set(dirFd, std::move(name));
  return true;
}

int OpenPlaceForWriting(const WritePlace& place, int access, bool create, bool truncate, mode_t createMode) {
  const int dir = place.Dir();
  const char* name = place.Name().c_str();
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct stat st {};
    if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      // A pipe or a device is never opened: a pipe would wait for a reader, a device never end.
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return -1;
    }
    int fd = OpenSoleFile(dir, name, access);
    if (fd >= 0) {
      if (truncate && ftruncate(fd, 0) != 0) {
        close(fd);
        return -1;
      }
      return fd;
    }
    if (errno == ELOOP || errno == EMLINK) {
      if (!create) return -1;
      if (unlinkat(dir, name, 0) != 0 && errno != ENOENT) return -1;
    } else if (errno != ENOENT) {
      return -1;
    } else if (!create) {
      return -1;
    }
    // O_EXCL: whatever was put at the name since (a link included) makes this fail, never followed.
    fd = openat(dir, name, access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EAGAIN;  // something keeps changing what stands at the name
  return -1;
}

}  // namespace detail

namespace {

std::string StripTextMode(const char* mode) {
  std::string m;
  for (const char* p = mode; *p; ++p) {
    if (*p != 't') m += *p;
  }
  return m;
}

// The flags of an fopen mode that writes; false for a mode that only reads.
bool WriteFlags(std::string_view mode, int& access, bool& create, bool& truncate) {
  if (mode.empty()) return false;
  const bool plus = mode.find('+') != std::string_view::npos;
  switch (mode[0]) {
    case 'r':
      if (!plus) return false;
      access = O_RDWR;
      create = truncate = false;
      return true;
    case 'w':
      access = plus ? O_RDWR : O_WRONLY;
      create = truncate = true;
      return true;
    case 'a':
      access = (plus ? O_RDWR : O_WRONLY) | O_APPEND;
      create = true;
      truncate = false;
      return true;
    default: return false;
  }
}

// fopen of a native path from the project folder (or of one entry of `dirFd`), with the rules of
// OpenFile.
FILE* OpenNative(int dirFd, const std::string& native, const char* mode) {
  const std::string fopenMode = StripTextMode(mode);
  int access = 0;
  bool create = false;
  bool truncate = false;
  if (WriteFlags(fopenMode, access, create, truncate)) {
    detail::WritePlace place;
    if (dirFd == detail::Base()) {
      if (!detail::FindWritePlace(native, place)) return nullptr;
    } else {
      const int dup = openat(dirFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (dup < 0) return nullptr;
      place.Set(dup, native);
    }
    const int fd = detail::OpenPlaceForWriting(place, access, create, truncate);
    if (fd < 0) return nullptr;
    FILE* fp = fdopen(fd, fopenMode.c_str());
    if (!fp) close(fd);
    return fp;
  }
  const int fd = OpenPlainFileForReading(dirFd, native.c_str());
  if (fd < 0) return nullptr;
  FILE* fp = fdopen(fd, fopenMode.c_str());
  if (!fp) close(fd);
  return fp;
}

}  // namespace

int OpenPlainFileForReading(int dirFd, const char* name, int flags) {
  // Only regular files are data: a named pipe would block the open, a device never end, and a
  // folder is no file at all. A device is not even opened; the file opened is judged again, as
  // the name may lead elsewhere by then.
  struct stat seen {};
  if (fstatat(dirFd, name, &seen, (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0) == 0 && !S_ISREG(seen.st_mode)) {
    errno = S_ISDIR(seen.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  const int fd = openat(dirFd, name, flags | O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int problem = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    errno = problem;
    return -1;
  }
  // Plain files never block; the flag only guarded the open.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int OpenSoleFile(int dirFd, const char* name, int flags, mode_t mode) {
  // O_NONBLOCK: a named pipe must not block the open; it is no plain file anyway.
  const int fd = openat(dirFd, name, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st {};
  int problem = 0;
  if (fstat(fd, &st) != 0)
    problem = errno;
  else if (!S_ISREG(st.st_mode))
    problem = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  else if (st.st_nlink != 1)
    problem = EMLINK;
  if (problem == 0) {
    // Plain files never block; the flag only guarded the open.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  close(fd);
  errno = problem;
  return -1;
}

FILE* OpenFile(GamePath gamePath, const char* mode) {
  std::optional<std::string> native = ResolvePath(gamePath);
  if (!native) return nullptr;
  if (native->empty()) {
    errno = ENOENT;  // an empty name names no file; callers report errno
    return nullptr;
  }
  return OpenNative(detail::Base(), *native, mode);
}

FILE* OpenFileIn(int dirFd, const SystemPath& name, const char* mode) {
  if (name.empty() || name.Bytes().find('/') != std::string::npos || name.Bytes() == "." || name.Bytes() == "..") {
    errno = EINVAL;
    return nullptr;
  }
  return OpenNative(dirFd, name.Bytes(), mode);
}

bool CreateDirectory(GamePath gamePath) {
  std::optional<std::string> native = ResolvePath(gamePath);
  detail::WritePlace place;
  return native && !native->empty() && detail::FindWritePlace(*native, place) &&
         mkdirat(place.Dir(), place.Name().c_str(), 0777) == 0;
}

bool RemoveFile(GamePath gamePath) {
  std::optional<std::string> native = ResolvePath(gamePath);
  detail::WritePlace place;
  return native && !native->empty() && detail::FindWritePlace(*native, place) &&
         unlinkat(place.Dir(), place.Name().c_str(), 0) == 0;
}

bool FlushToDisk(FILE* fp) {
  if (!fp || std::fflush(fp) != 0) return false;
  return fsync(fileno(fp)) == 0;
}

int OpenForWritingAt(int dirFd, const SystemPath& path) {
  const char* name = path.c_str();
  // The place owns the folder's descriptor: it gets one of its own.
  const int dir = dirFd == AT_FDCWD ? open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  if (dir < 0) return -1;
  detail::WritePlace place;
  place.Set(dir, name);
  // A link the player named that leads to a pipe, a device or a folder (/dev/stdout, say) is
  // refused as what it leads to would be, not removed: it may be a system's own.
  struct stat st {};
  if (fstatat(dir, name, &st, 0) == 0 && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  return detail::OpenPlaceForWriting(place, O_WRONLY, true, true);
}

}  // namespace t4::platform
