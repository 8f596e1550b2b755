#include "platform/open_failure.h"

#include <cerrno>

namespace t4::platform {

const char* OpenFailureReason(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return "見つかりません。UTF-8、Shift-JIS、NFC、NFD の名前を大文字小文字を問わず探しました";
    case EACCES:
    case EPERM: return "読み取りが許可されていません";
    case EISDIR:
    case EINVAL: return "通常のファイルではありません";
    case EILSEQ: return "名前が Shift-JIS として正しくありません";
    default: return "開けません";
  }
}

}  // namespace t4::platform
