// Finding the entry of a folder that one component of a game name stands for.
//
// A game writes its names in Shift-JIS; what the disk holds depends on how the game got there.
// Files copied on this machine have UTF-8 names; an archive made on Japanese Windows, unpacked
// here, often leaves the raw Shift-JIS bytes; an archive made on a system that stores names
// decomposed leaves NFD; an unpacker that decodes with the JIS table instead of Windows' code page
// (Python's shift_jis, iconv's SHIFT_JIS) gives seven double-byte characters, and iconv also '~',
// other code points. The component is looked for in all of these spellings, without regard to
// ASCII case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace t4::platform {

// The stored name of the entry of the folder `dirFd` that `sjisName` (one component of a game
// name, Shift-JIS, no separator) stands for:
// 1. an entry spelled exactly as the UTF-8 form, the raw Shift-JIS bytes, the NFC form or the
//    NFD form of the name, then the UTF-8 and NFD forms with the JIS table's code points, tried in
//    that order;
// 2. otherwise an entry equal to one of them but for ASCII case, the two tables' code points
//    mixed in any way (in the raw bytes only single-byte characters fold: the second byte of a
//    double-byte character is never a letter); among
//    several, the smallest name in byte order, so that the choice never depends on the order in
//    which the folder lists its entries.
// Nullopt when there is none, with errno ENOENT, or the error that kept the folder from being read.
std::optional<std::string> FindStoredEntry(int dirFd, std::string_view sjisName);

// True when a stored entry name equals `sjisName` in one of those spellings but for ASCII case
// (rule 2), for code that walks a folder's listing itself.
bool StoredNameMatches(std::string_view stored, std::string_view sjisName);

// True when two names (UTF-8 or ASCII) are equal but for the case of ASCII letters.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The stored name in normal form C (composed), as a name given in another form is shown and
// spelt; nullopt when it is not UTF-8 (raw Shift-JIS bytes, say).
std::optional<std::string> ComposedUtf8(std::string_view stored);

}  // namespace t4::platform
