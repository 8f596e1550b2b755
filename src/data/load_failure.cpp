/*
 * Writes report-log lines for data files that failed to load. g_bFileTooNew decides whether the
 * error box adds the sentence about files newer than the program.
 */
#include "data/load_failure.h"

#include <cerrno>
#include <cstdio>

#include "core/report_log.h"
#include "data/data_file.h"
#include "platform/files.h"
#include "platform/open_failure.h"

void ReportLoadFailure(const char* name) {
  if (g_bFileTooNew) {
    WriteReportLogAndErrorBox(
        "%s の読み込みに失敗しました！\n実行ファイル(.exe)より上位のバージョンのファイルは使用できません。", name);
  } else {
    WriteReportLogAndErrorBox("%s の読み込みに失敗しました！", name);
  }
}

void LogFileNotLoaded(const std::string& text, const std::string& path, bool bEnglishText) {
  // A file that opens is closed at once; the reason is only added, taken from errno, when the open
  // itself fails.
  if (FILE* fp = t4::platform::OpenFile(path, "rb")) {
    std::fclose(fp);
    WriteReportLog(text.c_str());
  } else {
    WriteReportLog(bEnglishText ? "%s (%s)" : "%s（%s）", text.c_str(), t4::platform::OpenFailureReason(errno));
  }
}
