// Files and paths. Two kinds of path are kept apart by type:
// - A SystemPath is what the system gives: the current folder, the command line, the environment.
//   Its bytes are kept as they are, end to end: a folder named in any spelling the system allows
//   stays that folder.
// - A GamePath is a name from the game's files: Windows-style, Shift-JIS, with backslashes,
//   mostly relative to the project folder.
//
// The project folder is held open for the run (HoldProjectFolder): a relative game path is
// reached from it, whatever becomes of the folder's name meanwhile. Until one is held, relative
// paths are taken from the current folder.
//
// A game path is resolved when it is used: backslashes outside double-byte characters become
// '/', a drive letter ("C:") is dropped, and each component is matched against the existing
// entries as UTF-8, as the raw Shift-JIS bytes or in another Unicode normal form, without regard
// to ASCII case (FindStoredEntry, platform/entry_match.h). A component that none of them matches
// and that holds '?', which no Windows name holds, also matches an entry whose stand-in it is
// (see GameNameOfEntry), when no other entry has that stand-in. From the first component that
// does not exist on, the rest is kept as given (in UTF-8), so that new files and folders can be
// created.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace t4::platform {

// A path as the system gave it. Made only on purpose (explicit), and never taken for a game path.
class SystemPath {
 public:
  SystemPath() = default;
  explicit SystemPath(std::string bytes) : m_bytes(std::move(bytes)) {}
  const std::string& Bytes() const { return m_bytes; }
  const char* c_str() const { return m_bytes.c_str(); }
  bool empty() const { return m_bytes.empty(); }
  bool operator==(const SystemPath&) const = default;

 private:
  std::string m_bytes;
};

// A name from the game's files (Shift-JIS, backslashes). The game's own strings become one
// without ceremony (the constructors are implicit on purpose); a SystemPath never does. It keeps
// its own copy of the text, so one made from a temporary string stays whole.
class GamePath {
 public:
  GamePath(const char* text) : m_text(text ? text : "") {}
  GamePath(std::string text) : m_text(std::move(text)) {}
  GamePath(std::string_view text) : m_text(text) {}
  GamePath(const SystemPath&) = delete;
  std::string_view Text() const { return m_text; }

 private:
  std::string m_text;
};

// Holds `folder` open as the project folder for the run (relative to the current folder when
// relative). False, with the old one kept, when it cannot be opened as a folder.
bool HoldProjectFolder(const SystemPath& folder);
// Lets the held folder go: relative paths are taken from the current folder again.
void ReleaseProjectFolder();
// Opens a folder (relative to the project folder when relative) as an O_PATH descriptor to keep;
// -1 when no folder can be opened there.
int OpenFolder(const SystemPath& folder);

// The game's name for a file or folder the system names: a relative path is taken in the project
// folder; an absolute one is made relative to the project folder when it leads into it (judged by
// the folders it really passes through, not by its text), and else kept absolute. Each component
// is Shift-JIS; a component that Shift-JIS cannot spell exactly gets its stand-in.
std::string GameNameOf(const SystemPath& path);
// The game's spelling of one entry's name as stored. Raw Shift-JIS bytes (valid CP932 but not
// UTF-8) are their own spelling. A UTF-8 name is put in normal form C first (an archive may hold
// names decomposed), then spelt in Shift-JIS where that leads back to the same name, else by a
// stand-in where each character without one is '?'. A backslash, which the game would take for a
// separator, is '?' too. A '?' is in no Windows name, so the stand-in never names another file
// of the game's, and resolving it finds the entry again.
std::string GameNameOfEntry(std::string_view stored);

// The native (UTF-8, '/') path for a game path, relative to the project folder when the game path
// is relative; nullopt when the text is not valid CP932.
std::optional<std::string> ResolvePath(GamePath gamePath);

