#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <sys/acl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/entry_match.h"
#include "platform/text_codec.h"

namespace t4::platform {

namespace {

// The project folder held for the run; -1 while none is (relative paths then go from the current
// folder).
int g_projectFd = -1;

int Base() { return g_projectFd >= 0 ? g_projectFd : AT_FDCWD; }

bool IsNativeDirectory(const std::string& native) {
  struct stat st {};
  return fstatat(Base(), native.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// Opens a native folder (relative to the project folder) for reading its entries.
DIR* OpenNativeFolder(const std::string& native) {
  const int fd = openat(Base(), native.empty() ? "." : native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* d = fdopendir(fd);
  if (!d) close(fd);
  return d;
}

// The entry of the folder `dirFd` whose stand-in (the game's spelling of a name Shift-JIS cannot
// spell) is `standIn`, given in UTF-8; empty when there is none. Several entries may share a
// stand-in (`Café` and `Cafè` are both `Caf?`): then it names none of them, so that a file chosen
// by it is never another one, above all when it is written.
std::string FindEntryByStandIn(int dirFd, const std::string& standIn) {
  if (standIn.find('?') == std::string::npos) return {};
  const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return {};
  DIR* d = fdopendir(listFd);
  if (!d) {
    close(listFd);
    return {};
  }
  std::string found;
  int count = 0;
  while (const dirent* e = readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    const std::optional<std::string> spelt = Cp932ToUtf8(GameNameOfEntry(entry));
    if (spelt && *spelt == standIn && ++count == 1) found = entry;
  }
  closedir(d);
  return count == 1 ? found : std::string();
}

// The stored name of the entry of `dir` (a native path from the project folder, the project
// folder itself when empty) that the Shift-JIS component stands for: in any of its spellings
// (FindStoredEntry), else as the stand-in the file selection listed for it. Nullopt with errno
// set as the open of a missing file would set it.
std::optional<std::string> FindEntry(const std::string& dir, const std::string& sjisName) {
  const int fd = openat(Base(), dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> found = FindStoredEntry(fd, sjisName);
  const int error = errno;
  if (!found) {
    // Only a name that no entry spells can be a stand-in: the stand-ins are compared in UTF-8.
    const std::optional<std::string> utf8 = Cp932ToUtf8(sjisName);
    std::string byStandIn = utf8 ? FindEntryByStandIn(fd, *utf8) : std::string();
    if (!byStandIn.empty()) found = std::move(byStandIn);
  }
  close(fd);
  if (!found) errno = error;  // what the open of a missing file reports
  return found;
}

bool SameFolder(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool ProjectIdentity(struct stat& st) { return fstatat(Base(), ".", &st, 0) == 0; }

// Whether the folder `fd` is the project folder itself.
bool IsProjectFolder(int fd) {
  struct stat project {};
  struct stat here {};
  return ProjectIdentity(project) && fstat(fd, &here) == 0 && SameFolder(project, here);
}

// Walks from the folder `fd` up its real parents (links already followed) to the root, asking
// `decide` of each (its descriptor, its identity, and its parent's descriptor, -1 at the root):
// the first answer it gives, `atRoot` once the root has been asked, and `ifUnknown` when a folder
// on the way cannot be looked at.
template <class Decide>
bool ClimbFolders(int fd, bool ifUnknown, bool atRoot, Decide decide) {
  int at = dup(fd);
  if (at < 0) return ifUnknown;
  std::optional<bool> answer;
  for (int depth = 0; depth < 4096 && !answer; ++depth) {
    struct stat here {};
    int up = -1;
    struct stat parent {};
    if (fstat(at, &here) != 0 || (up = openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC)) < 0 ||
        fstat(up, &parent) != 0) {
      if (up >= 0) close(up);
      answer = ifUnknown;
      break;
    }
    const bool root = SameFolder(parent, here);  // the root is its own parent
    answer = decide(at, here, root ? -1 : up);
    if (!answer && root) answer = atRoot;
    close(at);
    at = up;
  }
  close(at);
  return answer.value_or(ifUnknown);
}

// Whether the folder `fd` is the project folder or lies below it, judged by walking up its real
// parents (links already followed) to the root.
bool WithinProject(int fd) {
  struct stat project {};
  if (!ProjectIdentity(project)) return false;
  return ClimbFolders(fd, false, false, [&project](int, const struct stat& here, int) -> std::optional<bool> {
    if (SameFolder(here, project)) return true;
    return std::nullopt;
  });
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

// What makes a folder a game's own; none while no layer has said. Set at start-up while other
// threads may already write.
std::atomic<GameFolderTest> g_holdsGame = nullptr;

bool InAnotherGame(int dirFd);

// What may take the saves through a `user_data` link; none while no layer has said.
std::atomic<SaveFolderTest> g_mayHoldSaves = nullptr;

// The folder a `user_data` link reached at the start and that passed the save folder test: the
// player's saves are written there for the run, whatever the player puts beside them later.
std::mutex g_savesFolderMutex;
std::optional<std::pair<dev_t, ino_t>> g_savesFolder;

void SetSavesFolder(int dirFd) {
  struct stat st {};
  const bool known = dirFd >= 0 && fstat(dirFd, &st) == 0;
  const std::lock_guard lock(g_savesFolderMutex);
  g_savesFolder.reset();
  if (known) g_savesFolder.emplace(st.st_dev, st.st_ino);
}

// Whether a write through the `user_data` link may go into the folder `dirFd`: the folder taken at
// the start, or one that the save folder test lets hold the saves.
bool MayHoldSaves(int dirFd) {
  const SaveFolderTest test = g_mayHoldSaves;
  if (!test) return true;
  struct stat st {};
  if (fstat(dirFd, &st) != 0) return false;
  {
    const std::lock_guard lock(g_savesFolderMutex);
    if (g_savesFolder && g_savesFolder->first == st.st_dev && g_savesFolder->second == st.st_ino) return true;
  }
  std::string stranger;
  return test(dirFd, stranger);
}

// Finds the folder a native path names an entry in, for writing there. Below the project folder
// no folder may be a link, so that nothing a game folder holds can lead a write outside it; only
// the player's own folder, right under the project folder, is followed. A path that climbs with
// ".." below the project folder is refused. Outside the project folder (an absolute path the
// player chose) links are followed; each folder reached that way is checked for lying in the
// project folder, so a path that leaves by name and comes back through a link meets the rules of
// the project from the folder where it comes back.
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
  int dirFd = openat(Base(), absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return false;
  bool inside = !absolute || WithinProject(dirFd);
  size_t pos = 0;
  while (pos < folder.size()) {
    size_t end = folder.find('/', pos);
    if (end == std::string::npos) end = folder.size();
    const std::string part = folder.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && inside) {
      close(dirFd);
      errno = EACCES;
      return false;
    }
    const bool playerFolder = inside && EqualsIgnoringAsciiCase(part, PLAYER_FOLDER) && IsProjectFolder(dirFd);
    // The player's folder is followed only where no step of its links passes through another
    // game's folder: an archive may bring such a link, and the other game's saves are not ours.
    // Until the layer that knows a game's folders has said what one is, that cannot be judged, and
    // a link there is not followed either. Anywhere else below the project folder a link fails the
    // open (ENOTDIR, or ELOOP).
    // Through a link it must also reach a folder that may hold the saves.
    bool linked = false;
    int next = playerFolder && g_holdsGame.load()
                   ? OpenFolderStepByStep(dirFd, part, InAnotherGame,
                                          [&linked](const struct stat&) {
                                            linked = true;
                                            return false;
                                          })
                   : openat(dirFd, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (inside ? O_NOFOLLOW : 0));
    close(dirFd);
    if (next >= 0 && linked && !MayHoldSaves(next)) {
      close(next);
      next = -1;
      errno = EACCES;
    }
    if (next < 0) return false;
    dirFd = next;
    if (!inside) inside = WithinProject(dirFd);
  }
  place.Set(dirFd, std::move(name));
  return true;
}

// Opens the entry for writing (O_WRONLY or O_RDWR in `access`, O_APPEND as asked). A plain file
// with one name is written in place, so it keeps its mode and owner, and a folder that cannot be
// written still has its writable files written; a file that cannot be written is refused. A link
// or a file with another name (a hard link) is never written through: it is removed, the thing it
// names left as it is, and the file made anew, so what a game folder holds cannot overwrite a
// file elsewhere. Without `create` (an update of a file that must exist) such an entry is refused.
// The link count is one look: a second name taken away for that moment and put back is not seen
// (a process can only put back a file it may write itself).
int OpenPlaceForWriting(const WritePlace& place, int access, bool create, bool truncate, mode_t createMode = 0666) {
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

// The names in a folder, "." and ".." left out, in byte order; nullopt when it cannot be read whole.
std::optional<std::vector<std::string>> NamesIn(int dirFd) {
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

// Whether the folder `dirFd` is, or lies below, a folder of another game than the held project.
// Judged by the folders it really passes through up to the root; the project folder and what lies
// below it are the game's own. Unknown is taken for the worse.
bool InAnotherGame(int dirFd) {
  const GameFolderTest holdsGame = g_holdsGame;
  struct stat project {};
  if (!holdsGame || !ProjectIdentity(project)) return false;
  return ClimbFolders(dirFd, true, false, [&](int at, const struct stat& here, int) -> std::optional<bool> {
    if (SameFolder(here, project)) return false;
    if (holdsGame(at)) return true;
    return std::nullopt;
  });
}

// The absolute path of the folder `dirFd`, found by climbing to the root and finding each
// folder's name in its parent, so that no /proc is needed; nullopt where a folder on the way
// cannot be read.
std::optional<std::string> PathOfFolder(int dirFd) {
  std::string path;
  const bool whole =
      ClimbFolders(dirFd, false, true, [&path](int, const struct stat& here, int up) -> std::optional<bool> {
        if (up < 0) return std::nullopt;  // the root: the path is whole
        // By the entry's own identity: a folder another file system is mounted on reads as the
        // folder below it.
        std::optional<std::string> name;
        if (const std::optional<std::vector<std::string>> names = NamesIn(up)) {
          for (const std::string& entry : *names) {
            struct stat st {};
            if (fstatat(up, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && SameFolder(st, here)) {
              name = entry;
              break;
            }
          }
        }
        if (!name) return false;
        path = "/" + *name + path;
        return std::nullopt;
      });
  if (!whole) return std::nullopt;
  return path.empty() ? "/" : path;
}

}  // namespace

void SetGameFolderTest(GameFolderTest test) { g_holdsGame = test; }

void SetSaveFolderTest(SaveFolderTest test) { g_mayHoldSaves = test; }

std::optional<std::vector<std::string>> NamesInFolder(int dirFd) { return NamesIn(dirFd); }

int OpenFolderStepByStep(int dirFd, const std::string& path, const std::function<bool(int dirFd)>& refuse,
                         const std::function<bool(const struct stat& link)>& refuseLink) {
  // An absolute path starts at the root: the folder given is not on its way.
  const bool absolute = !path.empty() && path[0] == '/';
  int at =
      absolute ? open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : openat(dirFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  // The components still to take, the next one last: a link's text takes the place of its name.
  std::vector<std::string> left;
  const auto push = [&left](const std::string& text) {
    std::vector<std::string> parts;
    for (size_t pos = 0; pos <= text.size();) {
      size_t end = text.find('/', pos);
      if (end == std::string::npos) end = text.size();
      if (end > pos) parts.push_back(text.substr(pos, end - pos));
      pos = end + 1;
    }
    left.insert(left.end(), parts.rbegin(), parts.rend());
  };
  // Moves to the folder `next`, and asks `refuse` of it.
  const auto moveTo = [&at, &refuse](int next) {
    if (at >= 0) close(at);
    at = next;
    if (at >= 0 && refuse(at)) {
      close(at);
      at = -1;
      errno = EACCES;
    }
    return at >= 0;
  };
  if (at < 0) return -1;
  if (refuse(at)) {
    close(at);
    errno = EACCES;
    return -1;
  }
  push(path);
  for (int links = 0; !left.empty();) {
    const std::string part = std::move(left.back());
    left.pop_back();
    if (part == ".") continue;
    // The entry itself, a link not followed: its text is read from it, so a link put at the name
    // meanwhile is never the one followed.
    const int next = openat(at, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    const bool looked = next >= 0 && fstat(next, &st) == 0;
    if (!looked || (!S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode))) {
      const int error = looked ? ENOTDIR : errno;
      if (next >= 0) close(next);
      close(at);
      errno = error;
      return -1;
    }
    if (S_ISDIR(st.st_mode)) {
      if (!moveTo(next)) return -1;
      continue;
    }
    if (refuseLink && refuseLink(st)) {
      close(next);
      close(at);
      errno = EACCES;
      return -1;
    }
    std::vector<char> text(4096);
    const ssize_t n = readlinkat(next, "", text.data(), text.size());
    close(next);
    if (++links > 40 || n <= 0 || static_cast<size_t>(n) >= text.size()) {
      close(at);
      errno = ELOOP;
      return -1;
    }
    const std::string target(text.data(), static_cast<size_t>(n));
    if (target[0] == '/' && !moveTo(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC))) return -1;
    push(target);
  }
  return at;
}

PlayerFolder InspectPlayerFolder() {
  PlayerFolder out;
  // Only a folder judged here is taken for the run's.
  SetSavesFolder(-1);
  const std::optional<std::string> stored = FindStoredEntry(Base(), PLAYER_FOLDER);
  if (!stored) return out;
  struct stat st {};
  if (fstatat(Base(), stored->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) return out;
  out.link = true;
  std::vector<char> text(4096);
  const ssize_t n = readlinkat(Base(), stored->c_str(), text.data(), text.size());
  if (n > 0) out.target.assign(text.data(), static_cast<size_t>(n));
  const int fd = openat(Base(), stored->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    out.leadsTo = PathOfFolder(fd).value_or("");
    close(fd);
  }
  // Every step of the way is judged, as a write through the link judges it.
  const int judged = OpenFolderStepByStep(Base(), *stored, [&out](int at) {
    if (!InAnotherGame(at)) return false;
    out.inAnotherGame = true;
    out.anotherGame = PathOfFolder(at).value_or("");
    return true;
  });
  if (judged >= 0) {
    const SaveFolderTest mayHoldSaves = g_mayHoldSaves;
    out.holdsOthers = mayHoldSaves && !mayHoldSaves(judged, out.stranger);
    if (!out.holdsOthers) SetSavesFolder(judged);
    close(judged);
  }
  return out;
}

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

std::optional<std::string> ResolvePath(GamePath gamePath) {
  const std::string path = ToSlashes(gamePath.Text());
  if (!Cp932ToUtf8(path)) {
    errno = EILSEQ;
    return std::nullopt;
  }

  std::string out;
  size_t pos = 0;
  if (!path.empty() && path[0] == '/') {
    out = "/";
    pos = 1;
  }
  bool matching = true;
  while (pos < path.size()) {
    // Split in Shift-JIS: '/' is never the second byte of a double-byte character.
    size_t slash = path.find('/', pos);
    std::string component = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    pos = slash == std::string::npos ? path.size() : slash + 1;
    if (component.empty()) continue;  // "a//b"

    std::optional<std::string> found;
    if (matching && component != "." && component != "..") {
      found = FindEntry(out, component);
      matching = found.has_value();
    }
    const std::string chosen = found ? *found : Cp932ToUtf8(component).value_or(component);
    out += chosen;
    if (slash != std::string::npos) out += '/';
  }
  return out;
}

namespace {

// fopen of a native path from the project folder (or of one entry of `dirFd`), with the rules of
// OpenFile.
FILE* OpenNative(int dirFd, const std::string& native, const char* mode) {
  const std::string fopenMode = StripTextMode(mode);
  int access = 0;
  bool create = false;
  bool truncate = false;
  if (WriteFlags(fopenMode, access, create, truncate)) {
    WritePlace place;
    if (dirFd == Base()) {
      if (!FindWritePlace(native, place)) return nullptr;
    } else {
      const int dup = openat(dirFd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (dup < 0) return nullptr;
      place.Set(dup, native);
    }
    const int fd = OpenPlaceForWriting(place, access, create, truncate);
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

FILE* OpenFile(GamePath gamePath, const char* mode) {
  std::optional<std::string> native = ResolvePath(gamePath);
  if (!native) return nullptr;
  if (native->empty()) {
    errno = ENOENT;  // an empty name names no file; callers report errno
    return nullptr;
  }
  return OpenNative(Base(), *native, mode);
}

FILE* OpenFileIn(int dirFd, const SystemPath& name, const char* mode) {
  if (name.empty() || name.Bytes().find('/') != std::string::npos || name.Bytes() == "." || name.Bytes() == "..") {
    errno = EINVAL;
    return nullptr;
  }
  return OpenNative(dirFd, name.Bytes(), mode);
}

bool HoldProjectFolder(const SystemPath& folder) {
  const int fd = OpenFolder(folder);
  if (fd < 0) return false;
  if (g_projectFd >= 0) close(g_projectFd);
  g_projectFd = fd;
  return true;
}

void ReleaseProjectFolder() {
  if (g_projectFd >= 0) close(g_projectFd);
  g_projectFd = -1;
}

int OpenFolder(const SystemPath& folder) {
  return openat(Base(), folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

std::string GameNameOfEntry(std::string_view stored) {
  // A backslash is a separator in the game's spelling: in a name it has no form there either.
  if (std::optional<std::string> name = ComposedUtf8(stored)) {
    // Decomposed, a kana with a voicing mark is two characters, the mark without a Shift-JIS form.
    std::replace(name->begin(), name->end(), '\\', '?');
    return Utf8ToCp932StandIn(*name);
  }
  std::string name(stored);
  if (Cp932ToUtf8(stored)) {
    // Raw Shift-JIS bytes (an archive from a Japanese system) are the game's own spelling; 0x5C
    // in a double-byte character is part of it.
    for (size_t i = 0; i < name.size(); ++i) {
      if (IsSjisPairAt(name, i))
        ++i;
      else if (name[i] == '\\')
        name[i] = '?';
    }
    return name;
  }
  std::replace(name.begin(), name.end(), '\\', '?');
  return Utf8ToCp932StandIn(name);
}

std::string GameNameOf(const SystemPath& path) {
  std::vector<std::string> parts;
  const std::string& bytes = path.Bytes();
  for (size_t pos = 0; pos < bytes.size();) {
    size_t end = bytes.find('/', pos);
    if (end == std::string::npos) end = bytes.size();
    if (end > pos) parts.push_back(bytes.substr(pos, end - pos));
    pos = end + 1;
  }
  size_t first = 0;  // the first component taken into the game's name
  const bool absolute = !bytes.empty() && bytes[0] == '/';
  bool inProject = !absolute;
  if (absolute) {
    // The longest way in: the last folder on the path that is the project folder itself.
    int fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; fd >= 0; ++i) {
      if (IsProjectFolder(fd)) {
        first = i;
        inProject = true;
      }
      if (i + 1 >= parts.size()) break;  // the last component is the file itself
      const int next = openat(fd, parts[i].c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      fd = next;
    }
    if (fd >= 0) close(fd);
  }
  std::string out = inProject ? std::string() : std::string("\\");
  for (size_t i = first; i < parts.size(); ++i) {
    if (i > first) out += '\\';
    out += GameNameOfEntry(parts[i]);
  }
  return out;
}

bool FileExists(GamePath gamePath) {
  std::optional<std::string> native = ResolvePath(gamePath);
  if (!native) return false;
  if (native->empty()) {
    errno = ENOENT;
    return false;
  }
  struct stat st {};
  return fstatat(Base(), native->c_str(), &st, 0) == 0;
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

bool CreateDirectory(GamePath gamePath) {
  std::optional<std::string> native = ResolvePath(gamePath);
  WritePlace place;
  return native && !native->empty() && FindWritePlace(*native, place) &&
         mkdirat(place.Dir(), place.Name().c_str(), 0777) == 0;
}

bool RemoveFile(GamePath gamePath) {
  std::optional<std::string> native = ResolvePath(gamePath);
  WritePlace place;
  return native && !native->empty() && FindWritePlace(*native, place) &&
         unlinkat(place.Dir(), place.Name().c_str(), 0) == 0;
}

bool ReplaceFile(GamePath fromGamePath, GamePath toGamePath) {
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
bool GiveOldFileState(const WritePlace& target, const struct stat& old, int fd, bool carry) {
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
// opened or followed, as it would be before any new file is made there.
bool MakeAtFreeName(const WritePlace& place, const std::function<bool()>& make) {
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
bool NameUnnamedFile(int fd, const WritePlace& place) {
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
int MakeReplacementFile(const WritePlace& place, const WritePlace& target, const struct stat& old, bool carry,
                        bool& made) {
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
  WritePlace target;
  if (!FindWritePlace(*to, target)) return out;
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
  WritePlace place;
  int fd = -1;
  bool made = false;
  if (FindWritePlace(*temp, place)) {
    // What an interrupted save left there goes first, so the file is new and ours, of our mode. A
    // folder that lets nothing be removed takes no temporary file either.
    if (unlinkat(place.Dir(), place.Name().c_str(), 0) == 0 || errno == ENOENT || errno == EISDIR)
      fd = plain ? MakeReplacementFile(place, target, old, carry, made)
                 : OpenPlaceForWriting(place, O_WRONLY, true, true);
  }
  if (fd < 0 && kept && !made && (errno == EACCES || errno == EPERM)) {
    // A folder installed read-only with a file the player may write: written where it is.
    fd = OpenPlaceForWriting(target, O_WRONLY, false, false);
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
  }
  return out;
}

bool FinishInPlace(FILE* fp) {
  if (!fp) return false;
  // Cut where the written bytes end also after a failed write: the old file's tail must not follow
  // part of the new content as if it belonged to it.
  const bool flushed = std::fflush(fp) == 0;
  const off_t end = lseek(fileno(fp), 0, SEEK_CUR);
  return end >= 0 && ftruncate(fileno(fp), end) == 0 && fsync(fileno(fp)) == 0 && flushed;
}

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
  const std::optional<std::vector<std::string>> names = NamesIn(fd);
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
  const std::optional<std::vector<std::string>> names = NamesIn(from);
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
        const bool inside = WithinProject(fd);
        close(fd);
        if (!inside) leftOut(path);
        continue;
      }
      std::string finalName;
      const int folder = FinalFolderOf(from, name, finalName);
      if (folder < 0) return false;
      const bool inside = WithinProject(folder);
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
  if (fstatat(Base(), from->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return FolderCopy::Failed;
  if (S_ISLNK(st.st_mode)) return FolderCopy::SourceIsLink;
  WritePlace temp;
  WritePlace target;
  if (!FindWritePlace(*to + ".copying", temp) || !FindWritePlace(*to, target)) return FolderCopy::Failed;
  // What an interrupted earlier copy left goes first.
  if (!RemoveEntryTree(temp.Dir(), temp.Name())) return FolderCopy::Failed;
  const int source = openat(Base(), from->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
  // A backslash in a folder's name would part it in two in the game's spelling.
  if (std::string_view(buffer.data()).find('\\') != std::string_view::npos) return std::nullopt;
  std::optional<std::string> sjis = Utf8ToCp932Exact(buffer.data());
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

std::optional<uint64_t> DiskFreeBytes(GamePath gamePath) {
  std::string native = ".";
  if (!gamePath.Text().empty()) {
    std::optional<std::string> resolved = ResolvePath(gamePath);
    if (!resolved) return std::nullopt;
    native = *resolved;
  }
  const int fd = openat(Base(), native.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct statvfs vfs {};
  const bool ok = fstatvfs(fd, &vfs) == 0;
  close(fd);
  if (!ok) return std::nullopt;
  return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
}

int OpenForWritingAt(int dirFd, const SystemPath& path) {
  const char* name = path.c_str();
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
