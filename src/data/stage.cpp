/*
 * Describes the stored layout of the stage records: the area settings, backgrounds, variable names
 * and the stage itself, each registering its members per data version for cRecord's Load and Save.
 * It also sets their defaults and derives the collision values. Normalize prepares a loaded stage
 * for play: it clamps the scroll limits, recomputes the derived values and validates every
 * definition. While it runs, a cStagePaletteScope makes this stage's palette the calling thread's
 * stage palette, so the validations look up stage templates in this stage's own lists.
 */
#include "data/stage.h"

#include <algorithm>
#include <cstdint>

#include "data/database.h"

namespace {

// Clearing before resizing leaves n default-constructed entries, none of the old ones kept.
template <class T>
void ResetList(cSafeVector<T>& list, unsigned n) {
  list.clear();
  list.resize(n);
}

// The validations of a definition after loading and before saving, in palette order.
void ValidateDefs(cSafeVector<cBlock>& blocks, cSafeVector<cCharaDef>& charas, cSafeVector<cItemDef>& items) {
  for (cBlock& block : blocks) {
    block.ValidatePalette();
    block.ValidateItem();
  }
  for (cCharaDef& chara : charas) {
    chara.Validate();
    chara.ValidateFlows();
  }
  for (cItemDef& item : items) {
    item.ValidatePalette();
    item.ValidateCommands();
  }
}

// min(limit, size - blocks), saturated for sizes no playable stage has.
int32_t LimitWithin(int32_t limit, int32_t size, int32_t blocks) {
  // Computed in 64 bits so that size minus blocks cannot overflow. For example, limit 50, size 40
  // and blocks 20 give last 20 and a result of 20. A size of INT32_MIN with 20 blocks goes below
  // INT32_MIN and is held at INT32_MIN.
  const int64_t last = static_cast<int64_t>(size) - blocks;
  return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(limit, last), INT32_MIN));
}

}  // namespace

// ---- cStageAreaSetting ----

cStageAreaSetting::cStageAreaSetting() { UseLayout(DATA_VERSION); }

void cStageAreaSetting::Register(int nVersion) {
  ClearMemberTables();
  AddMember4(&m_nLeftOn, 1);
  // Files before version 125 store only the left switch, so Load leaves the other three switches
  // as they were.
  if (nVersion >= 125) {
    AddMember4(&m_nRightOn, 1);
    AddMember4(&m_nTopOn, 1);
    AddMember4(&m_nBottomOn, 1);
  }
  AddMember4(&m_nLeftMargin, 1);
  AddMember4(&m_nRightMargin, 1);
  AddMember4(&m_nTopMargin, 1);
  AddMember4(&m_nBottomMargin, 1);
}

// The four switches come first, then the four margins, in left, right, top, bottom order.
void cStageAreaSetting::Set(int32_t leftOn, int32_t rightOn, int32_t topOn, int32_t bottomOn, int32_t leftMargin,
                            int32_t rightMargin, int32_t topMargin, int32_t bottomMargin) {
  m_nLeftOn = leftOn;
  m_nRightOn = rightOn;
  m_nTopOn = topOn;
  m_nBottomOn = bottomOn;
  m_nLeftMargin = leftMargin;
  m_nRightMargin = rightMargin;
  m_nTopMargin = topMargin;
  m_nBottomMargin = bottomMargin;
}

// ---- cBackground ----

cBackground::cBackground() {
  UseLayout(DATA_VERSION);
  SetDefault();
}

void cBackground::Register(int nVersion) {
  ClearMemberTables();
  // Before version 62 m_nVisible is not stored, so it keeps the value it had before the load; a
  // fresh background has 1 from SetDefault.
  if (nVersion >= 62) AddMember4(&m_nVisible, 1);
  AddMember4(&m_nFillOn, 1);
  AddMember4(&m_nFillColor, 1);
  AddMember4(&m_nFront, 1);
  if (nVersion >= 61) {
    AddDouble(&m_dRatioX, BACKGROUND_RATIO_DEFAULT, "m_dRatioX");
    AddDouble(&m_dRatioY, BACKGROUND_RATIO_DEFAULT, "m_dRatioY");
    AddMember4(&m_nAutoX, 1);
    AddMember4(&m_nAutoY, 1);
  } else {
    // The ratios were 4-byte values then; they are read and thrown away.
    AddMember4(&g_nDummyMember, 1);
    AddMember4(&g_nDummyMember, 1);
  }
  if (nVersion >= 876) {
    AddDouble(&m_dAutoSpeedX, 0.0, "m_dAutoSpeedX");
    AddDouble(&m_dAutoSpeedY, 0.0, "m_dAutoSpeedY");
  }
  if (nVersion >= 62) {
    // Play state that every stage start sets to 0: never an author's setting.
    AddDerivedDouble(&m_dAutoOffsetX);
    AddDerivedDouble(&m_dAutoOffsetY);
  } else if (nVersion == 61) {
    AddMember4(&g_nDummyMember, 1);
    AddMember4(&g_nDummyMember, 1);
  }
  AddString(&m_strImage);
}

