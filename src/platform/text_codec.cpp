#include "platform/text_codec.h"

#include <iconv.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace t4::platform {

namespace {

// One converter per direction and thread: an iconv descriptor keeps shift state and must not be
// shared between threads. They live in a plain thread-local, whose first use registers nothing (a
// thread-local with a destructor registers one at its first use, and a registration that fails
// for want of memory ends the process), and a key's destructor closes them when the thread ends.
// Null: not open (yet).
struct ThreadConverters {
  iconv_t toUtf8 = nullptr;
  iconv_t toCp932 = nullptr;
};
thread_local ThreadConverters t_converters;

void CloseConverters(void* converters) {
  ThreadConverters& c = *static_cast<ThreadConverters*>(converters);
  for (iconv_t* cd : {&c.toUtf8, &c.toCp932}) {
    if (*cd) iconv_close(*cd);
    *cd = nullptr;
  }
}

// This thread's converter `to` from `from` in `slot`, opened at its first use; null when it cannot
// be opened (it is tried again next time).
iconv_t ThreadConverter(iconv_t& slot, const char* to, const char* from) {
  static const pthread_key_t key = [] {
    pthread_key_t made{};
    pthread_key_create(&made, CloseConverters);
    return made;
  }();
  if (!slot) {
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    slot = cd;
    pthread_setspecific(key, &t_converters);
  }
  return slot;
}

std::optional<std::string> Convert(iconv_t cd, std::string_view in) {
  if (!cd) return std::nullopt;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset state from any earlier failure
  std::string out;
  // UTF-8 needs at most 3 bytes per CP932 byte pair or single byte; CP932 never grows.
  out.resize(in.size() * 3 + 4);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) {
        size_t used = out.size() - dstLeft;
        out.resize(out.size() * 2);
        dst = out.data() + used;
        dstLeft = out.size() - used;
        continue;
      }
      return std::nullopt;  // EILSEQ or EINVAL (a cut double-byte character)
    }
  }
  if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - dstLeft);
  return out;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

size_t SjisCutLength(std::string_view text, size_t limit) {
  size_t i = 0;
  while (i < text.size()) {
    size_t len = IsSjisPairAt(text, i) ? 2 : 1;
    if (i + len > limit) break;
    i += len;
  }
  return i;
}

std::optional<std::string> Cp932ToUtf8(std::string_view cp932) {
  // Plain ASCII is the same in both (CP932 keeps 0x5C as the backslash, as the game expects).
  if (IsAscii(cp932)) return std::string(cp932);
  return Convert(ThreadConverter(t_converters.toUtf8, "UTF-8", "CP932"), cp932);
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return Convert(ThreadConverter(t_converters.toCp932, "CP932", "UTF-8"), utf8);
}

std::optional<std::string> Utf8ToCp932Exact(std::string_view utf8) {
  std::optional<std::string> cp932 = Utf8ToCp932(utf8);
  if (!cp932) return std::nullopt;
  std::optional<std::string> back = Cp932ToUtf8(*cp932);
  if (!back || *back != utf8) return std::nullopt;
  return cp932;
}

namespace {

// `utf8` converted one character at a time by `convert`, with '?' for each character it refuses.
template <class Convert>
std::string Utf8ToCp932ByCharacter(std::string_view utf8, Convert convert) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    len = std::min(len, utf8.size() - i);
    std::optional<std::string> piece = convert(utf8.substr(i, len));
    out += piece ? *piece : std::string("?");
    i += len;
  }
  return out;
}

}  // namespace

std::string Utf8ToCp932StandIn(std::string_view utf8) {
  if (std::optional<std::string> all = Utf8ToCp932Exact(utf8)) return *all;
  return Utf8ToCp932ByCharacter(utf8, Utf8ToCp932Exact);
}

std::string Cp932ToUtf8Lossy(std::string_view cp932) {
  if (std::optional<std::string> all = Cp932ToUtf8(cp932)) return *all;
  std::string out;
  for (size_t i = 0; i < cp932.size();) {
    size_t len = IsSjisPairAt(cp932, i) ? 2 : 1;
    std::optional<std::string> piece = Cp932ToUtf8(cp932.substr(i, len));
    out += piece ? *piece : std::string("?");
    i += len;
  }
  return out;
}

std::string Utf8ToCp932Lossy(std::string_view utf8) {
  if (std::optional<std::string> all = Utf8ToCp932(utf8)) return *all;
  return Utf8ToCp932ByCharacter(utf8, Utf8ToCp932);
}

}  // namespace t4::platform
