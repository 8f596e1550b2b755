// The report of a data file that could not be read, worded by whether it was refused as newer.
#pragma once

#include <string>

// Report log and error box: "<name> の読み込みに失敗しました！", with the newer-version sentence
// when the last open refused the file as newer than this program.
void ReportLoadFailure(const char* name);
// Report log: `text` (the line of a file that did not load), followed by why when `path` cannot be
// opened at all; a file read in part has logged where it went wrong itself. The why stands in
// full-width brackets after a Japanese text and in plain ones after an English text.
void LogFileNotLoaded(const std::string& text, const std::string& path, bool bEnglishText = false);