void cBackground::SetDefault() {
  // Clear zeroes every member of the current layout and empties the image name; only the nonzero
  // defaults follow.
  Clear();
  m_nVisible = 1;
  m_nFillColor = 16;
  m_dRatioX = BACKGROUND_RATIO_DEFAULT;
  m_dRatioY = BACKGROUND_RATIO_DEFAULT;
}

// ---- cVarInfo ----

cVarInfo::cVarInfo() { UseLayout(DATA_VERSION); }

// The same layout serves every version: a single name string.
void cVarInfo::Register(int) {
  ClearMemberTables();
  AddString(&m_strName);
}

// ---- cStage ----

cStage::cStage() {
  UseLayout(DATA_VERSION);
  SetDefault();
}

void cStage::Register(int nVersion) {
  ClearMemberTables();
  // A field tagged with `since` is neither read from older files nor given a slot in their layout.
  // Such a field keeps the value it held before the load.
  auto add = [&](int32_t* field, int since = 0) {
    if (nVersion >= since) AddMember4(field, 1);
  };
  auto addAll = [&](int32_t* fields, int count, int since = 0) {
    for (int i = 0; i < count; ++i) add(&fields[i], since);
  };
  // Registration order is file order: moving or inserting a line shifts where every later member
  // is read, in every version.
  add(&m_nWidth);
  add(&m_nEditorValue1);
  add(&m_nEditorValue2);
  add(&m_nHeight);
  add(&m_nLimitLeftOn);
  add(&m_nLimitRightOn);
  add(&m_nLimitTopOn);
  add(&m_nLimitBottomOn);
  add(&m_nLimitLeft);
  add(&m_nLimitRight);
  add(&m_nLimitTop);
  add(&m_nLimitBottom);
  add(&m_nFps);
  add(&m_nTimeLimitOn);
  add(&m_nTimeLimit);
  add(&m_nTimeWarning);
  add(&m_nScrollModeX);
  add(&m_nScrollModeY);
  add(&m_nAutoScrollX);
  add(&m_nAutoScrollY);
  AddDouble(&m_dGravity, STAGE_GRAVITY_DEFAULT, "m_dGravity");
  add(&m_nCollisionLevel);
  add(&m_nContactChecks);
  add(&m_nBgm);
  add(&m_nBgmLoop, 166);
  add(&m_nBgmKeep, 199);
  add(&m_nUseLayers);
  add(&m_nTakeOverStatus);
  add(&m_nHandOverStatus);
  add(&m_nShowStatus, 183);
  add(&m_nAutoEnd, 184);
  add(&m_nShowStageCaption);
  add(&m_nShowStartCaption, 225);
  add(&m_nShowClearCaption);
  add(&m_nShowGameOverCaption);
  addAll(m_HeroBoxA, 4, 200);
  addAll(m_HeroBoxB, 2);
  // Only the first two entries of HeroBoxB are stored before version 155; the last two join the
  // layout from 155.
  addAll(&m_HeroBoxB[2], 2, 155);
  addAll(m_HeroBoxC, 4);
  addAll(m_HeroBoxAAlign, 2, 200);
  addAll(m_HeroBoxBAlign, 2, 155);
  add(&m_HeroBoxShow[0], 200);
  addAll(&m_HeroBoxShow[1], 3);
  add(&m_HeroBoxColor[0], 200);
  addAll(&m_HeroBoxColor[1], 3);
  addAll(m_CharaBoxA, 4, 200);
  addAll(m_CharaBoxB, 2);
  addAll(&m_CharaBoxB[2], 2, 155);
  addAll(m_CharaBoxC, 2);
  addAll(m_CharaBoxAAlign, 2, 200);
  addAll(m_CharaBoxBAlign, 2, 155);
  addAll(m_ItemBox, 2);
  addAll(m_ShotBoxes, 8);
  add(&m_nBoxReserved);
  add(&m_nAreaWidth);
  add(&m_nAreaHeight);
  add(&m_nSubSteps);
  // Derived: recomputed by the normalisation whatever the file holds.
  AddDerivedDouble(&m_dSubSteps);
  AddDerivedDouble(&m_dSubStepsSq);
  AddDerivedDouble(&m_dSpeedLimit);
  AddDerivedDouble(&m_dGravityStep);
  AddDerivedDouble(&m_dSpeedLimitStep);
  add(&m_nAirDelay);
  add(&m_nTargetFlag);
  add(&m_nHeroHitInterval);
  add(&m_nHeroDamagePause);
  add(&m_nEnemyHitInterval);
  add(&m_nEnemyDamagePause);
  AddString(&m_strTitle);
}

