#include "persist/replay.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <new>

#include "core/globals.h"
#include "core/path_helpers.h"
#include "core/report_log.h"
#include "core/sound_request.h"
#include "data/load_failure.h"
#include "data/stage.h"
#include "persist/list_io.h"
#include "persist/project_layout.h"
#include "persist/save_data.h"
#include "persist/story_slots.h"
#include "persist/system_data.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/winapi.h"

namespace {

// Replay files up to this version end after the replay record.
constexpr int32_t REPLAY_NO_SAVE_DATA_VERSION = 172;
constexpr int SOUND_REPLAY_SAVE = 1;
constexpr int SOUND_REPLAY_EMPTY = 3;
constexpr int REPLAY_EMPTY_COOLDOWN = 60;

// What the coding check needs of a stream list: its length, and whether every entry is 1 or more
// (what a run must be).
struct StreamFacts {
  size_t size = 0;
  bool allAtLeastOne = true;
};

template <class T>
bool AllAtLeastOne(const T* values, size_t n) {
  return std::all_of(values, values + n, [](T value) { return value >= 1; });
}

template <class T>
bool LoadStream(FILE* fp, cSafeVector<T>& list, StreamFacts& facts) {
  int32_t n = 0;
  if (!ReadListCount(fp, &n, sizeof(T))) return false;
  if (!IsDataReadJudged(fp)) {
    if (n > 0) {
      list.assign(static_cast<size_t>(n), T{});
      if (!ReadData(fp, list.data(), list.size() * sizeof(T))) return false;
    }
    facts = {list.size(), AllAtLeastOne(list.data(), list.size())};
    return true;
  }
  // A judge reads a page at a time and keeps only the facts: a replay's input may be most of it.
  // A count of 0 or less keeps the list, as a kept read does; any other replaces it whole.
  if (n <= 0) {
    facts = {list.size(), AllAtLeastOne(list.data(), list.size())};
    return true;
  }
  facts = {static_cast<size_t>(n), true};
  T piece[4096 / sizeof(T)];
  for (size_t left = facts.size; left > 0;) {
    const size_t count = std::min(left, std::size(piece));
    if (!ReadData(fp, piece, count * sizeof(T))) return false;
    facts.allAtLeastOne = facts.allAtLeastOne && AllAtLeastOne(piece, count);
    left -= count;
  }
  return true;
}

template <class T>
void SaveStream(FILE* fp, const cSafeVector<T>& list) {
  WriteInt32(fp, static_cast<int32_t>(list.size()));
  WriteData(fp, list.data(), list.size() * sizeof(T));
}

bool IsWellCoded(const StreamFacts& values, const StreamFacts& runs) {
  return values.size == runs.size && runs.allAtLeastOne;
}

void RecordStream(int16_t word, cSafeVector<int16_t>& values, cSafeVector<int32_t>& runs) {
  // A run that reached the int32 limit goes on as a new run of the same value.
  if (!values.empty() && values.back() == word && runs.back() < INT32_MAX) {
    ++runs.back();
    return;
  }
  values.push_back(word);
  runs.push_back(1);
}

void PlayStream(int16_t& word, cSafeVector<int16_t>& values, cSafeVector<int32_t>& runs, int32_t& index, int32_t& pos) {
  word = values.At(index);
  ++pos;
  if (pos >= runs.At(index)) {
    pos = 0;
    ++index;
  }
}

// Sends a file request to the main window and waits for its completion flag. A send refused
// during shutdown never completes: the wait ends then too.
void RequestFromMainWindow(UINT msg, WPARAM arg) {
  g_bFileRequestDone = 0;
  SendMessage(g_hWnd, msg, arg, 0);
  while (!g_bFileRequestDone && !t4::platform::IsShuttingDown()) Sleep(1);
}

}  // namespace

int g_nReplayKeyCooldown = 0;

cReplay::cReplay() {
  UseLayout(DATA_VERSION);
  Clear();
}

void cReplay::Register(int) {
  ClearMemberTables();
  AddMember4(&m_nSeed, 1);
}

int cReplay::Load(FILE* fp) {
  StreamFacts dirValues, buttonValues, dirRuns, buttonRuns;
  bool ok = cRecord::Load(fp) && LoadStream(fp, m_DirValues, dirValues) &&
            LoadStream(fp, m_ButtonValues, buttonValues) && LoadStream(fp, m_DirRuns, dirRuns) &&
            LoadStream(fp, m_ButtonRuns, buttonRuns);
  if (ok && (!IsWellCoded(dirValues, dirRuns) || !IsWellCoded(buttonValues, buttonRuns))) {
    FailDataRead(fp,
                 t4::platform::InLineLanguage("リプレイの入力データが壊れています", "the replay's input is damaged"));
    ok = false;
  }
  return ok ? 1 : 0;
}

void cReplay::Save(FILE* fp) {
  cRecord::Save(fp);
  SaveStream(fp, m_DirValues);
  SaveStream(fp, m_ButtonValues);
  SaveStream(fp, m_DirRuns);
  SaveStream(fp, m_ButtonRuns);
}

void cReplay::Record(const int16_t words[2]) {
  RecordStream(words[0], m_DirValues, m_DirRuns);
  RecordStream(words[1], m_ButtonValues, m_ButtonRuns);
}

int cReplay::Play(int16_t words[2]) {
  if (static_cast<uint32_t>(m_nDirIndex) >= m_DirValues.size() ||
      static_cast<uint32_t>(m_nButtonIndex) >= m_ButtonValues.size()) {
    return 1;
  }
  PlayStream(words[0], m_DirValues, m_DirRuns, m_nDirIndex, m_nDirPos);
  PlayStream(words[1], m_ButtonValues, m_ButtonRuns, m_nButtonIndex, m_nButtonPos);
  return 0;
}