// fopen on the resolved path. The 't' of the game's text modes is dropped: line ends are the
// writer's business. Null when the path cannot be resolved or the file cannot be opened, and
// when something other than a regular file (folder, pipe, device) stands at the path.
//
// Whatever writes (a mode with 'w', 'a' or '+', and CreateDirectory, RemoveFile, OpenForReplacing)
// keeps to the project: a game folder may hold links, which an archive keeps, and none of them
// may lead a write to a file elsewhere.
// - A symbolic link, or a file with another name (a hard link), is never written through. A
//   mode that creates ('w', 'a') removes that name, never the file it leads to, and makes the
//   file anew; "r+", which updates a file that must exist, is refused.
// - A plain file with one name is written in place and keeps its mode: a file the player cannot
//   write is refused, not replaced, and a game folder that cannot be written still has its
//   writable files written. The link count is looked at once, after the open: a process that
//   takes the name away for that moment and puts it back as a second name of a file elsewhere is
//   not seen. Only a process that may write that file itself can put such a name there (the
//   system lets a hard link be made by the file's owner or by one who may read and write it).
// - Below the project folder no folder on the way may be a link (the write is refused), except
//   `user_data` right under it: the player's own folder, which a player may keep elsewhere. Even
//   that link is not written through when any step of it passes through another game's folder
//   (see SetGameFolderTest, InspectPlayerFolder), or when it leads to a folder that holds what is
//   none of the saves (SetSaveFolderTest): an archive may bring such a link, and the other game's
//   saves, or another program's files, are not ours.
//   Whether a path is below the project folder is judged by the folders it passes through, not by
//   its text: a path that leaves by name and comes back through a link is below it.
// - A path that climbs with ".." below the project folder is refused; a path outside it (the
//   player's own choice) is taken as it is.
// Reading follows links, as a game may share its pictures or sounds that way.
FILE* OpenFile(GamePath gamePath, const char* mode);

// OpenFile for one entry `name` of the folder `dirFd` (a name of the system's, no separator):
// the same rules for writing, reading follows a link.
FILE* OpenFileIn(int dirFd, const SystemPath& name, const char* mode);

// Opens the plain file `name` of the folder `dirFd` for reading, `flags` added (O_NOFOLLOW, say):
// its descriptor, or -1 with errno EISDIR for a folder, EINVAL for a pipe or device (not even
// opened where it is seen first), or the open's own error. Never blocks on a named pipe.
int OpenPlainFileForReading(int dirFd, const char* name, int flags = 0);

// openat(dirFd, name, flags, mode) that keeps the descriptor only when a plain file with no other
// name stood at `name` when it was looked at, reached without following a link. -1 otherwise,
// with errno ELOOP for a link, EMLINK for a file with other names (hard links), EISDIR for a
// folder, EINVAL for a pipe or device, or the open's own error. Never blocks on a named pipe.
// The count is a look at one moment: a process that can change the folder may take a second
// name away for that moment and put it back.
int OpenSoleFile(int dirFd, const char* name, int flags, mode_t mode = 0);

// The way a file is written anew (OpenForReplacing): a stream, and whether it writes over the
// file itself instead of a temporary file. A temporary file's folder and the target's are held
// from the open on, so that putting the file in place, or taking it away, allocates nothing: a
// save that runs out of memory still ends with the new file or the old one, and no temporary file.
class Replacement {
 public:
  FILE* fp = nullptr;
  bool inPlace = false;

  Replacement() = default;
  Replacement(Replacement&& other) noexcept { *this = std::move(other); }
  Replacement& operator=(Replacement&& other) noexcept;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement() { Release(); }

  // Renames the temporary file over the target in one step, so that a reader sees the old or the
  // new file, never half of one, and syncs the folder, so that the new name survives a power cut;
  // false, with errno, when the rename fails. Nothing to do for a write in place.
  bool Commit();
  // Removes the temporary file (a write in place has none).
  void Abandon();

