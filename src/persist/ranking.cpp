/*
 * Loads, saves and updates a stage's rankings through the cRecord record format. A cRanking holds
 * one cRankingList per kind, and each list holds cRankingItem rows. After a load the tables are
 * always forced to five lists of twenty rows, and files of the old three-list layout get their
 * missing sort orders filled in. The file name comes from the game mode's ranking folder and the
 * stage's bare file name. Story mode adds a suffix built from the stage variables. Two helpers
 * format clear times and count digits for the ranking screens.
 */
#include "persist/ranking.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/path_helpers.h"
#include "core/sjis_text.h"
#include "persist/project_layout.h"
#include "persist/save_data.h"

namespace {

// Files of this version and older held three lists (score, remaining time, clear time).
constexpr int32_t RANKING_OLD_LIST_VERSION = 180;
// Sort order per kind: 1 ranks larger values higher, 0 ranks smaller values higher, so only clear
// time (kind 2) is lowest first.
constexpr int32_t DEFAULT_HIGHER_FIRST[RANKING_KIND_COUNT] = {1, 1, 0, 1, 1};

}  // namespace

// ---- cRankingItem ----

cRankingItem::cRankingItem() {
  UseLayout(DATA_VERSION);
  Clear();
}

void cRankingItem::Register(int) {
  ClearMemberTables();
  AddMember4(&m_bValid, 1);
  AddMember4(&m_nValue, 1);
  AddString(&m_strName);
}

// ---- cRankingList ----

cRankingList::cRankingList() {
  UseLayout(DATA_VERSION);
  Normalize();
}

void cRankingList::Register(int) {
  ClearMemberTables();
  AddMember4(&m_bHigherFirst, 1);
}

// When the list's own fields fail to read, it returns 0 at once and leaves the rows untouched.
int cRankingList::Load(FILE* fp) {
  if (!cRecord::Load(fp)) return 0;
  return LoadRecordVector(m_Rows, fp, cRankingItem());
}

void cRankingList::Save(FILE* fp) {
  cRecord::Save(fp);
  SaveRecordVector(m_Rows, fp);
}

// The first invalid row is always free, and a value must strictly beat a row to pass it. With
// higher-first rows 90, 80, 80, the value 80 gets row 3. A full table the value does not beat
// gives -1.
int cRankingList::GetRank(int value) const {
  for (int i = 0; i < static_cast<int>(m_Rows.size()); ++i) {
    const cRankingItem& row = m_Rows.At(i);
    if (!row.m_bValid) return i;
    if (m_bHigherFirst ? value > row.m_nValue : value < row.m_nValue) return i;
  }
  return -1;
}

void cRankingList::Insert(const std::string& name, int value) {
  int r = GetRank(value);
  if (r == -1) return;
  cRankingItem row;
  row.m_bValid = 1;
  row.m_nValue = value;
  row.m_strName = name;
  // Inserting shifts later rows down, and pop_back drops the last one so the length stays the
  // same.
  m_Rows.insert(m_Rows.begin() + r, row);
  m_Rows.pop_back();
}

void cRankingList::Normalize() {
  m_bHigherFirst = 0;
  m_Rows.resize(RANKING_ROW_COUNT);
}

// ---- cRanking ----

cRanking::cRanking() {
  UseLayout(DATA_VERSION);
  Reset();
}

void cRanking::Register(int) { ClearMemberTables(); }

void cRanking::Reset() {
  m_Lists.assign(RANKING_KIND_COUNT, cRankingList());
  for (int k = 0; k < RANKING_KIND_COUNT; ++k) m_Lists.At(k).m_bHigherFirst = DEFAULT_HIGHER_FIRST[k];
}

