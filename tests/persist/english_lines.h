// The program's own lines follow the game's English setting, as the program sets them at its start;
// for one scope, with English=1.
#pragma once

#include "persist/system_ini.h"
#include "platform/language.h"

namespace t4::test {

class EnglishLines {
 public:
  EnglishLines() : m_english(g_SystemIni.m_nEnglish) {
    g_SystemIni.m_nEnglish = 1;
    t4::platform::SetLineLanguage([] { return g_SystemIni.m_nEnglish != 0; });
  }
  ~EnglishLines() {
    t4::platform::SetLineLanguage(nullptr);
    g_SystemIni.m_nEnglish = m_english;
  }
  EnglishLines(const EnglishLines&) = delete;
  EnglishLines& operator=(const EnglishLines&) = delete;

 private:
  int m_english;
};

}  // namespace t4::test