 private:
  friend Replacement OpenForReplacing(GamePath targetGamePath, GamePath tempGamePath);
  void Release();
  int m_tempDir = -1;
  std::string m_tempName;
  int m_targetDir = -1;
  std::string m_targetName;
};
// Opens `tempGamePath` for the new content of `targetGamePath`, which Commit then puts in
// place, with the rules of writing of OpenFile. The temporary file gets the target's mode, its
// extended attributes and access list (ACL), and its owner and group where the process may give
// them (else they are the process's own, and the group's rights, the list's among them, are not
// given to a group the file did not have). It has all that before it has its name, so at no moment
// can anyone open it who could not open the target; where the file system makes no file without a
// name, it is made readable by its owner alone, and nothing it gets on the way to the target's
// state grants more than that state. A target the process may not write (by its mode, for
// this user) is refused with EACCES and left as it is. A target with a second name is never
// written in place; its state is carried only where it is the player's (the process's user's)
// own, and the temporary file is otherwise the player's alone (0600, no access list). Where the
// folder takes no temporary file (EACCES, EPERM) but the target, with one name, may be written, the
// target itself is opened, from its start and not cut (inPlace): FinishInPlace ends it. No fp,
// with errno, when neither can be opened.
Replacement OpenForReplacing(GamePath targetGamePath, GamePath tempGamePath);
// Ends a write made in place: cuts the file where the written bytes end (also after a failed
// write) and syncs it; false when any of that, or a write, failed. The stream stays open.
bool FinishInPlace(FILE* fp);

// Copies the project's folder `fromGamePath` whole into a new folder `toGamePath`, through the
// project folder held open and by the rules of writing of OpenFile. The copy is made under the
// name `toGamePath` + ".copying" (whatever stands there first is removed, a link there never
// followed) and takes its own name only when whole; on failure nothing of it stays. A linked
// `fromGamePath` is refused (SourceIsLink). A link in the tree is judged by where it really leads: one
// that leads out of the project folder is left out and its path from the project folder (as
// stored) given to `leftOut`; one to a folder is left out too (it may lead back up the tree); one
// to a file of the project is copied as the file. Anything but files and folders fails the copy
// (ENOTSUP). Files keep their mode. Failed, with errno, when the copy fails.
enum class FolderCopy { Copied, SourceIsLink, Failed };
FolderCopy CopyFolderTree(GamePath fromGamePath, GamePath toGamePath,
                          const std::function<void(const std::string& leftOut)>& leftOut);

// Whether the folder `dirFd` holds a game: the layer that knows a game's folders says.
using GameFolderTest = bool (*)(int dirFd);
// Sets the test by which the player's folder is judged from now on (see OpenFile and
// InspectPlayerFolder); while none is set, a player's folder that is a link is not written
// through, as nothing can say whether it leads into another game's folder.
void SetGameFolderTest(GameFolderTest test);
// Opens the folder `path` (relative to the folder `dirFd` unless absolute) leads to as an O_PATH
// descriptor, following its links one step at a time from folders held open, as the system follows
// them: `refuse` is asked of the folder it starts from (the root for an absolute path) and of every
// folder it reaches on the way (the folders a link's text names, the one each further link lies
// in, each "..", the last one), and `refuseLink`, when given, of each link met on the way (its own
// status, not followed) before it is followed. A link is read from the entry reached, so one put at
// a name meanwhile is never followed unasked.
// -1 with errno EACCES when `refuse` or `refuseLink` says so, ELOOP after 40 links, or the open's
// own error.
int OpenFolderStepByStep(int dirFd, const std::string& path, const std::function<bool(int dirFd)>& refuse,
                         const std::function<bool(const struct stat& link)>& refuseLink = nullptr);
