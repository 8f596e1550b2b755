#include "persist/user_records.h"

#include <algorithm>
#include <cerrno>

#include "core/report_log.h"
#include "data/data_file.h"
#include "persist/system_ini.h"
#include "platform/files.h"
#include "platform/open_failure.h"
#include "platform/present/display.h"
#include "platform/system_info.h"

namespace {

int s_nScreenWidth = 0;
int s_nScreenHeight = 0;

constexpr int LARGEST_WINDOW_WIDTH = t4::platform::SCREEN_WIDTH * 5;
constexpr int LARGEST_WINDOW_HEIGHT = t4::platform::SCREEN_HEIGHT * 5;

void GetScreenSize(int* pnWidth, int* pnHeight) {
  if (s_nScreenWidth > 0 && s_nScreenHeight > 0) {
    *pnWidth = s_nScreenWidth;
    *pnHeight = s_nScreenHeight;
    return;
  }
  t4::platform::DisplaySize display = t4::platform::GetDisplaySize();
  bool bKnown = display.width > 0 && display.height > 0;
  *pnWidth = bKnown ? display.width : LARGEST_WINDOW_WIDTH;
  *pnHeight = bKnown ? display.height : LARGEST_WINDOW_HEIGHT;
}

}  // namespace

void SetWindowDataScreenSize(int nWidth, int nHeight) {
  s_nScreenWidth = nWidth;
  s_nScreenHeight = nHeight;
}

void ReportSettingsDefaults(const char* path) {
  if (g_SystemIni.m_nEnglish)
    WriteReportLog("%s cannot be read; the default settings are used", path ? path : "");
  else
    WriteReportLog("%s を読み込めないため、初期設定を使います", path ? path : "");
}

bool ReadUserRecordFile(cRecord& read, const char* path) {
  const char* name = path ? path : "";
  FILE* fp = t4::platform::OpenFile(name, "rb");
  if (!fp) {
    // Memory run out is neither: the player's settings are not replaced by the defaults.
    t4::platform::ThrowIfOutOfMemory(errno);
    // Missing is a first start; there but not to be opened (a folder in its place) is damage.
    if (t4::platform::FileExists(name)) ReportSettingsDefaults(name);
    return false;
  }
  // The reader refuses a file of a higher version without a word, and random bytes read as one:
  // which of the two it is cannot be told.
  g_bFileTooNew = 0;
  if (!BeginDataFileRead(fp, name)) {
    std::fclose(fp);
    if (g_bFileTooNew && g_SystemIni.m_nEnglish)
      WriteReportLog("%s is damaged or comes from a newer version of the program; the default settings are used", name);
    else if (g_bFileTooNew)
      WriteReportLog("%s は壊れているか、実行ファイル(.exe)より上位のバージョンのファイルのため、初期設定を使います",
                     name);
    return false;
  }
  bool ok = read.Load(fp) != 0 && !IsDataReadFailed(fp);
  CloseDataFile(fp);
  return ok;
}

int cCheckedUserRecord::Load(FILE* fp) {
  int ok = cRecord::Load(fp);
  Validate();
  return ok;
}

void cCheckedUserRecord::Save(FILE* fp) {
  Validate();
  cRecord::Save(fp);
}

cOptionData::cOptionData() {
  UseLayout(DATA_VERSION);
  Clear();
  m_bBgm = 1;
  m_nSoundVolume = 7;
  m_strFixedRankingName = "aaa";
}

void cOptionData::Register(int) {
  ClearMemberTables();
  AddMember4(&m_nColourVariation, 1);
  AddMember4(&m_bBgm, 1);
  AddMember4(&m_nSoundVolume, 1);
  AddMember4(&m_nRankingMode, 1);
  AddString(&m_strFixedRankingName);
}

void cOptionData::Validate() {
  // The volume indexes a table and the variation names a file: neither may leave its range. A
  // value that is out of range is damaged, so it goes back to the new-game default.
  if (m_nColourVariation < 0 || m_nColourVariation > COLOUR_VARIATION_MAX) m_nColourVariation = 0;
  m_bBgm = m_bBgm ? 1 : 0;
  if (m_nSoundVolume < 0 || m_nSoundVolume > SOUND_VOLUME_MAX) m_nSoundVolume = 7;
  if (m_nRankingMode < 0 || m_nRankingMode > RANKING_MODE_MAX) m_nRankingMode = 0;
}

cBootData::cBootData() {
  UseLayout(DATA_VERSION);
  Clear();
  m_bNoBootDialog = 0;
  m_nDrawMode = DRAW_MODE_DIRECT3D;
}

void cBootData::Register(int) {
  ClearMemberTables();
  AddMember4(&m_nDrawMode, 1);
  AddMember4(&m_bNoBootDialog, 1);
}

void cBootData::Validate() {
  // The start-up dialog shows the mode as one of two buttons.
  if (m_nDrawMode != DRAW_MODE_DIRECTDRAW) m_nDrawMode = DRAW_MODE_DIRECT3D;
  m_bNoBootDialog = m_bNoBootDialog ? 1 : 0;
}

cWindowData::cWindowData() {
  UseLayout(DATA_VERSION);
  Clear();
}

void cWindowData::Register(int) {
  ClearMemberTables();
  AddMember4(&m_nX, 1);
  AddMember4(&m_nY, 1);
  AddMember4(&m_nWidth, 1);
  AddMember4(&m_nHeight, 1);
  AddMember4(&m_bMaximised, 1);
}

int cWindowData::Load(FILE* fp) {
  int ok = cRecord::Load(fp);
  int nScreenWidth = 0;
  int nScreenHeight = 0;
  GetScreenSize(&nScreenWidth, &nScreenHeight);
  m_nX = std::clamp(m_nX, 0, nScreenWidth);
  m_nY = std::clamp(m_nY, 0, nScreenHeight);
  m_nWidth = std::clamp(m_nWidth, MIN_WIDTH, std::max(MIN_WIDTH, nScreenWidth));
  m_nHeight = std::clamp(m_nHeight, MIN_HEIGHT, std::max(MIN_HEIGHT, nScreenHeight));
  return ok;
}

void cWindowData::Set(int32_t x, int32_t y, int32_t width, int32_t height, int32_t bMaximised) {
  m_nX = x;
  m_nY = y;
  m_nWidth = width;
  m_nHeight = height;
  m_bMaximised = bMaximised;
}
