#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/text_codec.h"

namespace t4::platform {

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& native) {
  struct stat st {};
  return lstat(native.c_str(), &st) == 0;
}

bool IsNativeDirectory(const std::string& native) {
  struct stat st {};
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of `dir` that equals `name` but for ASCII case; empty when there is none.
std::string FindEntryIgnoringCase(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (const dirent* e = readdir(d)) {
    std::string_view entry(e->d_name);
    if (EqualsIgnoringAsciiCase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  closedir(d);
  return best;
}

// Backslashes to '/', outside double-byte characters; a leading drive letter dropped.
std::string ToSlashes(std::string_view gamePath) {
  if (gamePath.size() >= 2 && gamePath[1] == ':' &&
      ((gamePath[0] >= 'A' && gamePath[0] <= 'Z') || (gamePath[0] >= 'a' && gamePath[0] <= 'z'))) {
    gamePath.remove_prefix(2);
  }
  std::string out;
  out.reserve(gamePath.size());
  for (size_t i = 0; i < gamePath.size(); ++i) {
    if (IsSjisPairAt(gamePath, i)) {
      out += gamePath[i];
      out += gamePath[++i];
    } else {
      out += gamePath[i] == '\\' ? '/' : gamePath[i];
    }
  }
  return out;
}

std::string StripTextMode(const char* mode) {
  std::string m;
  for (const char* p = mode; *p; ++p) {
    if (*p != 't') m += *p;
  }
  return m;
}

// The player's own folder: the only folder of the project that may be a link the program follows
// when it writes (a player may keep the saves elsewhere that way).
constexpr std::string_view PLAYER_FOLDER = "user_data";

// A folder held open (or the current folder) and the name of an entry in it.
class WritePlace {
 public:
  WritePlace() = default;
  WritePlace(const WritePlace&) = delete;
  WritePlace& operator=(const WritePlace&) = delete;
  ~WritePlace() {
    if (m_dirFd >= 0) close(m_dirFd);
  }
  int Dir() const { return m_dirFd; }
  const std::string& Name() const { return m_name; }
  void Set(int dirFd, std::string name) {
    if (m_dirFd >= 0) close(m_dirFd);
    m_dirFd = dirFd;
    m_name = std::move(name);
  }

 private:
  int m_dirFd = -1;
  std::string m_name;
};

// Finds the folder a native path names an entry in, for writing there. Below the current folder
// (the project) no folder may be a link, so that nothing a game folder holds can lead a write
// outside it; only the player's own folder, right under the current one, is followed. A path
// that climbs with ".." below the current folder is refused. A folder outside the current one
// (an absolute path given by the player) is taken as it is.
bool FindWritePlace(const std::string& native, WritePlace& place) {
  std::string path = native;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    errno = EINVAL;
    return false;
  }
  std::string folder = slash == std::string::npos ? std::string() : slash == 0 ? "/" : path.substr(0, slash);

  std::string below = folder;  // the part walked without following links
  int dirFd = -1;
  if (!folder.empty() && folder[0] == '/') {
    std::vector<char> cwd(4096);
    while (getcwd(cwd.data(), cwd.size()) == nullptr) {
      if (errno != ERANGE || cwd.size() >= (1u << 20)) return false;
      cwd.resize(cwd.size() * 2);
    }
    std::string here(cwd.data());
    if (here != "/") here += '/';
    if ((folder + '/').starts_with(here)) {
      below = folder.size() > here.size() ? folder.substr(here.size()) : std::string();
    } else {
      dirFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (dirFd < 0) return false;
      place.Set(dirFd, std::move(name));
      return true;
    }
  }
  dirFd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return false;
  bool first = true;
  size_t pos = 0;
  while (pos < below.size()) {
    size_t end = below.find('/', pos);
    if (end == std::string::npos) end = below.size();
    const std::string part = below.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      close(dirFd);
      errno = EACCES;
      return false;
    }
    int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    if (!(first && EqualsIgnoringAsciiCase(part, PLAYER_FOLDER))) flags |= O_NOFOLLOW;
    first = false;
    // With O_NOFOLLOW a link fails here (ENOTDIR, or ELOOP).
    const int next = openat(dirFd, part.c_str(), flags);
    close(dirFd);
    if (next < 0) return false;
    dirFd = next;
  }
  place.Set(dirFd, std::move(name));
  return true;
}

// Opens the entry for writing (O_WRONLY or O_RDWR in `access`, O_APPEND as asked). A link or a
// file with another name (a hard link) is never written through: it is removed, the thing it
// names left as it is, and the file made anew, so what a game folder holds cannot overwrite a
// file elsewhere. Without `create` (an update of a file that must exist) such an entry is refused.
// A file written from its start is always made anew, even where a plain file stands: only a file
// this open creates is sure to have no name elsewhere, whatever changes in the folder meanwhile.
int OpenPlaceForWriting(const WritePlace& place, int access, bool create, bool truncate) {
  const int dir = place.Dir();
  const char* name = place.Name().c_str();
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (truncate) {
      struct stat st {};
      if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
          errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
          return -1;
        }
        if (unlinkat(dir, name, 0) != 0 && errno != ENOENT) return -1;
      } else if (errno != ENOENT) {
        return -1;
      }
    } else {
      const int fd = OpenSoleFile(dir, name, access);
      if (fd >= 0 || !create) return fd;
      if (errno == ELOOP || errno == EMLINK) {
        if (unlinkat(dir, name, 0) != 0 && errno != ENOENT) return -1;
      } else if (errno != ENOENT && errno != EAGAIN) {
        return -1;
      }
    }
    // O_EXCL: whatever was put at the name since (a link included) makes this fail, never followed.
    const int fd = openat(dir, name, access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EAGAIN;  // something keeps putting an entry back at the name
  return -1;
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

}  // namespace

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
    // The name must still lead to the file opened, after the count: a second name removed between
    // the open and the count would leave a file elsewhere looking like a sole one.
    struct stat now {};
    if (fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
      problem = EAGAIN;
  }
  if (problem == 0) {
    // Plain files never block; the flag only guarded the open.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  close(fd);
  errno = problem;
  return -1;
}

