// Listing: what stands at a game path, a folder's entries, and the free space on its file system.
// Nothing here writes; a listing that cannot be read whole is no listing (nullopt), never a part
// taken for the whole.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/files/files_internal.h"

namespace t4::platform {

namespace {

bool IsNativeDirectory(const std::string& native) {
  struct stat st {};
  return fstatat(detail::Base(), native.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// Opens a native folder (relative to the project folder) for reading its entries.
DIR* OpenNativeFolder(const std::string& native) {
  const int fd = openat(detail::Base(), native.empty() ? "." : native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* d = fdopendir(fd);
  if (!d) close(fd);
  return d;
}

}  // namespace

// The names in a folder, "." and ".." left out, in byte order; nullopt when it cannot be read whole.
std::optional<std::vector<std::string>> NamesInFolder(int dirFd) {
  const int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  DIR* d = fdopendir(fd);
  if (!d) {
    close(fd);
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* e = readdir(d);
    if (!e) break;
    const std::string_view name(e->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error = errno;
  closedir(d);
  if (error != 0) {
    errno = error;
    return std::nullopt;
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool FileExists(GamePath gamePath) {
  std::optional<std::string> native = ResolvePath(gamePath);
  if (!native) return false;
  if (native->empty()) {
    errno = ENOENT;
    return false;
  }
  struct stat st {};
  return fstatat(detail::Base(), native->c_str(), &st, 0) == 0;
}

bool IsDirectory(GamePath gamePath) {
  std::optional<std::string> native = ResolvePath(gamePath);
  return native && !native->empty() && IsNativeDirectory(*native);
}

std::optional<std::vector<std::string>> ListFolder(GamePath gamePath) {
  std::optional<std::vector<FolderEntry>> entries = ListFolderEntries(gamePath);
  if (!entries) return std::nullopt;
  std::vector<std::string> names;
  names.reserve(entries->size());
  for (FolderEntry& e : *entries) names.push_back(std::move(e.name));
  return names;
}

std::optional<std::vector<FolderEntry>> ListFolderEntries(GamePath gamePath) {
  std::optional<std::string> native = ResolvePath(gamePath);
  if (!native) return std::nullopt;
  DIR* d = OpenNativeFolder(*native);
  if (!d) {
    if (errno == ENOENT || errno == ENOTDIR) return std::vector<FolderEntry>{};
    return std::nullopt;
  }
  std::vector<FolderEntry> names;
  for (;;) {
    errno = 0;
    const dirent* e = readdir(d);
    if (!e) break;
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    struct stat st {};
    const bool folder = fstatat(dirfd(d), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    names.push_back(FolderEntry{std::string(name), folder});
    errno = 0;
  }
  const bool complete = errno == 0;
  closedir(d);
  if (!complete) return std::nullopt;
  return names;
}

std::optional<uint64_t> DiskFreeBytes(GamePath gamePath) {
  std::string native = ".";
  if (!gamePath.Text().empty()) {
    std::optional<std::string> resolved = ResolvePath(gamePath);
    if (!resolved) return std::nullopt;
    native = *resolved;
  }
  const int fd = openat(detail::Base(), native.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct statvfs vfs {};
  const bool ok = fstatvfs(fd, &vfs) == 0;
  close(fd);
  if (!ok) return std::nullopt;
  return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
}

}  // namespace t4::platform
