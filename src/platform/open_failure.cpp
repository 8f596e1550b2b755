/*
 * Turns the errno of a failed open into a short reason in the program's language, and turns ENOMEM
 * into std::bad_alloc, so that running out of memory is not reported as a missing file.
 */
#include "platform/open_failure.h"

#include <cerrno>
#include <new>

#include "platform/language.h"

namespace t4::platform {

const char* OpenFailureReason(int error) {
  // Asked again on each call, so a change of language shows in the next failure's reason.
  const bool en = LinesInEnglish();
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return en ? "not found: looked for as UTF-8 in NFC and NFD and as Shift-JIS, with Latin letters in either case"
                : "見つかりません。UTF-8 の NFC・NFD と Shift-JIS の名前を、英字の大文字小文字を区別せずに探しました";
    case EACCES:
    case EPERM: return en ? "reading it is not permitted" : "読み取りが許可されていません";
    case EISDIR:
    case EINVAL: return en ? "not a plain file" : "通常のファイルではありません";
    case EILSEQ: return en ? "the name is not valid Shift-JIS" : "名前が Shift-JIS として正しくありません";
    case ENAMETOOLONG: return en ? "the name is too long" : "名前が長すぎます";
    case ENOMEM: return en ? "not the memory to open it" : "メモリが不足しています";
    // Any errno not listed, zero included, gets this generic reason.
    default: return en ? "it cannot be opened" : "開けません";
  }
}

void ThrowIfOutOfMemory(int error) {
  if (error == ENOMEM) throw std::bad_alloc();
}

}  // namespace t4::platform