std::optional<std::string> ResolvePath(std::string_view gamePath) {
  std::optional<std::string> utf8 = Cp932ToUtf8(ToSlashes(gamePath));
  if (!utf8) return std::nullopt;
  const std::string& path = *utf8;

  std::string out;
  size_t pos = 0;
  if (!path.empty() && path[0] == '/') {
    out = "/";
    pos = 1;
  }
  bool matching = true;
  while (pos < path.size()) {
    size_t slash = path.find('/', pos);
    std::string component = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    pos = slash == std::string::npos ? path.size() : slash + 1;
    if (component.empty()) continue;  // "a//b"

    std::string chosen = component;
    if (matching && component != "." && component != "..") {
      if (!Exists(out + component)) {
        std::string found = FindEntryIgnoringCase(out, component);
        if (found.empty()) {
          matching = false;
        } else {
          chosen = found;
        }
      }
    }
    out += chosen;
    if (slash != std::string::npos) out += '/';
  }
  return out;
}

FILE* OpenFile(std::string_view gamePath, const char* mode) {
  std::optional<std::string> native = ResolvePath(gamePath);
  if (!native || native->empty()) return nullptr;
  const std::string fopenMode = StripTextMode(mode);
  int access = 0;
  bool create = false;
  bool truncate = false;
  if (WriteFlags(fopenMode, access, create, truncate)) {
    WritePlace place;
    if (!FindWritePlace(*native, place)) return nullptr;
    const int fd = OpenPlaceForWriting(place, access, create, truncate);
    if (fd < 0) return nullptr;
    FILE* fp = fdopen(fd, fopenMode.c_str());
    if (!fp) close(fd);
    return fp;
  }
  // Only regular files are data: a named pipe would block the open, a device never end, and a
  // folder is no file at all.
  struct stat st {};
  if (stat(native->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  return std::fopen(native->c_str(), fopenMode.c_str());
}

bool FileExists(std::string_view gamePath) {
  std::optional<std::string> native = ResolvePath(gamePath);
  if (!native || native->empty()) return false;
  struct stat st {};
  return stat(native->c_str(), &st) == 0;
}

bool IsDirectory(std::string_view gamePath) {
  std::optional<std::string> native = ResolvePath(gamePath);
  return native && !native->empty() && IsNativeDirectory(*native);
}

std::optional<std::vector<std::string>> ListFolder(std::string_view gamePath) {
  std::optional<std::string> native = ResolvePath(gamePath);
  if (!native) return std::nullopt;
  DIR* d = opendir(native->empty() ? "." : native->c_str());
  if (!d) {
    if (errno == ENOENT || errno == ENOTDIR) return std::vector<std::string>{};
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* e = readdir(d);
    if (!e) break;
    std::string_view name(e->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const bool complete = errno == 0;
  closedir(d);
  if (!complete) return std::nullopt;
  return names;
}

bool CreateDirectory(std::string_view gamePath) {
  std::optional<std::string> native = ResolvePath(gamePath);
  WritePlace place;
  return native && !native->empty() && FindWritePlace(*native, place) &&
         mkdirat(place.Dir(), place.Name().c_str(), 0777) == 0;
}

bool RemoveFile(std::string_view gamePath) {
  std::optional<std::string> native = ResolvePath(gamePath);
  WritePlace place;
  return native && !native->empty() && FindWritePlace(*native, place) &&
         unlinkat(place.Dir(), place.Name().c_str(), 0) == 0;
}

bool ReplaceFile(std::string_view fromGamePath, std::string_view toGamePath) {
  std::optional<std::string> from = ResolvePath(fromGamePath);
  std::optional<std::string> to = ResolvePath(toGamePath);
  if (!from || !to || from->empty() || to->empty()) return false;
  WritePlace source;
  WritePlace target;
  if (!FindWritePlace(*from, source) || !FindWritePlace(*to, target)) return false;
  // A link at the target's name is replaced itself; what it named is left alone.
  if (renameat(source.Dir(), source.Name().c_str(), target.Dir(), target.Name().c_str()) != 0) return false;
  const int fd = openat(target.Dir(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return true;
}

bool FlushToDisk(FILE* fp) {
  if (!fp || std::fflush(fp) != 0) return false;
  return fsync(fileno(fp)) == 0;
}

std::optional<std::string> GetCurrentDirectory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  std::optional<std::string> sjis = Utf8ToCp932(buffer.data());
  if (!sjis) return std::nullopt;
  // 0x2F is never the second byte of a double-byte character, so a plain replace is safe.
  for (char& c : *sjis) {
    if (c == '/') c = '\\';
  }
  return sjis;
}

bool IsAbsolutePath(std::string_view gamePath) {
  if (gamePath.empty()) return false;
  if (gamePath[0] == '\\' || gamePath[0] == '/') return true;
  char c = gamePath[0];
  return gamePath.size() >= 2 && gamePath[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

bool EndsWithSeparator(std::string_view gamePath) {
  bool separator = false;
  for (size_t i = 0; i < gamePath.size(); ++i) {
    if (IsSjisPairAt(gamePath, i)) {
      ++i;
      separator = false;
    } else {
      separator = gamePath[i] == '\\' || gamePath[i] == '/';
    }
  }
  return separator;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && !EndsWithSeparator(out)) out += '\\';
  out += name;
  return out;
}

std::optional<uint64_t> DiskFreeBytes(std::string_view gamePath) {
  std::string native = ".";
  if (!gamePath.empty()) {
    std::optional<std::string> resolved = ResolvePath(gamePath);
    if (!resolved) return std::nullopt;
    native = *resolved;
  }
  struct statvfs vfs {};
  if (statvfs(native.c_str(), &vfs) != 0) return std::nullopt;
  return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
}

int OpenForWritingAt(int dirFd, const char* name) {
  // The place owns the folder's descriptor: it gets one of its own.
  const int dir = dirFd == AT_FDCWD ? open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  if (dir < 0) return -1;
  WritePlace place;
  place.Set(dir, name);
  // A link the player named that leads to a pipe, a device or a folder (/dev/stdout, say) is
  // refused as what it leads to would be, not removed: it may be a system's own.
  struct stat st {};
  if (fstatat(dir, name, &st, 0) == 0 && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  return OpenPlaceForWriting(place, O_WRONLY, true, true);
}

}  // namespace t4::platform
