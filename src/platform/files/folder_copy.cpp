// Copying a folder of the project whole, by the rules of writing: the copy is made under a
// temporary name and takes its own only when whole, so nothing half made stays. A link in the tree
// is judged by where it really leads: out of the project folder, or to a folder, it is left out;
// to a file of the project, the file is copied.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/files/files_internal.h"

namespace t4::platform {

namespace {

// Removes what stands at `name` in `dirFd`: a folder with all it holds, or a file or link (never
// followed). True when nothing stands there any more.
bool RemoveEntryTree(int dirFd, const std::string& name, int depth = 0) {
  struct stat st {};
  if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT;
  if (depth > 256) {
    errno = ELOOP;
    return false;
  }
  const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const std::optional<std::vector<std::string>> names = NamesInFolder(fd);
  bool emptied = names.has_value();
  if (names) {
    for (const std::string& inner : *names) emptied = RemoveEntryTree(fd, inner, depth + 1) && emptied;
  }
  close(fd);
  return emptied && unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0;
}

// The folder that holds what the link `name` of `dirFd` finally names, links on the way followed,
// and that entry's name in it (`finalName`). -1 with errno when it leads nowhere.
int FinalFolderOf(int dirFd, std::string name, std::string& finalName) {
  int at = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  for (int hop = 0; at >= 0 && hop < 40; ++hop) {
    struct stat st {};
    if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) break;
    if (!S_ISLNK(st.st_mode)) {
      finalName = name;
      return at;
    }
    std::vector<char> text(4096);
    const ssize_t n = readlinkat(at, name.c_str(), text.data(), text.size());
    if (n <= 0 || static_cast<size_t>(n) >= text.size()) break;
    std::string target(text.data(), static_cast<size_t>(n));
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    name = slash == std::string::npos ? target : target.substr(slash + 1);
    const int next = openat(at, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    close(at);
    at = next;
    if (name == "." || name == ".." || name == "/") break;  // a folder: no file's place
  }
  if (at >= 0) {
    close(at);
    errno = ELOOP;
  }
  return -1;
}

// Copies the plain file `fromName` of `fromDirFd` as `toName` into `toDirFd`, with its mode.
bool CopyPlainFile(int fromDirFd, const std::string& fromName, int toDirFd, const std::string& toName) {
  const int in = OpenPlainFileForReading(fromDirFd, fromName.c_str(), O_NOFOLLOW);
  struct stat st {};
  if (in < 0 || fstat(in, &st) != 0) {
    if (errno == EINVAL || errno == EISDIR) errno = ENOTSUP;
    if (in >= 0) close(in);
    return false;
  }
  FILE* out = OpenFileIn(toDirFd, SystemPath(toName), "wb");
  // The first failure's reason is the one told.
  int error = out ? 0 : errno != 0 ? errno : EIO;
  std::vector<char> buffer(1 << 16);
  while (error == 0) {
    const ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n))
      error = errno ? errno : EIO;
  }
  close(in);
  if (out) {
    if (fchmod(fileno(out), st.st_mode & 07777) != 0 && error == 0) error = errno;
    if (std::fclose(out) != 0 && error == 0) error = errno;
  }
  errno = error;
  return error == 0;
}

// Copies the entries of the folder `from` into the new folder `to`; `shown` is `from`'s path from
// the project folder, for the links left out.
bool CopyEntries(int from, int to, const std::string& shown, const std::function<void(const std::string&)>& leftOut,
                 int depth) {
  if (depth > 256) {
    errno = ELOOP;
    return false;
  }
  const std::optional<std::vector<std::string>> names = NamesInFolder(from);
  if (!names) return false;
  for (const std::string& name : *names) {
    const std::string path = shown + "/" + name;
    struct stat entry {};
    if (fstatat(from, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(entry.st_mode)) {
      struct stat st {};
      if (fstatat(from, name.c_str(), &st, 0) != 0) return false;
      if (S_ISDIR(st.st_mode)) {
        const int fd = openat(from, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool inside = detail::WithinProject(fd);
        close(fd);
        if (!inside) leftOut(path);
        continue;
      }
      std::string finalName;
      const int folder = FinalFolderOf(from, name, finalName);
      if (folder < 0) return false;
      const bool inside = detail::WithinProject(folder);
      const bool copied = inside && CopyPlainFile(folder, finalName, to, name);
      close(folder);
      if (!inside) {
        leftOut(path);
        continue;
      }
      if (!copied) return false;
    } else if (S_ISDIR(entry.st_mode)) {
      if (mkdirat(to, name.c_str(), 0777) != 0) return false;
      const int inner = openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      const int made = inner < 0 ? -1 : openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      const bool ok = made >= 0 && CopyEntries(inner, made, path, leftOut, depth + 1);
      const int error = errno;
      if (inner >= 0) close(inner);
      if (made >= 0) close(made);
      errno = error;
      if (!ok) return false;
    } else if (S_ISREG(entry.st_mode)) {
      if (!CopyPlainFile(from, name, to, name)) return false;
    } else {
      errno = ENOTSUP;
      return false;
    }
  }
  return true;
}

}  // namespace

FolderCopy CopyFolderTree(GamePath fromGamePath, GamePath toGamePath,
                          const std::function<void(const std::string& leftOut)>& leftOut) {
  const std::optional<std::string> from = ResolvePath(fromGamePath);
  const std::optional<std::string> to = ResolvePath(toGamePath);
  if (!from || !to) return FolderCopy::Failed;
  if (from->empty() || to->empty()) {
    errno = ENOENT;
    return FolderCopy::Failed;
  }
  struct stat st {};
  if (fstatat(detail::Base(), from->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return FolderCopy::Failed;
  if (S_ISLNK(st.st_mode)) return FolderCopy::SourceIsLink;
  detail::WritePlace temp;
  detail::WritePlace target;
  if (!detail::FindWritePlace(*to + ".copying", temp) || !detail::FindWritePlace(*to, target))
    return FolderCopy::Failed;
  // What an interrupted earlier copy left goes first.
  if (!RemoveEntryTree(temp.Dir(), temp.Name())) return FolderCopy::Failed;
  const int source = openat(detail::Base(), from->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (source < 0) return FolderCopy::Failed;
  bool ok = mkdirat(temp.Dir(), temp.Name().c_str(), 0777) == 0;
  const int made = ok ? openat(temp.Dir(), temp.Name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
  ok = made >= 0 && CopyEntries(source, made, *from, leftOut, 0);
  int error = errno;
  close(source);
  if (made >= 0) close(made);
  if (ok && renameat(temp.Dir(), temp.Name().c_str(), target.Dir(), target.Name().c_str()) == 0)
    return FolderCopy::Copied;
  if (ok) error = errno;
  RemoveEntryTree(temp.Dir(), temp.Name());
  errno = error;
  return FolderCopy::Failed;
}

}  // namespace t4::platform