// The version is taken before reading, so the migration steps below go by the version current when
// the call began.
int cRanking::Load(FILE* fp) {
  const int32_t v = g_nFileVersion;
  int ok = cRecord::Load(fp) && LoadRecordVector(m_Lists, fp, cRankingList());
  const size_t stored = m_Lists.size();
  // The screens and the stage end index five lists of twenty rows, whatever the file held.
  m_Lists.resize(RANKING_KIND_COUNT);
  // Only lists the file lacked get default sort orders, and only for newer files; a file's own
  // lists keep what it stored.
  for (size_t k = stored; k < m_Lists.size(); ++k) {
    if (v > RANKING_OLD_LIST_VERSION) m_Lists[k].m_bHigherFirst = DEFAULT_HIGHER_FIRST[k];
  }
  for (cRankingList& list : m_Lists) list.m_Rows.resize(RANKING_ROW_COUNT);
  // Old files had no remaining HP or SP lists, so those two are set to rank higher values first.
  if (v <= RANKING_OLD_LIST_VERSION) {
    m_Lists.At(3).m_bHigherFirst = 1;
    m_Lists.At(4).m_bHigherFirst = 1;
  }
  return ok;
}

void cRanking::Save(FILE* fp) {
  cRecord::Save(fp);
  SaveRecordVector(m_Lists, fp);
}

bool GetRankingPath(std::string& path, int mode, const char* stageName, int varSet, int varIndex, int varValue) {
  int folder = 0;
  switch (mode) {
    case GAME_MODE_STORY: folder = PATH_RANKING_STORY; break;
    case GAME_MODE_CHALLENGE: folder = PATH_RANKING_CHALLENGE; break;
    case GAME_MODE_FREE: folder = PATH_RANKING_FREE; break;
    default: return false;
  }
  // A null name or one too long for the buffer is refused before strcpy copies it.
  if (!stageName || std::strlen(stageName) >= MAX_PATH) return false;
  char name[MAX_PATH];
  std::strcpy(name, stageName);
  StripDirectory(name);
  std::string file = name;
  // Only story mode appends the variable-based suffix, so challenge and free play share one file
  // per stage.
  if (mode == GAME_MODE_STORY) AppendStageSuffix(file, varSet, varIndex, varValue);
  path = std::string(g_Paths[folder]) + file + g_FileExts[EXT_RANKING];
  return path.size() < MAX_PATH;
}

int cRanking::LoadFile(int mode, const char* stageName, int varSet, int varIndex, int varValue) {
  std::string path;
  // Both an unusable path and a failed read reset the tables, so callers always get a complete
  // default ranking rather than partial data.
  if (GetRankingPath(path, mode, stageName, varSet, varIndex, varValue) && LoadFromFile(path.c_str())) return 1;
  Reset();
  return 0;
}

int cRanking::SaveFile(int mode, const char* stageName, int varSet, int varIndex, int varValue) {
  std::string path;
  try {
    if (!GetRankingPath(path, mode, stageName, varSet, varIndex, varValue)) return 0;
  } catch (const std::bad_alloc&) {
    // No memory to spell the name: the line names the stage's file as far as it can.
    char name[MAX_PATH];
    // snprintf truncates an overlong name instead of overrunning the buffer.
    std::snprintf(name, sizeof(name), "%s", stageName ? stageName : "");
    StripDirectory(name);
    char shown[MAX_PATH * 2];
    std::snprintf(shown, sizeof(shown), "%s%s%s",
                  g_Paths[mode == GAME_MODE_STORY       ? PATH_RANKING_STORY
                          : mode == GAME_MODE_CHALLENGE ? PATH_RANKING_CHALLENGE
                                                        : PATH_RANKING_FREE],
                  name, g_FileExts[EXT_RANKING]);
    ReportDataWriteFailure(shown, ENOMEM);
    return 0;
  }
  return SaveToFile(path.c_str());
}

void FormatTime(std::string& out, int hundredths) {
  const int t = std::max(hundredths, 0);
  std::string minutes, seconds, rest;
  // Example: 12345 hundredths gives minutes 2 (padded to "02"), seconds 3 and rest 45, so
  // "02:03.45".
  FormatNumber(minutes, t / 6000, std::max(GetDigitCount(t / 6000), 2), true, false);
  FormatNumber(seconds, t / 100 % 60, 2, true, false);
  FormatNumber(rest, t % 100, 2, true, false);
  out = minutes + ":" + seconds + "." + rest;
}

int GetDigitCount(int value) {
  int digits = 1;
  // Division truncates toward zero, so -123 counts 3 digits. The cap of 10 covers the longest int.
  for (int v = value / 10; v != 0 && digits < 10; v /= 10) ++digits;
  return digits;
}
