/*
 * Defines how each database record lays out its members in the project files and how it reads and
 * writes itself. Each constructor takes the current layout and clears, then sets its own defaults.
 * Register adds members in file order, each gated on the file version that introduced it, so the
 * same code reads old and new files. The Load overrides run the base record load, read any nested
 * list, then repair values that older versions stored differently. The Save overrides write the
 * record and then any nested list after a leading count.
 */
#include "data/db_records.h"

namespace {

// Smallest stored bodies: the record's member and string counts (and a list count).
constexpr size_t MIN_RECORD_BYTES = 8;

// The int32 every list gained in version 151 (152 for exclusive bitmaps) held values that
// versions before 153 no longer mean; they read as 0.
int LoadWithResetBefore153(cRecord& record, int32_t& value, FILE* fp) {
  // Called as cRecord::Load, not through the virtual Load, because the callers are the records'
  // own Load overrides and a virtual call would come straight back into them.
  int ok = record.cRecord::Load(fp);
  // Reset even when the load failed. For example, a version 151 file's value reads as 0, while a
  // version 153 file's value is kept.
  if (g_nFileVersion < 153) value = 0;
  return ok;
}

template <class T>
int LoadRecordList(cSafeVector<T>& list, FILE* fp) {
  int32_t n = 0;
  // ReadCount is given MIN_RECORD_BYTES, the smallest body one element can take, along with the
  // count. A failed read ends the list load with 0.
  if (!ReadCount(fp, &n, MIN_RECORD_BYTES)) return 0;
  // Each element starts as a copy of a default T; the lambda turns the element's Load result into
  // the flag LoadGrowing expects.
  return LoadGrowing(fp, list, n, T(), [fp](T& element) { return element.Load(fp) != 0; });
}

template <class T>
void SaveRecordList(cSafeVector<T>& list, FILE* fp) {
  // The count goes first, in the form LoadRecordList reads back.
  WriteInt32(fp, static_cast<int32_t>(list.size()));
  for (T& element : list) element.Save(fp);
}

// Parameters that files up to version 510 lack, with the editor's defaults: {kind, parameter, value}.
struct ParamDefault {
  int32_t nKind;
  int nParam;
  int32_t nValue;
};
constexpr ParamDefault CHARA_EFFECT_PARAM_DEFAULTS[] = {{4, 4, 2}, {5, 4, 2}, {10, 3, 2}};
constexpr ParamDefault SCR_EFFECT_PARAM_DEFAULTS[] = {{6, 4, 8}, {7, 4, 10}, {10, 3, 8}};

template <size_t N>
int LoadEffectParams(cEffectParamDef& def, FILE* fp, const ParamDefault (&defaults)[N]) {
  // The base class's Load is named outright so the derived Load that calls this is not re-entered.
  int ok = def.cEffectParamDef::Load(fp);
  if (g_nFileVersion <= 510) {
    for (const ParamDefault& entry : defaults) {
      // A matching kind gets the default written over the parameter just read. For example, a
      // version 500 screen effect of kind 7 gets m_nParam[4] = 10, while one of kind 3 is left
      // alone.
      if (def.m_nKind == entry.nKind) def.m_nParam[entry.nParam] = entry.nValue;
    }
  }
  return ok;
}

}  // namespace

cBmpCharaExc::cBmpCharaExc() {
  // The current layout is taken and cleared before any default is set, so the defaults are what a
  // new record holds.
  UseLayout(DATA_VERSION);
  Clear();
}

void cBmpCharaExc::Register(int v) {
  ClearMemberTables();
  // Register's order is the file order. A version 172 file holds the value, the two cell-size
  // members, then the two strings; a version 150 file holds only the strings.
  if (v >= 152) AddMember4(&m_nValue152, 1);
  if (v >= 172) {
    AddMember4(&m_nCellSizeFlag, 1);
    AddMember4(&m_nCellSize, 1);
  }
  AddString(&m_strName);
  AddString(&m_strFile);
}

int cBmpCharaExc::Load(FILE* fp) { return LoadWithResetBefore153(*this, m_nValue152, fp); }

cSwordTypeEntry::cSwordTypeEntry() {
  UseLayout(DATA_VERSION);
  Clear();
}

void cSwordTypeEntry::Register(int v) {
  ClearMemberTables();
  AddMember4(&m_nOfsX, 1);
  AddMember4(&m_nOfsY, 1);
  if (v >= 138) {
    AddMember4(&m_nMirrorX, 1);
    AddMember4(&m_nMirrorY, 1);
  }
  AddMember4(&m_nPosKind, 1);
  AddMember4(&m_nImageX, 1);
  AddMember4(&m_nImageY, 1);
  AddMember4(&m_nWidth, 1);
  AddMember4(&m_nHeight, 1);
  AddMember4(&m_nTime, 1);
}