void cReplay::Clear() {
  cRecord::Clear();
  m_DirValues.clear();
  m_ButtonValues.clear();
  m_DirRuns.clear();
  m_ButtonRuns.clear();
  m_nFileVersion = DATA_VERSION;
  Rewind();
}

void cReplay::Rewind() {
  m_nDirIndex = m_nButtonIndex = 0;
  m_nDirPos = m_nButtonPos = 0;
}

void cReplay::Assign(const cReplay& other) {
  if (&other == this) return;
  m_DirValues = other.m_DirValues;
  m_ButtonValues = other.m_ButtonValues;
  m_DirRuns = other.m_DirRuns;
  m_ButtonRuns = other.m_ButtonRuns;
  m_nSeed = other.m_nSeed;
  m_nFileVersion = other.m_nFileVersion;
}

int cReplay::SaveReplayFile(const char* path, cStage& stage, cStage& settings, cSaveData& saveData) {
  FILE* fp = OpenDataFileForWrite(path);
  if (!fp) return 0;
  // Out of memory halfway: the old file stays, as for any failed write.
  try {
    stage.SaveForReplay(fp, settings);
    Save(fp);
    saveData.Save(fp);
  } catch (const std::bad_alloc&) {
    FailDataWrite(fp, ENOMEM);
  }
  return CloseDataFile(fp);
}

bool cReplay::LoadParts(FILE* fp, cStage& stage, cSaveData& saveData) {
  const int32_t v = g_nFileVersion;
  m_nFileVersion = v;
  return stage.Load(fp) && Load(fp) && (v <= REPLAY_NO_SAVE_DATA_VERSION || saveData.Load(fp));
}

int cReplay::LoadReplayFile(const char* path, cStage& stage, cStage& settings, cSaveData& saveData) {
  const bool english = t4::platform::LinesInEnglish();
  std::string notLoaded;
  FormatString(notLoaded,
               english ? "The replay file %s could not be loaded" : "リプレイファイル %s の読み込みに失敗しました！",
               path);
  // Everything is read into copies first: a damaged file must not leave a half-loaded stage or
  // replay behind. They are made before the file is opened: making them may run out of memory.
  cStage loadedStage;
  cReplay loaded;
  cSaveData loadedSave = saveData;
  FILE* fp = OpenDataFileForRead(path);
  if (!fp) {
    LogFileNotLoaded(notLoaded, path, english);
    return 0;
  }
  bool ok = false;
  try {
    ok = loaded.LoadParts(fp, loadedStage, loadedSave) && !IsDataReadFailed(fp);
  } catch (...) {
    // Memory run out in the middle: the stream is not left open behind the error.
    CloseDataFile(fp);
    throw;
  }
  CloseDataFile(fp);
  if (!ok) {
    WriteReportLog("%s", notLoaded.c_str());
    return 0;
  }
  stage = loadedStage;
  settings.CopySettingsFrom(stage);
  settings.ClearDefinitionLists();
  Assign(loaded);
  Rewind();
  saveData = loadedSave;
  return 1;
}

int MakeReplayName(std::string& out, const char* stageName) {
  return MakeReplayNameAt(out, stageName, GetLocalSaveTime());
}

std::string ReplayExtension() {
  std::string ext;
  FormatString(ext, "rpl4_%d", static_cast<int>(g_nDataVersion));
  return ext;
}

int MakeReplayNameAt(std::string& out, const char* stageName, const SYSTEMTIME& time) {
  const std::string ext = ReplayExtension();
  char name[MAX_PATH] = "";
  if (stageName && *stageName && std::strlen(stageName) < MAX_PATH) {
    char stage[MAX_PATH];
    std::strcpy(stage, stageName);
    StripDirectory(stage);
    std::string file = stage;
    AppendStageSuffix(file, g_SaveData.m_bVarSet, g_SaveData.m_nVarIndex, g_SaveData.m_nVarValue);
    std::string base = REPLAY_FOLDER + file;
    RemoveExtensionStr(base);
    AppendFormat(base, "__%04d__%02d_%02d__%02d_%02d.", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute);
    base += ext;
    // A name that no longer fits a path offers the folder instead of a cut name.
    if (base.size() < MAX_PATH) {
      std::strcpy(name, base.c_str());
      for (int i = 2; i <= 999 && t4::platform::FileExists(name); ++i) {
        if (!MakeNumberedFileName(name, base.c_str(), i)) {
          name[0] = '\0';
          break;
        }
      }
    }
  }
  // Kept relative to the project folder: a full name would spell the folder's own path in the
  // game's code page, which cannot spell every folder.
  out = name;
  return 1;
}

int SaveReplayKey(bool bPlayback, bool bF1Held, bool bF2Held) {
  if (bPlayback || !g_SystemData.m_bReplay) return 0;
  if (g_nReplayKeyCooldown > 0) --g_nReplayKeyCooldown;
  const cReplay* replay = nullptr;
  WPARAM arg = 0;
  if (bF1Held) {
    replay = &g_Replay;
  } else if (bF2Held) {
    replay = &g_ReplayLast;
    arg = 1;
  } else {
    return 0;
  }
  if (replay->m_DirValues.empty()) {
    if (g_nReplayKeyCooldown <= 0) {
      PlaySystemSound(SOUND_REPLAY_EMPTY);
      g_nReplayKeyCooldown = REPLAY_EMPTY_COOLDOWN;
    }
    return 0;
  }
  PlaySystemSound(SOUND_REPLAY_SAVE);
  RequestFromMainWindow(WM_SAVE_REPLAY, arg);
  return 1;
}

int OpenReplayDialog() {
  RequestFromMainWindow(WM_LOAD_REPLAY, 0);
  return g_bFileRequestOk ? 1 : 0;
}
