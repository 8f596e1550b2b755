#include "persist/default_data.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "core/message_box.h"
#include "core/report_log.h"
#include "persist/project_layout.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/text_codec.h"
#include "platform/write_failure.h"

namespace {

// Copies default\ into data\ through the project folder and the rules of writing of every file
// the program makes. A game's default folder must not bring the player's own files into its data:
// a link in it that leads out of the game folder is left out with a line in the report log.
bool CopyDefaultFolder() {
  const t4::platform::FolderCopy result =
      t4::platform::CopyFolderTree("default", "data", [](const std::string& leftOut) {
        // The name is the system's: the log, which is Shift-JIS, shows a character Shift-JIS
        // cannot spell as '?'.
        WriteReportLog(t4::platform::InLineLanguage("%s はゲームのフォルダの外へのリンクのため、コピーしません",
                                                    "%s is a link out of the game's folder and is not copied"),
                       t4::platform::Utf8ToCp932StandIn(leftOut).c_str());
      });
  switch (result) {
    case t4::platform::FolderCopy::Copied: return true;
    case t4::platform::FolderCopy::SourceIsLink:
      // A linked default folder would copy whatever it leads to: it is not the game's own.
      WriteReportLog(t4::platform::InLineLanguage("「default」フォルダがリンクのため、デフォルトデータをコピーしません",
                                                  "The \"default\" folder is a link: the default data is not copied"));
      return false;
    case t4::platform::FolderCopy::Failed: break;
  }
  WriteReportLog(t4::platform::LinesInEnglish() ? "The default data could not be copied (%s)"
                                                : "デフォルトデータのコピーに失敗しました（%s）",
                 t4::platform::WriteFailureReason(errno));
  return false;
}

}  // namespace

int CreateDefaultData(HWND) {
  if (t4::platform::IsDirectory(g_Paths[PATH_DATA])) return 1;
  if (!t4::platform::IsDirectory(g_Paths[PATH_DEFAULT])) return 0;
  if (ShowMessageBox("データが存在しません！デフォルトデータを作成しますか？\n", "デフォルトデータ作成の確認",
                     MB_YESNO) != IDYES) {
    return 0;
  }
  return CopyDefaultFolder() ? 1 : 0;
}