// Whether the folder `dirFd` may take the saves through a `user_data` link: the layer that knows
// what the saves are says. Where it may not, `stranger` names the first entry (as stored, from the
// folder) that stands in the way, or is empty where the folder cannot be read.
using SaveFolderTest = bool (*)(int dirFd, std::string& stranger);
// Sets the test by which the folder a `user_data` link reaches is judged from now on (see
// InspectPlayerFolder); none while unset.
void SetSaveFolderTest(SaveFolderTest test);
// What the project's `user_data` is: none, a folder, something else (`notFolder`: a file, say,
// which is what an archive's link becomes where the unpacking keeps no links), or a link, with
// where the link leads (its text, as stored, and the folder it reaches, as an absolute path, empty
// where that cannot be found) and whether it is in, or passes through, another game's folder (one
// that is, or lies below, a folder the game folder test takes for a game, other than the project's
// own), where nothing is written: `anotherGame` is the first such folder on its way. Else
// `unreachable` is the error (ENOENT where it leads nowhere, ENOTDIR where it leads to a file) of a
// link that reaches no folder, and `names` the absolute path its text names, read from the project
// folder's path with each ".." taken by its text (a link found there is read on the same way, so
// a chain of them names its last folder); a folder on the way that the player may not enter is
// told that way too (EACCES), not taken for another game's, as whose it is cannot be known. Else
// `holdsOthers` says whether the folder it reaches fails the save folder test (`stranger`: what
// stands in the way); nothing is written there either. Else, and for a `user_data` that is a
// folder, `notWritable` is the system's reason (EACCES, EROFS) why the player may not make files
// in the folder, 0 where they may, with the folder's absolute path in `leadsTo`; for a `user_data`
// folder, `movable` says whether the player may rename it in the game's folder all the same (the
// next start then makes a new one). A folder that passes is the link's
// folder for the run: every write through the link that reaches it is let through, whatever the player puts there
// later; a write through the link that reaches any other folder is judged afresh by both tests.
struct PlayerFolder {
  bool notFolder = false;
  bool link = false;
  std::string target;
  std::string leadsTo;
  bool inAnotherGame = false;
  std::string anotherGame;
  int unreachable = 0;
  std::string names;
  bool holdsOthers = false;
  std::string stranger;
  int notWritable = 0;
  bool movable = false;
};
PlayerFolder InspectPlayerFolder();
// The names in the folder `dirFd`, "." and ".." left out, in byte order; nullopt when it cannot be
// read whole.
std::optional<std::vector<std::string>> NamesInFolder(int dirFd);

// True when a file or folder of that name exists.
bool FileExists(GamePath gamePath);
bool IsDirectory(GamePath gamePath);
// The names of a folder's entries as they are stored (UTF-8), "." and ".." left out, in no
// particular order; the current folder when the path is empty. Empty when no folder stands at
// the path (then nothing below it exists either); nullopt when the path is not valid CP932 or
// the folder cannot be read whole.
std::optional<std::vector<std::string>> ListFolder(GamePath gamePath);
// A folder's entries with whether each is a folder (a link is judged by what it leads to); the
// same rules as ListFolder.
struct FolderEntry {
  std::string name;  // as stored
  bool folder = false;
};
std::optional<std::vector<FolderEntry>> ListFolderEntries(GamePath gamePath);
// Creates one folder; false when it exists already or cannot be made.
bool CreateDirectory(GamePath gamePath);
bool RemoveFile(GamePath gamePath);
// Flushes a written stream's data to the disk (fflush, then fsync); false when either fails.
bool FlushToDisk(FILE* fp);

// The current directory as a Windows-style absolute path in Shift-JIS ('/' becomes '\'), e.g.
// "\home\user\game". Nullopt when it cannot be read, or when Shift-JIS cannot spell its name
// exactly or a name in it holds a backslash: such a spelling would name another folder.
std::optional<std::string> GetCurrentDirectory();

// '\' or '/' first, or a drive letter form ("C:...").
bool IsAbsolutePath(std::string_view gamePath);
// True when the path ends in a separator that is a single-byte character (a 0x5C trail byte of
// a double-byte character is not one).
bool EndsWithSeparator(std::string_view gamePath);
// `dir` + '\' + `name`, without doubling a separator that `dir` already ends with.
std::string JoinPath(std::string_view dir, std::string_view name);

// Free bytes available to the user on the file system of the path (the current folder when
// empty); nullopt when the query fails.
std::optional<uint64_t> DiskFreeBytes(GamePath gamePath = std::string_view());

// Opens `name`, a path the system gave (the command line's), for writing from its start as
// OpenFile's "wb" does: a link to a plain file or a file with another name at the name is
// replaced, never written through; a folder there, or a link to one, is refused with EISDIR, a
// pipe or device (or a link to one) with EINVAL, without a wait and with the link kept. A
// relative name is taken against the folder `dirFd` is open on (AT_FDCWD: the current one).
// The descriptor, or -1 with errno.
int OpenForWritingAt(int dirFd, const SystemPath& name);

}  // namespace t4::platform
