// The language of the program's own lines (the report log, stderr, its own boxes): Japanese, or
// English while the query answers true. The query is the game's English setting, which the game's
// settings file may change during start-up, so each line asks it as it is written.
#pragma once

namespace t4::platform {

// Null (the default): Japanese.
using EnglishQuery = bool (*)();
void SetLineLanguage(EnglishQuery english);
bool LinesInEnglish();

// `japanese` or `english`, as the lines' language stands.
inline const char* InLineLanguage(const char* japanese, const char* english) {
  return LinesInEnglish() ? english : japanese;
}

}  // namespace t4::platform