cSwordType::cSwordType() {
  UseLayout(DATA_VERSION);
  Clear();
  // A new sword type is never empty: it has one entry, with mirror X 1 and time 1.
  m_Entries.assign(1, cSwordTypeEntry());
  m_Entries.front().m_nMirrorX = 1;
  m_Entries.front().m_nTime = 1;
}

void cSwordType::Register(int v) {
  ClearMemberTables();
  if (v >= 151) AddMember4(&m_nValue151, 1);
  AddString(&m_strName);
  AddString(&m_strText2);
  AddString(&m_strText3);
}

int cSwordType::Load(FILE* fp) {
  int ok = cRecord::Load(fp);
  // The entry list follows the record body and is read only when the body read succeeded.
  if (ok) ok = LoadRecordList(m_Entries, fp);
  // Applied whatever ok says, as in LoadWithResetBefore153.
  if (g_nFileVersion < 153) m_nValue151 = 0;
  return ok;
}

void cSwordType::Save(FILE* fp) {
  cRecord::Save(fp);
  SaveRecordList(m_Entries, fp);
}

cEffectFrame::cEffectFrame() {
  UseLayout(DATA_VERSION);
  Clear();
}

void cEffectFrame::Register(int) {
  ClearMemberTables();
  AddMember4(&m_nPattern, 1);
  AddMember4(&m_nTime, 1);
}

cEffectDef::cEffectDef() {
  UseLayout(DATA_VERSION);
  Clear();
  // A new effect has 32 by 32 frames and a single frame entry.
  m_nFrameWidth = 32;
  m_nFrameHeight = 32;
  m_nScaleWithAttacker = 0;
  m_Frames.assign(1, cEffectFrame());
}

void cEffectDef::Register(int v) {
  ClearMemberTables();
  if (v >= 151) AddMember4(&m_nValue151, 1);
  AddMember4(&m_nFrameWidth, 1);
  AddMember4(&m_nFrameHeight, 1);
  AddMember4(&m_nScaleWithAttacker, 1);
  AddString(&m_strName);
  AddString(&m_strFile);
}

int cEffectDef::Load(FILE* fp) {
  int ok = cRecord::Load(fp);
  if (ok) ok = LoadRecordList(m_Frames, fp);
  if (g_nFileVersion < 153) m_nValue151 = 0;
  return ok;
}

void cEffectDef::Save(FILE* fp) {
  cRecord::Save(fp);
  SaveRecordList(m_Frames, fp);
}

cEffectParamDef::cEffectParamDef() {
  UseLayout(DATA_VERSION);
  Clear();
}

void cEffectParamDef::Register(int) {
  ClearMemberTables();
  AddMember4(&m_nKind, 1);
  // Each slot of the parameter array is its own member, registered in index order after the kind.
  for (int32_t& param : m_nParam) AddMember4(&param, 1);
  AddString(&m_strName);
}

int cCharaEffectDef::Load(FILE* fp) { return LoadEffectParams(*this, fp, CHARA_EFFECT_PARAM_DEFAULTS); }

int cScrEffectDef::Load(FILE* fp) { return LoadEffectParams(*this, fp, SCR_EFFECT_PARAM_DEFAULTS); }

cPictureDef::cPictureDef() {
  UseLayout(DATA_VERSION);
  Clear();
}

void cPictureDef::Register(int v) {
  ClearMemberTables();
  if (v >= 151) AddMember4(&m_nValue151, 1);
  AddString(&m_strName);
  AddString(&m_strFile);
}

int cPictureDef::Load(FILE* fp) { return LoadWithResetBefore153(*this, m_nValue151, fp); }

cSoundDef::cSoundDef() {
  UseLayout(DATA_VERSION);
  Clear();
}

void cSoundDef::Register(int v) {
  ClearMemberTables();
  if (v >= 151) AddMember4(&m_nValue151, 1);
  AddString(&m_strName);
  AddString(&m_strFile);
}

int cSoundDef::Load(FILE* fp) { return LoadWithResetBefore153(*this, m_nValue151, fp); }

cBgmDef::cBgmDef() {
  UseLayout(DATA_VERSION);
  Clear();
  // Set after Clear. Register leaves the volume out of the layout for files before version 814.
  m_nVolume = 100;
}

void cBgmDef::Register(int v) {
  ClearMemberTables();
  if (v >= 151) AddMember4(&m_nValue151, 1);
  if (v >= 814) AddMember4(&m_nVolume, 1);
  AddString(&m_strName);
  AddString(&m_strFile);
}

int cBgmDef::Load(FILE* fp) { return LoadWithResetBefore153(*this, m_nValue151, fp); }
