// The containment judge: the project folder held for the run, and whether a folder lies in it, in
// another game's folder, or in a folder that may take the saves. Every judgement is made on the
// folders a path really passes through (climbing real parents from descriptors held open), never
// on a path's text, so that a path that leaves by name and comes back through a link is still
// inside, and one that reaches another game's folder through any step of a link is seen. What
// cannot be looked at is taken for the worse: not ours to write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/entry_match.h"
#include "platform/files.h"
#include "platform/files/files_internal.h"

namespace t4::platform {

namespace {

namespace fs = std::filesystem;

// The project folder held for the run; -1 while none is (relative paths then go from the current
// folder).
int g_projectFd = -1;

bool SameFolder(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool ProjectIdentity(struct stat& st) { return fstatat(detail::Base(), ".", &st, 0) == 0; }

// Walks from the folder `fd` up its real parents (links already followed) to the root, asking
// `decide` of each (its descriptor, its identity, and its parent's descriptor, -1 at the root):
// the first answer it gives, `atRoot` once the root has been asked, and `ifUnknown` when a folder
// on the way cannot be looked at (the system's reason then in `unknownError`, where given).
template <class Decide>
bool ClimbFolders(int fd, bool ifUnknown, bool atRoot, Decide decide, int* unknownError = nullptr) {
  int at = dup(fd);
  if (at < 0) {
    if (unknownError) *unknownError = errno;
    return ifUnknown;
  }
  std::optional<bool> answer;
  for (int depth = 0; depth < 4096 && !answer; ++depth) {
    struct stat here {};
    int up = -1;
    struct stat parent {};
    if (fstat(at, &here) != 0 || (up = openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC)) < 0 ||
        fstat(up, &parent) != 0) {
      if (unknownError) *unknownError = errno;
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

// What makes a folder a game's own; none while no layer has said. Set at start-up while other
// threads may already write.
std::atomic<GameFolderTest> g_holdsGame = nullptr;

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
        if (const std::optional<std::vector<std::string>> names = NamesInFolder(up)) {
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

// The absolute path `text` names, taken by its text from the project folder's path (each ".."
// by its text too), for a folder whose real path cannot be found.
fs::path PathByText(const std::string& text) {
  fs::path named(text);
  const int project = openat(detail::Base(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (named.is_relative() && project >= 0) named = fs::path(PathOfFolder(project).value_or("")) / named;
  if (project >= 0) close(project);
  return named.lexically_normal();
}

// Whether the player may write anything of the folder `dirFd`: the folder itself, or a plain file
// or a folder in it or, `depth` levels on, below it (links not followed), as the system answers for
// this process's user.
bool WritesAnything(int dirFd, int depth) {
  if (faccessat(dirFd, ".", W_OK | X_OK, AT_EACCESS) == 0) return true;
  const std::optional<std::vector<std::string>> names = depth > 0 ? NamesInFolder(dirFd) : std::nullopt;
  for (const std::string& name : names.value_or(std::vector<std::string>{})) {
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && faccessat(dirFd, name.c_str(), W_OK, AT_EACCESS) == 0) return true;
    if (!S_ISDIR(st.st_mode)) continue;
    const int sub = openat(dirFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool writes = sub >= 0 && WritesAnything(sub, depth - 1);
    if (sub >= 0) close(sub);
    if (writes) return true;
  }
  return false;
}

// Why the player may not write the saves in the folder `dirFd` (its mode, its owner, an access
// list, a read-only disk): the system's reason for the folder, where nothing in it (a save, or a
// folder of them) may be written either; 0 where something may, as in a read-only install whose
// saves are writable, which are written in place.
int WriteRefusal(int dirFd) {
  if (faccessat(dirFd, ".", W_OK | X_OK, AT_EACCESS) == 0) return 0;
  const int error = errno;
  return WritesAnything(dirFd, 2) ? 0 : error;
}

// Whether the player may give the entry `name` of the folder `dirFd` another name in that folder:
// the folder may be entered and written, and where it is sticky (as /tmp is) the player owns it or
// the entry.
bool MayRenameWithin(int dirFd, const char* name) {
  struct stat folder {};
  struct stat entry {};
  if (faccessat(dirFd, ".", W_OK | X_OK, AT_EACCESS) != 0 || fstatat(dirFd, ".", &folder, 0) != 0 ||
      fstatat(dirFd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  const uid_t me = geteuid();
  return !(folder.st_mode & S_ISVTX) || me == 0 || folder.st_uid == me || entry.st_uid == me;
}

}  // namespace

namespace detail {

int Base() { return g_projectFd >= 0 ? g_projectFd : AT_FDCWD; }

bool IsProjectFolder(int fd) {
  struct stat project {};
  struct stat here {};
  return ProjectIdentity(project) && fstat(fd, &here) == 0 && SameFolder(project, here);
}

bool WithinProject(int fd) {
  struct stat project {};
  if (!ProjectIdentity(project)) return false;
  return ClimbFolders(fd, false, false, [&project](int, const struct stat& here, int) -> std::optional<bool> {
    if (SameFolder(here, project)) return true;
    return std::nullopt;
  });
}

bool InAnotherGame(int dirFd, int* unknownError) {
  const GameFolderTest holdsGame = g_holdsGame;
  struct stat project {};
  if (!holdsGame || !ProjectIdentity(project)) return false;
  return ClimbFolders(
      dirFd, true, false,
      [&](int at, const struct stat& here, int) -> std::optional<bool> {
        if (SameFolder(here, project)) return false;
        if (holdsGame(at)) return true;
        return std::nullopt;
      },
      unknownError);
}

bool JudgesGameFolders() { return g_holdsGame.load() != nullptr; }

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

}  // namespace detail

void SetGameFolderTest(GameFolderTest test) { g_holdsGame = test; }

void SetSaveFolderTest(SaveFolderTest test) { g_mayHoldSaves = test; }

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
  const std::optional<std::string> stored = FindStoredEntry(detail::Base(), detail::PLAYER_FOLDER);
  if (!stored) return out;
  struct stat st {};
  if (fstatat(detail::Base(), stored->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return out;
  if (!S_ISLNK(st.st_mode)) {
    out.notFolder = !S_ISDIR(st.st_mode);
    if (!out.notFolder) {
      const int fd = openat(detail::Base(), stored->c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      out.notWritable = fd >= 0 ? WriteRefusal(fd) : errno;
      if (out.notWritable != 0) out.leadsTo = fd >= 0 ? PathOfFolder(fd).value_or("") : "";
      if (out.notWritable != 0) out.movable = MayRenameWithin(detail::Base(), stored->c_str());
      if (out.leadsTo.empty()) out.leadsTo = PathByText(*stored).string();
      if (fd >= 0) close(fd);
    }
    return out;
  }
  out.link = true;
  std::vector<char> text(4096);
  const ssize_t n = readlinkat(detail::Base(), stored->c_str(), text.data(), text.size());
  if (n > 0) out.target.assign(text.data(), static_cast<size_t>(n));
  const int fd = openat(detail::Base(), stored->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    out.leadsTo = PathOfFolder(fd).value_or("");
    close(fd);
  }
  // Every step of the way is judged, as a write through the link judges it.
  // A folder on the way that the player may not enter (its mode, or another user's) cannot be
  // climbed from, so whose it is stays unknown: nothing is written there, and the start says the
  // system's reason for it rather than taking it for another game's.
  int notEntered = 0;
  const int judged = OpenFolderStepByStep(detail::Base(), *stored, [&out, &notEntered](int at) {
    int unknown = 0;
    if (!detail::InAnotherGame(at, &unknown)) return false;
    if (unknown == EACCES || unknown == EPERM) {
      notEntered = unknown;
      return true;
    }
    out.inAnotherGame = true;
    out.anotherGame = PathOfFolder(at).value_or("");
    return true;
  });
  if (judged < 0 && !out.inAnotherGame) {
    out.unreachable = notEntered != 0 ? notEntered : errno != 0 ? errno : EIO;
    // Taken by its text: the folders on the way may not exist either, so no real path is found.
    fs::path named = PathByText(out.target);
    // A link at the end of the way that leads on (to nowhere) is not the folder to make: the
    // folder its own text names is, and so on along a chain of them.
    std::error_code error;
    for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(named, error)); ++links) {
      const fs::path next = fs::read_symlink(named, error);
      if (error) break;
      named = (named.parent_path() / next).lexically_normal();
    }
    out.names = named.string();
    if (out.names.size() > 1 && out.names.back() == '/') out.names.pop_back();
  }
  if (judged >= 0) {
    const SaveFolderTest mayHoldSaves = g_mayHoldSaves;
    out.holdsOthers = mayHoldSaves && !mayHoldSaves(judged, out.stranger);
    // A folder that holds only saves but that the player may not write takes none either.
    if (!out.holdsOthers) out.notWritable = WriteRefusal(judged);
    if (!out.holdsOthers && out.notWritable == 0) SetSavesFolder(judged);
    close(judged);
  }
  return out;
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
  return openat(detail::Base(), folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace t4::platform
