#include "persist/default_data.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/message_box.h"
#include "core/report_log.h"
#include "persist/project_layout.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace fs = std::filesystem;

namespace {

// Whether `path` (made canonical) lies in the folder `game` (canonical), or is that folder. Judged
// by the canonical text, not by device and inode as the project's writes are: a link here may lead
// to a file, and a file, unlike a folder, has no parent to walk up from, so its folder would be
// found through the same text anyway.
bool Inside(const fs::path& path, const fs::path& game) {
  return std::mismatch(game.begin(), game.end(), path.begin(), path.end()).first == game.end();
}

// Copies the folder tree. A link that leads out of the game folder `game` (canonical), judged by
// where it really leads, is left out with a line in the report log: a game's default folder must
// not bring the player's own files into its data. Links to folders inside are left out too (a link
// may point back up the tree); a link to a file inside is copied as the file. Anything that is
// neither file nor folder fails the copy.
bool CopyTree(const fs::path& from, const fs::path& to, const fs::path& game, std::error_code& ec) {
  if (!fs::create_directory(to, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
  if (ec) return false;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& source = it->path();
    const fs::path target = to / source.filename();
    fs::file_status linkStatus = it->symlink_status(ec);
    if (ec) return false;
    fs::file_status status = fs::is_symlink(linkStatus) ? it->status(ec) : linkStatus;
    if (ec) return false;
    if (fs::is_symlink(linkStatus)) {
      const fs::path leadsTo = fs::canonical(source, ec);
      if (ec) return false;
      if (!Inside(leadsTo, game)) {
        // The name is the system's: the log, which is Shift-JIS, shows a character Shift-JIS
        // cannot spell as '?'.
        WriteReportLog("%s はゲームのフォルダの外へのリンクのため、コピーしません",
                       t4::platform::Utf8ToCp932StandIn(source.string()).c_str());
        continue;
      }
    }
    if (fs::is_directory(status)) {
      if (fs::is_symlink(linkStatus)) continue;
      if (!CopyTree(source, target, game, ec)) return false;
    } else if (fs::is_regular_file(status)) {
      if (!fs::copy_file(source, target, ec)) return false;
    } else {
      ec = std::make_error_code(std::errc::not_supported);
      return false;
    }
  }
  return !ec;
}

bool CopyDefaultFolder() {
  std::optional<std::string> source = t4::platform::ResolvePath("default");
  std::optional<std::string> target = t4::platform::ResolvePath("data");
  if (!source || !target) return false;
  const fs::path temp = fs::path(*target).concat(".copying");
  std::error_code ec;
  // A linked default folder would copy whatever it leads to: it is not the game's own.
  if (fs::is_symlink(fs::symlink_status(*source, ec))) {
    WriteReportLog("「default」フォルダがリンクのため、デフォルトデータをコピーしません");
    return false;
  }
  const fs::path game = fs::canonical(".", ec);
  if (!ec) {
    fs::remove_all(temp, ec);  // what an interrupted earlier copy left
    ec.clear();
  }
  if (!ec && CopyTree(*source, temp, game, ec)) fs::rename(temp, *target, ec);
  if (!ec) return true;
  WriteReportLog("デフォルトデータのコピーに失敗しました（%s）", ec.message().c_str());
  std::error_code ignored;
  fs::remove_all(temp, ignored);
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
