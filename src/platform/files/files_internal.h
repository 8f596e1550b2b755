// What the rooms of the file code share among themselves and with nobody else: the project folder
// relative paths start from, the judge of what lies in it, and the place a write goes to. Everyone
// else uses platform/files.h.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>

namespace t4::platform::detail {

// The project folder held for the run, or AT_FDCWD while none is (relative paths then go from the
// current folder).
int Base();
// Whether the folder `fd` is the project folder itself.
bool IsProjectFolder(int fd);
// Whether the folder `fd` is the project folder or lies below it, judged by walking up its real
// parents (links already followed) to the root.
bool WithinProject(int fd);
// Whether the folder `dirFd` is, or lies below, a folder of another game than the held project.
// Judged by the folders it really passes through up to the root; the project folder and what lies
// below it are the game's own. Unknown is taken for the worse; the system's reason for it is then
// in `unknownError`, where given (EACCES for a folder on the way up that may not be entered).
bool InAnotherGame(int dirFd, int* unknownError = nullptr);
// Whether a layer has said what makes a folder a game's own (SetGameFolderTest); until one has,
// a `user_data` link is not written through.
bool JudgesGameFolders();
// Whether a write through the `user_data` link may go into the folder `dirFd`: the folder taken at
// the start, or one that the save folder test lets hold the saves.
bool MayHoldSaves(int dirFd);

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
  // Gives the folder and the name to `dirFd` and `name` (the caller closes the folder); the place
  // is empty after.
  void Release(int& dirFd, std::string& name) {
    dirFd = m_dirFd;
    name = std::move(m_name);
    m_dirFd = -1;
  }

 private:
  int m_dirFd = -1;
  std::string m_name;
};

// Finds the folder a native path names an entry in, for writing there. Below the project folder
// no folder may be a link, so that nothing a game folder holds can lead a write outside it; only
// the player's own folder, right under the project folder, is followed. A path that climbs with
// ".." below the project folder is refused. Outside the project folder (an absolute path the
// player chose) links are followed; each folder reached that way is checked for lying in the
// project folder, so a path that leaves by name and comes back through a link meets the rules of
// the project from the folder where it comes back.
bool FindWritePlace(const std::string& native, WritePlace& place);
// Opens the entry for writing (O_WRONLY or O_RDWR in `access`, O_APPEND as asked). A plain file
// with one name is written in place, so it keeps its mode and owner, and a folder that cannot be
// written still has its writable files written; a file that cannot be written is refused. A link
// or a file with another name (a hard link) is never written through: it is removed, the thing it
// names left as it is, and the file made anew, so what a game folder holds cannot overwrite a
// file elsewhere. Without `create` (an update of a file that must exist) such an entry is refused.
// The link count is one look: a second name taken away for that moment and put back is not seen
// (a process can only put back a file it may write itself).
int OpenPlaceForWriting(const WritePlace& place, int access, bool create, bool truncate, mode_t createMode = 0666);

}  // namespace t4::platform::detail
