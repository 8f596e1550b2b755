/*
 * Lists a folder for a file browser and supplies the name helpers it needs: wildcard matching
 * against semicolon-separated patterns, trimming, splitting and joining folder paths, and checking
 * typed names. ListFolder reads the entries, drops names that are empty or start with a dot, keeps
 * every subfolder but only the files that match a pattern, and sorts each set by bytes. Its output
 * is ".." (only for a non-empty folder), then the folders, then the files.
 */
#include "platform/ui/file_browser.h"

#include <algorithm>
#include <cerrno>

#include "platform/files.h"
#include "platform/open_failure.h"
#include "platform/text_codec.h"

namespace t4::platform::ui {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool MatchFrom(std::string_view n, size_t i, std::string_view p, size_t j) {
  while (j < p.size()) {
    if (p[j] == '*') {
      while (j < p.size() && p[j] == '*') ++j;
      if (j == p.size()) return true;
      // A star tries every character boundary from i up to the end of the name, stepping over
      // double-byte characters whole so it never stops inside one; the recursion backtracks, so
      // "a*c" against "abbc" fails at b and succeeds at c.
      for (size_t k = i; k <= n.size(); k += (k < n.size() && IsSjisPairAt(n, k)) ? 2 : 1)
        if (MatchFrom(n, k, p, j)) return true;
      return false;
    }
    if (i >= n.size()) return false;
    const size_t len = IsSjisPairAt(n, i) ? 2 : 1;
    if (p[j] == '?') {
      i += len;
      ++j;
      continue;
    }
    // A double-byte character must match byte for byte; case is folded only for single ASCII
    // letters.
    if (len == 2) {
      if (p.substr(j, 2) != n.substr(i, 2)) return false;
      i += 2;
      j += 2;
      continue;
    }
    if (Lower(p[j]) != Lower(n[i])) return false;
    ++i;
    ++j;
  }
  // The whole pattern has been used, so a match also needs the whole name used: "ab" does not
  // match "abc".
  return i == n.size();
}

}  // namespace

bool MatchPattern(std::string_view name, std::string_view pattern) { return MatchFrom(name, 0, pattern, 0); }

bool MatchPatternList(std::string_view name, std::string_view patterns) {
  size_t start = 0;
  // The `<=` lets the piece after the last semicolon be tested; empty pieces are skipped, so
  // "*.txt;;*.log" tests two patterns.
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string_view::npos) end = patterns.size();
    const std::string_view one = patterns.substr(start, end - start);
    if (!one.empty() && MatchPattern(name, one)) return true;
    start = end + 1;
  }
  return false;
}

std::string TrimFolder(std::string_view folderSjis) {
  std::string f(folderSjis);
  while (!f.empty() && EndsWithSeparator(f)) f.pop_back();
  return f;
}

std::string ParentFolder(std::string_view folderSjis) {
  const std::string f = TrimFolder(folderSjis);
  size_t cut = std::string::npos;
  // Walking by characters keeps a backslash that is the second byte of a pair from counting as a
  // separator; "a\b\" trims to "a\b" and gives "a", while a name without a separator gives an
  // empty string.
  for (size_t i = 0; i < f.size(); i += IsSjisPairAt(f, i) ? 2 : 1)
    if (f[i] == '\\' || f[i] == '/') cut = i;
  return cut == std::string::npos ? std::string() : f.substr(0, cut);
}

std::string EntryPath(std::string_view folderSjis, std::string_view name) {
  const std::string f = TrimFolder(folderSjis);
  // An empty folder stands for the top level, where an entry's path is its bare name.
  return f.empty() ? std::string(name) : JoinPath(f, name);
}

bool IsPlainFileName(std::string_view nameSjis) {
  if (nameSjis.empty() || nameSjis == "." || nameSjis == "..") return false;
  for (size_t i = 0; i < nameSjis.size(); ++i) {
    // The pair's second byte is skipped so it is not tested against the reserved characters.
    if (IsSjisPairAt(nameSjis, i)) {
      ++i;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(nameSjis[i]);
    if (c < 0x20 || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

bool ListFolder(const std::string& folderSjis, std::string_view patterns, std::vector<BrowserEntry>& out) {
  out.clear();
  const std::string folder = TrimFolder(folderSjis);
  const std::optional<std::vector<FolderEntry>> entries = ListFolderEntries(folder);
  // A folder left unread for want of memory is memory run out, not a folder the browser skips.
  if (!entries) ThrowIfOutOfMemory(errno);
  // An empty folder is not tested with IsDirectory.
  if (!entries || (!folder.empty() && !IsDirectory(folder))) return false;
  std::vector<BrowserEntry> folders;
  std::vector<BrowserEntry> files;
  for (const FolderEntry& e : *entries) {
    // A name Shift-JIS cannot spell is listed by its stand-in, which opens it all the same.
    const std::string name = GameNameOfEntry(e.name);
    if (name.empty() || name[0] == '.') continue;
    if (e.folder) {
      folders.push_back(BrowserEntry{name, true});
    } else if (MatchPatternList(name, patterns)) {
      files.push_back(BrowserEntry{name, false});
    }
  }
  // Comparing std::string bytes makes the order case-sensitive and follows Shift-JIS byte values.
  auto byName = [](const BrowserEntry& a, const BrowserEntry& b) { return a.nameSjis < b.nameSjis; };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  if (!folder.empty()) out.push_back(BrowserEntry{"..", true});
  out.insert(out.end(), folders.begin(), folders.end());
  out.insert(out.end(), files.begin(), files.end());
  return true;
}

}  // namespace t4::platform::ui
