// Names in any spelling: a game path (Shift-JIS, backslashes, a drive letter) resolved to the
// entries that really stand in the folders, matched as UTF-8, as raw Shift-JIS bytes, in another
// Unicode normal form or in any ASCII case, and the game's own spelling of a stored name, with a
// stand-in ('?' for each character Shift-JIS cannot spell) where it has none. A stand-in names an
// entry only where no other entry shares it, so that a name chosen by it is never another file.
#include <fcntl.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/entry_match.h"
#include "platform/files.h"
#include "platform/files/files_internal.h"
#include "platform/text_codec.h"

namespace t4::platform {

namespace {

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
  // Held so that it is closed on every way out, a failed allocation's too.
  detail::WritePlace folder;
  folder.Set(openat(detail::Base(), dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), {});
  const int fd = folder.Dir();
  if (fd < 0) return std::nullopt;
  std::optional<std::string> found = FindStoredEntry(fd, sjisName);
  const int error = errno;
  if (!found) {
    // Only a name that no entry spells can be a stand-in: the stand-ins are compared in UTF-8.
    const std::optional<std::string> utf8 = Cp932ToUtf8(sjisName);
    std::string byStandIn = utf8 ? FindEntryByStandIn(fd, *utf8) : std::string();
    if (!byStandIn.empty()) found = std::move(byStandIn);
  }
  if (!found) errno = error;  // what the open of a missing file reports
  return found;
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

}  // namespace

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
      if (detail::IsProjectFolder(fd)) {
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

}  // namespace t4::platform
