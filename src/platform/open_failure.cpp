#include "platform/open_failure.h"

#include <cerrno>

namespace t4::platform {

const char* OpenFailureReason(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return "見つかりません。UTF-8 の NFC・NFD と Shift-JIS の名前を、英字の大文字小文字を区別せずに探しました";
    case EACCES:
    case EPERM: return "読み取りが許可されていません";
    case EISDIR:
    case EINVAL: return "通常のファイルではありません";
    case EILSEQ: return "名前が Shift-JIS として正しくありません";
    case ENAMETOOLONG: return "名前が長すぎます";
    default: return "開けません";
  }
}

}  // namespace t4::platform
