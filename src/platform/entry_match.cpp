#include "platform/entry_match.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/text_codec.h"

namespace t4::platform {

namespace {

char FoldLetter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Shift-JIS folds only its single-byte characters: "ア" (83 41) and "ャ" (83 61) differ only in a
// second byte that looks like a letter.
bool SjisEqualsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (IsSjisPairAt(a, i)) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (FoldLetter(a[i]) != FoldLetter(b[i])) {
      return false;
    }
  }
  return true;
}

bool IsAllAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The text in normal form C (`compose`) or D; nullopt when it is not valid UTF-8.
std::optional<std::string> Normalise(std::string_view utf8, bool compose) {
  if (IsAllAscii(utf8)) return std::string(utf8);
  utf8proc_uint8_t* out = nullptr;
  const int options = UTF8PROC_STABLE | (compose ? UTF8PROC_COMPOSE : UTF8PROC_DECOMPOSE);
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()), static_cast<utf8proc_ssize_t>(utf8.size()),
                   &out, static_cast<utf8proc_option_t>(options));
  std::optional<std::string> result;
  if (n >= 0) result.emplace(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
  std::free(out);
  return result;
}

// Characters that decoders built on the JIS table (Python's shift_jis, iconv's SHIFT_JIS, convmv)
// give other code points than Windows' code page does, which is what the game's names decode to
// here: Windows' form first, then the JIS table's. iconv also reads a single 0x7E as an overline.
struct JisTableCharacter {
  std::u8string_view windows;
  std::u8string_view jis;
};
constexpr JisTableCharacter JIS_TABLE_CHARACTERS[] = {
    {u8"\uFF5E", u8"\u301C"}, {u8"\uFF0D", u8"\u2212"}, {u8"\u2225", u8"\u2016"}, {u8"\uFFE0", u8"\u00A2"},
    {u8"\uFFE1", u8"\u00A3"}, {u8"\uFFE2", u8"\u00AC"}, {u8"\u2015", u8"\u2014"}, {u8"~", u8"\u203E"},
};

std::string_view AsChars(std::u8string_view text) { return {reinterpret_cast<const char*>(text.data()), text.size()}; }

// The table character that starts at `at`, spelled in its Windows form (`toJis`) or its JIS table
// form; null when none does.
const JisTableCharacter* TableCharacterAt(std::string_view utf8, size_t at, bool toJis) {
  const unsigned char lead = static_cast<unsigned char>(utf8[at]);
  if (lead != '~' && lead < 0xC2) return nullptr;
  for (const JisTableCharacter& c : JIS_TABLE_CHARACTERS) {
    if (utf8.substr(at, (toJis ? c.windows : c.jis).size()) == AsChars(toJis ? c.windows : c.jis)) return &c;
  }
  return nullptr;
}

// `utf8` with each character of the table in its Windows form (`toJis` false) or its JIS table
// form; a name without one is handed back as it is. No table character starts with a byte that
// can continue another, so matching at every byte never starts inside a character.
std::string RespellTableCharacters(std::string utf8, bool toJis) {
  size_t i = 0;
  while (i < utf8.size() && !TableCharacterAt(utf8, i, toJis)) ++i;
  if (i == utf8.size()) return utf8;
  std::string out = utf8.substr(0, i);
  while (i < utf8.size()) {
    if (const JisTableCharacter* c = TableCharacterAt(utf8, i, toJis)) {
      out += AsChars(toJis ? c->jis : c->windows);
      i += (toJis ? c->windows : c->jis).size();
    } else {
      out += utf8[i++];
    }
  }
  return out;
}

// What may name a file: not empty, no NUL, no separator.
bool IsEntryName(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos && name.find('/') == std::string_view::npos;
}

// A game's name, ready to be compared with stored names but for ASCII case.
struct FoldedName {
  explicit FoldedName(std::string_view sjisName) : raw(sjisName), utf8(Cp932ToUtf8(sjisName)) {
    if (utf8) nfc = Normalise(*utf8, true);
    if (nfc) nfc = RespellTableCharacters(std::move(*nfc), false);
  }
  bool Matches(std::string_view stored) const {
    if (SjisEqualsFolded(stored, raw)) return true;
    if (!nfc) return false;
    // Whatever form and table the entry is stored in, it is compared composed, in Windows' form.
    std::optional<std::string> composed = Normalise(stored, true);
    return composed && EqualsIgnoringAsciiCase(RespellTableCharacters(std::move(*composed), false), *nfc);
  }

  std::string raw;
  std::optional<std::string> utf8;
  std::optional<std::string> nfc;
};

}  // namespace

// UTF-8 folds byte by byte: every byte of a multi-byte character is 0x80 or above.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldLetter(a[i]) != FoldLetter(b[i])) return false;
  }
  return true;
}

std::optional<std::string> ComposedUtf8(std::string_view stored) { return Normalise(stored, true); }

bool StoredNameMatches(std::string_view stored, std::string_view sjisName) {
  return FoldedName(sjisName).Matches(stored);
}

std::optional<std::string> FindStoredEntry(int dirFd, std::string_view sjisName) {
  const FoldedName folded(sjisName);
  const std::string& raw = folded.raw;
  const std::optional<std::string>& utf8 = folded.utf8;
  const std::optional<std::string>& nfc = folded.nfc;

  std::vector<std::string> spellings;
  const auto add = [&spellings](const std::optional<std::string>& name) {
    if (!name || !IsEntryName(*name)) return;
    for (const std::string& s : spellings) {
      if (s == *name) return;
    }
    spellings.push_back(*name);
  };
  add(utf8);
  add(raw);
  add(nfc);
  if (utf8) {
    add(Normalise(*utf8, false));
    // Only a name with a table character has JIS table spellings to try.
    const std::string jis = RespellTableCharacters(*utf8, true);
    if (jis != *utf8) {
      add(jis);
      add(Normalise(jis, false));
    }
  }

  for (const std::string& name : spellings) {
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
  }

  const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return std::nullopt;
  // Closed on every way out, a failed allocation's too.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(listFd), &closedir);
  if (!dir) {
    const int error = errno;
    close(listFd);
    errno = error;
    return std::nullopt;
  }
  std::optional<std::string> best;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* e = readdir(dir.get());
    if (!e) {
      error = errno;
      break;
    }
    const std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (best && entry >= *best) continue;
    if (folded.Matches(entry)) best = std::string(entry);
  }
  if (best) return best;
  dir.reset();
  errno = error != 0 ? error : ENOENT;
  return std::nullopt;
}

}  // namespace t4::platform