void cStage::SetDefault() {
  Clear();
  // The placement lists end empty, while the palette lists that PalBlocks, PalCharas and PalItems
  // return get one default entry each.
  m_BlockPlaces.clear();
  m_CharaPlaces.clear();
  m_ItemPlaces.clear();
  ResetBlockList(1);
  ResetCharaList(1);
  ResetItemList(1);

  m_nFps = 60;
  m_nTimeLimit = 200;
  m_nTimeWarning = 20;
  m_dGravity = STAGE_GRAVITY_DEFAULT;
  m_nCollisionLevel = COLLISION_LEVEL_DEFAULT;
  m_nUseLayers = 1;
  m_nShowStatus = 1;
  m_nShowStartCaption = 1;
  m_nShowClearCaption = 1;
  m_nShowGameOverCaption = 1;
  // heroBoxA also supplies the defaults of HeroBoxB and CharaBoxA.
  const int32_t heroBoxA[4] = {16, 24, 16, 16};
  const int32_t heroBoxC[4] = {12, 8, 16, 16};
  const int32_t charaBoxB[4] = {12, 24, 12, 16};
  std::copy_n(heroBoxA, 4, m_HeroBoxA);
  std::copy_n(heroBoxA, 4, m_HeroBoxB);
  std::copy_n(heroBoxC, 4, m_HeroBoxC);
  m_HeroBoxAAlign[0] = m_HeroBoxBAlign[0] = 1;
  m_HeroBoxAAlign[1] = m_HeroBoxBAlign[1] = 0;
  std::copy_n(heroBoxA, 4, m_CharaBoxA);
  std::copy_n(charaBoxB, 4, m_CharaBoxB);
  m_CharaBoxC[0] = m_CharaBoxC[1] = 30;
  m_CharaBoxAAlign[0] = m_CharaBoxBAlign[0] = 1;
  m_CharaBoxAAlign[1] = m_CharaBoxBAlign[1] = 0;
  m_ItemBox[0] = m_ItemBox[1] = 28;
  std::fill_n(m_ShotBoxes, 8, 16);
  m_nTargetFlag = 1;
  m_nHeroHitInterval = 30;
  m_nEnemyHitInterval = 30;

  ResetBackgrounds(1);
  m_Backgrounds.At(0).m_nFillOn = 1;
  m_RankingKinds.assign(STAGE_RANKING_KINDS, 1);
  for (int i = 0; i < STAGE_AREA_COUNT; ++i) m_Areas[i].Set(0, 0, 0, 0, 0, 0, 0, 0);
  m_Areas[STAGE_AREA_HERO_SHOT].Set(1, 1, 1, 1, 0, 0, 0, 0);
  m_Areas[STAGE_AREA_ENEMY_SHOT].Set(1, 1, 1, 1, 10, 10, 10, 10);
  m_nBoxReserved = 1;
}

