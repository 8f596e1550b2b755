/*
 * Gives characters their hit boxes, copying, reset, target links and centring, and finds a
 * character by id. A hit box keeps base sizes and derives the current ones from them on each
 * scale, then follows the position into edge coordinates. Copy construction and assignment copy
 * the fields but give the copy fresh, empty links, while CopyFrom also copies the link part. Reset
 * clears the per-life state and reloads it from a definition, and InitLinks then points the
 * character at the first hero and its owner and registers back links on them.
 */
#include "stage/chara_base.h"

#include "data/database.h"
#include "data/stage_file.h"
#include "persist/system_data.h"
#include "stage/chara.h"
#include "stage/hero.h"
#include "stage/stage_globals.h"

namespace {

// cCharaBase laid out from its parts alone. A member declared in cCharaBase itself makes the class
// larger than this, and the build stops here: such a member would be left out of every copy.
struct CHARABASEPARTS : cStageObject, CHARABASEFIELDS, CHARALINKS {};
static_assert(sizeof(cCharaBase) == sizeof(CHARABASEPARTS),
              "cCharaBase has a data member of its own: declare it in CHARABASEFIELDS (copied as it stands) "
              "or, for a pointer between characters, in CHARALINKS");

}  // namespace

// Base and current values start equal; Scale always works from the base, so scaling by 2 and then
// 3 gives three times the base, not six.
void HITBOX::SetBase(int offX, int offY, int w, int h) {
  nOffsetX = nBaseOffsetX = offX;
  nOffsetY = nBaseOffsetY = offY;
  nWidth = nBaseWidth = w;
  nHeight = nBaseHeight = h;
}

void HITBOX::Scale(int scale) {
  nOffsetX = SaturateToInt32(int64_t{scale} * nBaseOffsetX);
  nOffsetY = SaturateToInt32(int64_t{scale} * nBaseOffsetY);
  nWidth = SaturateToInt32(int64_t{scale} * nBaseWidth);
  nHeight = SaturateToInt32(int64_t{scale} * nBaseHeight);
}

void HITBOX::FollowX(double x) {
  // Edges are inclusive: width 16 at X 100.7 gives left 100 and right 115.
  dLeft = static_cast<double>(TruncToInt64(x) + nOffsetX);
  dRight = dLeft + nWidth - 1;
}

void HITBOX::FollowY(double y) {
  dTop = static_cast<double>(TruncToInt64(y) + nOffsetY);
  dBottom = dTop + nHeight - 1;
}

// The definition layout is chosen before anything copies into it.
cCharaBase::cCharaBase() { m_Def.UseLayout(DATA_VERSION); }

cCharaBase::cCharaBase(const cCharaBase& other) : cStageObject(other) {
  m_Def.UseLayout(DATA_VERSION);
  CopyFields(other, false);
}

cCharaBase& cCharaBase::operator=(const cCharaBase& other) {
  if (this != &other) {
    cStageObject::CopyBase(other);
    CopyFields(other, false);
  }
  return *this;
}

cCharaBase::~cCharaBase() {
  // A character kept alive by m_bKeepLinks leaves its links in place when destroyed.
  if (!m_bKeepLinks) DetachLinks();
}

// The copy takes the source's link pointers as they are, so both point at the same characters.
void cCharaBase::CopyFrom(const cCharaBase& other) {
  if (this == &other) return;
  CopyBase(other);
  CopyFields(other, true);
}

void cCharaBase::CopyFields(const cCharaBase& o, bool withLinks) {
  if (withLinks) {
    static_cast<CHARALINKS&>(*this) = o;
  } else {
    // A new character owns no links yet; it gets its own through InitLinks.
    m_Targets.assign(4, nullptr);
    m_pOwner = nullptr;
    m_BackLinks.clear();
    m_ShotLinks.clear();
  }
  static_cast<CHARABASEFIELDS&>(*this) = o;
  // A copied block character raises the global block flag just as Reset does.
  if (m_Def.m_cBlockChara) g_bBlockCharaMade = 1;
  // Flow states are reassigned only after the fields they may use are in place.
  FlowHooks().AssignFlowStates(*this);
}

