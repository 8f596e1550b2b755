/*
 * Turns an errno value from a failed write, rename or create into a reason text. EILSEQ and EINVAL
 * carry the file layer's own meanings in both languages. Other codes get the C library's
 * description in English or a fixed Japanese line. A code with no text gets a numbered line
 * written into a per-thread buffer.
 */
#include "platform/write_failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/language.h"

namespace t4::platform {

namespace {

const char* JapaneseReason(int error) {
  switch (error) {
    case ENOENT: return "フォルダがありません";
    case ENOTDIR: return "途中にフォルダでないものがあります";
    case EACCES:
    case EPERM: return "書き込みが許可されていません";
    case ENOSPC: return "ディスクの空き容量がありません";
    case EDQUOT: return "ディスクの使用量が上限に達しています";
    case EROFS: return "読み取り専用のファイルシステムです";
    case EIO: return "入出力エラーが起きました";
    case ELOOP: return "途中のリンクをたどれません";
    case EISDIR: return "同じ名前のフォルダがあります";
    case ETXTBSY: return "ファイルが使用中です";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case ENOMEM: return "メモリが不足しています";
    case ENAMETOOLONG: return "名前が長すぎます";
    case EFBIG: return "ファイルが大きすぎます";
    // Codes not listed here return null, so the caller falls through to the numbered generic text.
    default: return nullptr;
  }
}

}  // namespace

const char* WriteFailureReason(int error) { return WriteFailureReason(error, LinesInEnglish()); }

const char* WriteFailureReason(int error, bool en) {
  // The meanings our own file layer gives these, which the system's words do not tell.
  if (error == EILSEQ) return en ? "the name is not valid Shift-JIS" : "名前が Shift-JIS として正しくありません";
  if (error == EINVAL) return en ? "not a plain file" : "通常のファイルではありません";
  // strerrordesc_np, unlike strerror, never allocates nor depends on the locale.
  const char* text = en ? strerrordesc_np(error) : JapaneseReason(error);
  if (text) return text;
  // Each thread keeps its own buffer, so one thread's text is never overwritten by another's call.
  // 48 bytes hold either format with any int: the Japanese prefix is 25 bytes in UTF-8, and the
  // number adds at most 11 more.
  thread_local char unknown[48];
  std::snprintf(unknown, sizeof(unknown), en ? "system error %d" : "システムのエラー %d", error);
  return unknown;
}

}  // namespace t4::platform