void cStage::SetCollisionLevel(int level) {
  // Any other level would give no sub-steps (a division by zero below) or an unbounded number.
  if (level < COLLISION_LEVEL_MIN || level > COLLISION_LEVEL_MAX) level = COLLISION_LEVEL_DEFAULT;
  m_nCollisionLevel = level;
  // Levels 11 and up keep a fixed speed limit of 60. For example, level 3 gives n 3, a squared
  // step count of 9, a command time unit of 18, a speed limit of 18.0 (6.0 per step) and an air
  // delay of 24. Level 13 gives the same n of 3 with a speed limit of 60.0, so 20.0 per step.
  const bool bFine = level >= 11;
  const int32_t n = bFine ? level - 10 : level;
  m_nSubSteps = n;
  m_dSubSteps = n;
  m_dSubStepsSq = static_cast<double>(n * n);
  m_nCmdTimeUnit = 6 * n;
  m_dSpeedLimit = bFine ? 60.0 : 6.0 * n;
  m_dSpeedLimitStep = m_dSpeedLimit / n;
  m_nAirDelay = 8 * n;
  // Derived from m_dGravity, so a later change of gravity needs this call again.
  m_dGravityStep = m_dGravity / (n * n);
}

void cStage::Normalize() {
  // The scope restores the thread's previous stage palette when Normalize returns, on every path.
  cStagePaletteScope scope(*this);
  m_nLimitLeft = LimitWithin(m_nLimitLeft, m_nWidth, VIEW_BLOCKS_X);
  m_nLimitRight = LimitWithin(m_nLimitRight, m_nWidth, 1);
  m_nLimitTop = LimitWithin(m_nLimitTop, m_nHeight, VIEW_BLOCKS_Y);
  m_nLimitBottom = LimitWithin(m_nLimitBottom, m_nHeight, 1);
  // Overwrites whatever derived doubles the file held.
  SetCollisionLevel(m_nCollisionLevel);
  // A music index that names no entry of the database list, negative included, falls back to 0.
  if (IsOutsideList(m_nBgm, g_Database.m_Bgms.size())) m_nBgm = 0;
  // The stage palette follows the rules of every palette: two entries at least, each validated.
  m_Palette.Normalize();
  // Placement definitions are validated while this stage's palette is in force on the thread.
  ValidateDefs(m_BlockPlaces, m_CharaPlaces, m_ItemPlaces);
}

int cStage::FindPlayerPlacement() const {
  // Returns the first character placement with a nonzero graphic and controller 0, or -1 when no
  // placement qualifies.
  for (size_t i = 0; i < m_CharaPlaces.size(); ++i) {
    const cCharaDef& chara = m_CharaPlaces[i];
    if (chara.m_sGraphicNo != 0 && chara.m_cController == 0) return static_cast<int>(i);
  }
  return -1;
}

int cStage::GetCarriedItemPlacement(const cCharaDef& placement) const {
  // m_nPlaceExtra is read as an index into the item placements; a negative or too large index
  // gives -1.
  return IsOutsideList(placement.m_nPlaceExtra, m_ItemPlaces.size()) ? -1 : placement.m_nPlaceExtra;
}

void cStage::ResetBlockList(unsigned n) { ResetList(PalBlocks(), n); }
void cStage::ResetCharaList(unsigned n) { ResetList(PalCharas(), n); }
void cStage::ResetItemList(unsigned n) { ResetList(PalItems(), n); }
void cStage::ResetBackgrounds(unsigned n) { ResetList(m_Backgrounds, n); }

void cStage::CopySettingsFrom(const cStage& src) {
  // Copying a stage onto itself does nothing.
  if (&src == this) return;
  // Only the settings are copied; placements and palette lists keep their own contents.
  CopyMembersFrom(src);
  m_Backgrounds = src.m_Backgrounds;
  m_VarInfos = src.m_VarInfos;
  for (int i = 0; i < STAGE_AREA_COUNT; ++i) m_Areas[i].CopyMembersFrom(src.m_Areas[i]);
  m_RankingKinds = src.m_RankingKinds;
}

// Unlike SetDefault, every list here ends with zero entries, the palette lists included.
void cStage::ClearDefinitionLists() {
  m_BlockPlaces.clear();
  m_CharaPlaces.clear();
  m_ItemPlaces.clear();
  PalBlocks().clear();
  PalCharas().clear();
  PalItems().clear();
}

// ---- cStagePaletteScope ----

cStagePaletteScope::cStagePaletteScope(cStage& stage) : m_lpPrevious(UseStagePaletteOnThisThread(&stage.m_Palette)) {}

// Puts back the palette that was in force on this thread before the constructor, so nested scopes
// unwind in reverse order.
cStagePaletteScope::~cStagePaletteScope() { UseStagePaletteOnThisThread(m_lpPrevious); }