// The base type carries no item, does not move and runs no flows.
cItem* cCharaBase::GetItem() { return nullptr; }
int cCharaBase::AfterMoveX() { return 0; }
int cCharaBase::AfterMoveY() { return 0; }
int cCharaBase::MoveX() { return 0; }
int cCharaBase::MoveY() { return 0; }
int cCharaBase::RunFlows(int) { return 0; }
void cCharaBase::Jump(cFlowCommandState&) {}

void cCharaBase::FireTrigger(int trigger) { FlowHooks().FireTriggerWith(*this, trigger, nullptr, 0); }

void cCharaBase::ClearTriggerFlags() {
  // Running and ended group flags stay as they are.
  for (cFlowState& s : m_FlowStates) s.m_bFired = s.m_bStarted = 0;
  for (uint8_t& g : m_GroupStarted) g = 0;
}

void cCharaBase::Reset(const cCharaDef* def, double placeX, double placeY, int cloneValue) {
  // Emptying the links of a character that others still point at would leave them holding a
  // pointer that nothing clears, so a linked character lets go of its links first.
  if (IsLinked()) DetachLinks();
  m_nCloneValue = static_cast<int16_t>(cloneValue);
  m_BackLinks.clear();
  m_ShotLinks.clear();
  m_Targets.assign(4, nullptr);
  m_pOwner = nullptr;
  m_nNextFlowSerial = 0;
  // Each of the 27 flow groups starts neither running, ended nor started.
  m_GroupRunning.assign(27, 0);
  m_GroupEnded.assign(27, 0);
  m_GroupStarted.assign(27, 0);
  m_bGroupEndPending = 0;
  m_bFlowRemovalPending = 0;
  m_dPlaceX = placeX;
  m_dPlaceY = placeY;
  m_dImpactX = m_dImpactY = 0;
  m_bImpacted = 0;
  m_dPrevImpactY = 0;
  m_bNoGravity = 0;
  m_bJumpCut = m_bJumping = m_bCeilingHit = 0;
  m_nAirFrames = 0;
  m_pStandBlock = m_pLandBlock = m_pPrevLandBlock = NO_BLOCK;
  m_nStopCount = 0;
  m_bFixScreenX = m_bFixScreenY = 0;
  m_nFixScreenX = m_nFixScreenY = 0;
  m_bDead = 0;
  m_nDeathFrames = 0;
  ClearBlockedFlags();
  m_bLandedOnChara = 0;
  m_bRideChara = 0;
  m_nRideCharaId = 0;
  m_nLastBlockSide = -1;
  m_bAirborne = 1;
  m_nHp = m_nSp = 0;
  m_HpGauge = GAUGEANIME();
  m_SpGauge = GAUGEANIME();
  m_Vars.assign(9, 0);
  // Without a definition, m_Def and the values taken from it below come from the previous
  // definition, and HP and SP stay 0.
  if (def) {
    m_Def = *def;
    if (m_Def.m_cBlockChara) g_bBlockCharaMade = 1;
    m_nHp = m_Def.m_nMaxHp;
    m_nSp = m_Def.m_nMaxSp;
  }
  m_bVanish = 0;
  m_bHidden = 0;
  m_bScrollRide = static_cast<uint8_t>(m_Def.m_cScrollSync);
  m_nSightDots = HblToDot(m_Def.m_cSightRange);
  m_dFriction = ScaleAccel(m_Def.m_sStopping);
  m_Effect.Clear();
  if (m_Def.m_sAppearEffect != 0)
    m_Effect.Start(m_Def.m_sAppearEffect, m_Def.m_cAppearEffectRun, m_Def.m_cAppearEffectLoop);
  m_nInvincible = 0;
  m_Cooldowns.clear();
  SetAnimeSet(m_Def.m_sAnimeSet, 1);
  m_RunningAnimes.clear();
  m_bOwnerAttack = 0;
  m_nOwnerFlowId = 0;
}

