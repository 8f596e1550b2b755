/*
 * Keeps the query that sets the lines' language in one atomic, asked afresh on each call; with no
 * query set, false.
 */
#include "platform/language.h"

#include <atomic>

namespace t4::platform {

namespace {

std::atomic<EnglishQuery> g_english{nullptr};

}  // namespace

void SetLineLanguage(EnglishQuery english) { g_english.store(english); }

bool LinesInEnglish() {
  const EnglishQuery query = g_english.load();
  return query && query();
}

}  // namespace t4::platform
