/*
 * Reads and writes count-prefixed byte, int and text lists. Each loader checks its count through
 * ReadListCount before allocating anything, and under a judged read the bytes are skipped or
 * parsed without being kept.
 */
#include "persist/list_io.h"

#include "platform/language.h"

bool ReadCountedString(FILE* fp, std::string& text) {
  int32_t length = 0;
  if (!ReadInt32(fp, &length)) return false;
  // A stored length counts the trailing NUL, so 1 is an empty text, and no bytes follow a length
  // of either 0 or 1.
  if (length == 0 || length == 1) {
    text.clear();
    return true;
  }
  if (length < 0 || static_cast<size_t>(length) > RemainingBytes(fp)) {
    FailDataRead(fp, t4::platform::InLineLanguage("文字列の長さが不正です", "a text's length is not valid"));
    return false;
  }
  if (IsDataReadJudged(fp)) return SkipData(fp, static_cast<size_t>(length));
  std::string buffer(static_cast<size_t>(length), '\0');
  if (!ReadData(fp, buffer.data(), buffer.size())) return false;
  // Assigning through c_str stops at the first NUL, so the stored bytes a, b, c, NUL, d, e give
  // "abc".
  text.assign(buffer.c_str());
  return true;
}

void WriteCountedString(FILE* fp, const std::string& text) {
  // The stored text ends at its first NUL, whatever its length.
  size_t length = text.find('\0');
  if (length == std::string::npos) length = text.size();
  // An empty text is written as the length 1 alone, which ReadCountedString reads back as empty;
  // "ab" is written as 3, a, b, NUL.
  WriteInt32(fp, static_cast<int32_t>(length + 1));
  if (length == 0) return;
  WriteData(fp, text.data(), length);
  WriteData(fp, "", 1);
}

bool ReadListCount(FILE* fp, int32_t* count, size_t minElementBytes) {
  int32_t n = 0;
  if (!ReadInt32(fp, &n)) return false;
  // A minimum of 0 is taken as 1 so there is no division by zero. With 10 bytes left and 4-byte
  // elements, a count of 2 passes and 3 fails.
  if (n > 0 && static_cast<size_t>(n) > RemainingBytes(fp) / (minElementBytes ? minElementBytes : 1)) {
    FailDataRead(fp, t4::platform::InLineLanguage("件数が不正です", "a count is not valid"));
    return false;
  }
  *count = n;
  return true;
}

template <class T>
static bool LoadScalarList(FILE* fp, cSafeVector<T>& list) {
  int32_t n = 0;
  if (!ReadListCount(fp, &n, sizeof(T))) return false;
  if (n <= 0) return true;
  // The count check keeps n * sizeof(T) within the bytes left, so this product cannot overflow.
  if (IsDataReadJudged(fp)) return SkipData(fp, static_cast<size_t>(n) * sizeof(T));
  list.assign(static_cast<size_t>(n), T{});
  return ReadData(fp, list.data(), list.size() * sizeof(T));
}

bool LoadByteList(FILE* fp, cSafeVector<BYTE>& list) { return LoadScalarList(fp, list); }
bool LoadIntList(FILE* fp, cSafeVector<int32_t>& list) { return LoadScalarList(fp, list); }

bool LoadTextList(FILE* fp, cSafeVector<std::string>& list) {
  int32_t n = 0;
  // The bound is 4 bytes per element because each text holds at least its 4-byte length.
  if (!ReadListCount(fp, &n, sizeof(int32_t))) return false;
  if (n < 0) n = 0;
  // Texts vary in length, so a judged read still parses each one to move past it, discarding the
  // result in a local string.
  if (IsDataReadJudged(fp)) {
    std::string text;
    for (int32_t i = 0; i < n; ++i)
      if (!ReadCountedString(fp, text)) return false;
    return true;
  }
  // Unlike the scalar lists, a count of 0 here empties the list.
  list.assign(static_cast<size_t>(n), std::string());
  for (std::string& text : list) {
    if (!ReadCountedString(fp, text)) return false;
  }
  return true;
}

template <class T>
static void SaveScalarList(FILE* fp, const cSafeVector<T>& list) {
  WriteInt32(fp, static_cast<int32_t>(list.size()));
  WriteData(fp, list.data(), list.size() * sizeof(T));
}

void SaveByteList(FILE* fp, const cSafeVector<BYTE>& list) { SaveScalarList(fp, list); }
void SaveIntList(FILE* fp, const cSafeVector<int32_t>& list) { SaveScalarList(fp, list); }

void SaveTextList(FILE* fp, const cSafeVector<std::string>& list) {
  WriteInt32(fp, static_cast<int32_t>(list.size()));
  for (const std::string& text : list) WriteCountedString(fp, text);
}