void cCharaBase::InitLinks(cCharaBase* owner) {
  // Target slot 0 is the first hero; back links go to the hero under slot 0 and to the owner under
  // slot 4, and a link already there is not added twice, so a second call adds no duplicate.
  cCharaBase* hero = g_Heroes.empty() ? nullptr : &g_Heroes.front();
  m_Targets.At(0) = hero;
  auto addBackLink = [this](cCharaBase* to, int slot) {
    const TARGETLINK link{this, slot};
    for (const TARGETLINK& l : to->m_BackLinks)
      if (EqualLink(l, link)) return;
    to->m_BackLinks.push_back(link);
  };
  if (hero) addBackLink(hero, 0);
  m_pOwner = owner;
  if (owner) addBackLink(owner, 4);
}

void cCharaBase::SetHitBoxA(int bottomAligned, int width, int height) {
  // Width 20 with draw offset 4 gives offX 16-4-10 = 2; height 24 with draw offset 0 gives offY 8
  // when bottom-aligned, 4 when centred.
  const int64_t offX = int64_t{16} - m_nDrawOffsetX - width / 2;
  const int64_t offY =
      bottomAligned ? int64_t{32} - m_nDrawOffsetY - height : int64_t{16} - m_nDrawOffsetY - height / 2;
  m_BoxA.SetBase(SaturateToInt32(offX), SaturateToInt32(offY), width, height);
}

void cCharaBase::KeepFootOnScale(int newScale, int oldScale, int keepFoot) {
  if (newScale == oldScale) return;
  const int64_t d = int64_t{newScale} - oldScale;
  bool imageRule = keepFoot != 0;
  // The system setting, when on, overrides the caller's choice of which height to keep the foot
  // by.
  if (g_SystemData.ScaleFootFixed()) imageRule = g_SystemData.ScaleKeepHitBottom() == 0;
  // Growing from scale 1 to 2 with base draw height 32 and offset 0 moves Y up by 32, so the
  // bottom stays put.
  if (imageRule)
    m_dY -= static_cast<double>(d * (int64_t{m_nBaseDrawHeight} - m_nBaseDrawOffsetY));
  else
    m_dY -= static_cast<double>(d * m_nBaseHitHeight);
  AfterMoveY();
}

void cCharaBase::SetCenter(int x, int y) {
  SetCenterX(x);
  SetCenterY(y);
}

void cCharaBase::ArriveAt(int x, int y, cFlowCommandState* moveState) {
  // Arriving clears both velocities of the move command, as do ArriveAtX and ArriveAtY.
  SetCenter(x, y);
  if (moveState) moveState->m_dVX = moveState->m_dVY = 0;
}

void cCharaBase::SetCenterX(int x) {
  // Screen left 100 and draw width 32 give a centre of 116; a target of 120 adds 4 to X.
  const int64_t c = int64_t{m_rcScreen[0]} + (m_nDrawWidth >> 1);
  // Added or taken off as the distance it is: a position of -0.0 keeps its sign.
  if (c < x)
    m_dX += static_cast<double>(x - c);
  else
    m_dX -= static_cast<double>(c - x);
  AfterMoveX();
}

void cCharaBase::ArriveAtX(int x, cFlowCommandState* moveState) {
  SetCenterX(x);
  if (moveState) moveState->m_dVX = moveState->m_dVY = 0;
}

void cCharaBase::SetCenterY(int y) {
  const int64_t c = int64_t{m_rcScreen[1]} + (m_nDrawHeight >> 1);
  // Added or taken off as the distance it is: a position of -0.0 keeps its sign.
  if (c < y)
    m_dY += static_cast<double>(y - c);
  else
    m_dY -= static_cast<double>(c - y);
  AfterMoveY();
}

void cCharaBase::ArriveAtY(int y, cFlowCommandState* moveState) {
  SetCenterY(y);
  if (moveState) moveState->m_dVX = moveState->m_dVY = 0;
}

// Heroes are searched first, so a hero wins when a character shares its id; the result is nullptr
// when no one has it.
cCharaBase* FindCharaById(int id) {
  for (cHero& hero : g_Heroes)
    if (hero.m_nId == id) return &hero;
  for (cChara& chara : g_CharaList)
    if (chara.m_nId == id) return &chara;
  return nullptr;
}
