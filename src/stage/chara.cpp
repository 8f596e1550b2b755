/*
 * Sets up a placed character and runs its per-sub-step movement, jumping and activation. Setup
 * resets the character from its definition, sizes the draw box and both hit boxes from the stage's
 * box settings in a 32-dot cell, and inserts its flows last. MoveX and MoveY apply impact or
 * inertia, step, re-check bounds and fold the step codes into their own. Activation takes two
 * passes: TestView raises a group flag for each character in view, and ShouldActivate reads those
 * flags, so every TestView of a sub-step must run before any ShouldActivate.
 */
#include "stage/chara.h"

#include "core/report_log.h"
#include "core/sound_request.h"
#include "data/flow_kinds.h"
#include "data/stage_file.h"
#include "persist/system_data.h"
#include "stage/chara_flow_run.h"
#include "stage/stage_globals.h"

cChara::cChara() = default;

cChara::cChara(const cChara& other) = default;

cChara& cChara::operator=(const cChara& other) = default;

cChara::~cChara() = default;

void cChara::Setup(int id, cCharaDef* def, const cItem* item, double placeX, double placeY, int cloneValue,
                   cCharaBase* owner) {
  (void)owner;  // the creator links the character once it is placed
  // This writes into the definition itself, so every later character made from it also sees a size
  // of 1.
  if (def && def->m_cSize == 0) def->m_cSize = 1;
  Reset(def, placeX, placeY, cloneValue);
  const cStage& st = g_Stage;
  const bool block = m_Def.m_cBlockChara != 0;
  const int walk = m_Def.m_cFlight == 0;
  int w = 32;
  int h = 32;
  int offX = 0;
  int offY = 0;
  if (!block) {
    w = walk ? st.m_CharaBoxA[0] : st.m_CharaBoxA[2];
    h = walk ? st.m_CharaBoxA[1] : st.m_CharaBoxA[3];
    const int bottom = walk ? st.m_CharaBoxAAlign[0] : st.m_CharaBoxAAlign[1];
    // This centres the box in the 32-dot cell: width 20 gives offX (32-20)>>1 = 6; height 24 gives
    // offY 8 when bottom-aligned, 4 otherwise.
    offX = SaturateToInt32((int64_t{32} - w) >> 1);
    offY = SaturateToInt32(bottom ? int64_t{32} - h : (int64_t{32} - h) >> 1);
  }
  Init(id, m_Def.m_cController, m_Def.m_cPlayerNo, m_Def.m_cLayer, m_Def.m_sGraphicNo, nullptr, 0, offX, offY, w, h, 32,
       32, m_Def.m_cFacing, m_Def.m_cFlight, cloneValue);
  const int shotW = st.m_CharaBoxC[0];
  const int shotH = st.m_CharaBoxC[1];
  // A block character has an empty body box and a shot box covering the whole cell.
  if (block) {
    m_BoxA.SetBase(0, 0, 0, 0);
    m_BoxB.SetBase(0, 0, 32, 32);
  } else {
    // Body box source: 0 uses the stage's walking or flying body size, 1 the character shot box, 2
    // a shot box size, 3 the draw size; any other value leaves BoxA untouched here.
    switch (m_Def.m_cBodyBox) {
      case 0:
        if (m_bFly)
          SetHitBoxA(st.m_CharaBoxBAlign[1], st.m_CharaBoxB[2], st.m_CharaBoxB[3]);
        else
          SetHitBoxA(st.m_CharaBoxBAlign[0], st.m_CharaBoxB[0], st.m_CharaBoxB[1]);
        break;
      case 1: SetHitBoxA(0, shotW, shotH); break;
      case 2: SetHitBoxA(0, st.m_ShotBoxes[4], st.m_ShotBoxes[5]); break;
      case 3: SetHitBoxA(0, m_nDrawWidth, m_nDrawHeight); break;
      default: break;
    }
    // The shot box is centred on the cell centre, less the draw offset: shotW 16 and offX 6 give
    // 16-8-6 = 2.
    m_BoxB.SetBase(SaturateToInt32(int64_t{16} - (shotW >> 1) - offX),
                   SaturateToInt32(int64_t{16} - (shotH >> 1) - offY), shotW, shotH);
  }
  SetScale(m_Def.m_cSize, 1, 1);
  m_nItemBlink = 0;
  if (item)
    m_Item = *item;
  else
    m_Item.m_nGraphic = 0;
  // Active range 1 ignores Y in the view test, 2 ignores X, 3 ignores both.
  const int view = m_Def.m_cActiveRange;
  m_bViewIgnoreX = view == 2 || view == 3;
  m_bViewIgnoreY = view == 1 || view == 3;
  m_bWasActive = 0;
  // Walking characters start animation 1 here; the first flow run picks the base animation.
  m_Anime.Set(m_bFly ? 0 : 1, 1);
  FlowHooks().InsertFlows(*this, m_Def.m_Flows, 0, -1);
}

void cChara::SetBlockPos(int bx, int by) {
  // In 64 bits, as for the hero: the offsets come from box sizes a stage file may hold at any int32.
  m_dX = static_cast<double>(int64_t{bx + ScrollX().m_nBorder} * 32 + m_nBaseDrawOffsetX) + 0.5;
  m_dY = static_cast<double>(int64_t{by + ScrollY().m_nBorder} * 32 + m_nBaseDrawOffsetY);
  ScaleKeepPosition(m_Def.m_cSize, 1, 1);
  AfterMoveX();
  AfterMoveY();
}

void cChara::ScaleHitBoxes(int scale) {
  // Block characters get both boxes at the full hit size with no offset, whatever the scale.
  if (m_Def.m_cBlockChara) {
    for (HITBOX* box : {&m_BoxA, &m_BoxB}) {
      box->nOffsetX = box->nOffsetY = 0;
      box->nWidth = m_nHitWidth;
      box->nHeight = m_nHitHeight;
    }
  } else {
    m_BoxA.Scale(scale);
    m_BoxB.Scale(scale);
  }
  AfterMoveX();
  AfterMoveY();
}

void cChara::UpdateHitBoxX() {
  m_BoxA.FollowX(m_dX);
  m_BoxB.FollowX(m_dX);
}

void cChara::UpdateHitBoxY() {
  m_BoxA.FollowY(m_dY);
  m_BoxB.FollowY(m_dY);
}

cItem* cChara::GetItem() { return &m_Item; }
int cChara::AfterMoveX() { return CheckBoundsX(2); }
int cChara::AfterMoveY() { return CheckBoundsY(2); }

int cChara::MoveX() {
  // An impact replaces the speed outright; only without one does inertia, after friction, add to
  // it.
  if (m_dImpactX != 0) {
    m_dSpeedX = m_dImpactX;
  } else if (m_dInertiaX != 0) {
    ApplyFriction(m_dInertiaX, m_bFrictionX);
    m_dSpeedX += m_dInertiaX;
  }
  const int code = StepX(2);
  AfterMoveX();
  return code == 3 ? 4 : code;
}

int cChara::MoveY() {
  ImpactStepY();
  // Vertical inertia applies only to flying characters that have no impact.
  if (m_dImpactY == 0 && m_bFly && m_dInertiaY != 0) {
    ApplyFriction(m_dInertiaY, m_bFrictionY);
    m_dSpeedY += m_dInertiaY;
  }
  const int code = StepY(2);
  AfterMoveY();
  // Flying characters report step codes 3 and 6 as 8; walking ones report 5 and 6 as 7.
  if (m_bFly) return (code == 3 || code == 6) ? 8 : code;
  return (code == 5 || code == 6) ? 7 : code;
}

int cChara::RunFlows(int deathOnly) {
  BeginFlowRun(*this, false);
  // When the flow steps end the run early, the run is not closed and no base animation is applied.
  if (StepFlows(*this, deathOnly, true)) {
    FlowHooks().SetRunningChara(nullptr);
    return 1;
  }
  EndFlowRun(*this);
  ApplyBaseAnime(*this);
  return m_nHp <= 0 ? 1 : 0;
}

void cChara::Jump(cFlowCommandState& js) {
  const int n = g_Stage.m_nSubSteps;
  auto doJump = [&](bool alwaysSound) {
    const cFlowCommand* cmd = js.m_pCommand;
    if (cmd && (alwaysSound || !cmd->m_cSoundOnScreen || m_bOnScreen)) PlayUserSound(cmd->m_sSound);
    m_dSpeedY = js.m_dSpeed;
    m_bJumping = 1;
    m_bJumpCut = 1;
    m_bRideChara = 0;
  };
  auto endOnGround = [&] {
    if (!IsOnGround()) return;
    m_bCeilingHit = 0;
    m_bImpacted = 0;
    js.EndJump();
  };
  // With repeated jumping, a new jump starts whenever the character is free again, and its sound
  // always plays.
  if (g_SystemData.RepeatJump()) {
    if (m_bAirborne || m_bCeilingHit || m_bImpacted || m_nAirFrames) return;
    js.JumpedFlag() = 1;
    doJump(true);
    return;
  }
  if (js.JumpedFlag()) {
    endOnGround();
    return;
  }
  // The old jump rule counts the character as busy while it has air frames, the newer one while it
  // is jumping.
  const int busy = g_SystemData.CharaJumpOld() ? m_nAirFrames : m_bJumping;
  if (!(m_bAirborne || m_bCeilingHit || m_bImpacted || busy)) {
    js.JumpedFlag() = 1;
    doJump(false);
    return;
  }
  // After four frames of waiting the command gives up, ending once the character stands.
  if (js.m_nCount >= 4 * n) {
    js.JumpedFlag() = 1;
    endOnGround();
  }
}

int cChara::ActGroup() const {
  if (!m_Def.m_cInGroup) return -1;
  const int g = m_Def.m_sGroupNo;
  if (g >= 0 && g < ACT_GROUP_COUNT) return g;
  // The report is written once per run for all characters, not once per character.
  static bool reported = false;
  if (!reported) {
    reported = true;
    WriteReportLog("activation group %d is outside 0..%d; the character belongs to no group", g, ACT_GROUP_COUNT - 1);
  }
  return -1;
}

int cChara::TestView(cSafeVector<uint8_t>& groupFlags) {
  if (IsOnScreenAxis(m_bViewIgnoreX, m_bViewIgnoreY)) {
    m_bInView = 1;
    const int g = ActGroup();
    // A group outside the flag vector is ignored rather than written.
    if (g >= 0 && g < static_cast<int>(groupFlags.size())) groupFlags.At(g) = 1;
    return 1;
  }
  m_bInView = 0;
  return 0;
}

int cChara::ShouldActivate(cSafeVector<uint8_t>& groupFlags) {
  const int g = ActGroup();
  const bool groupOn = g >= 0 && g < static_cast<int>(groupFlags.size()) && groupFlags.At(g);
  const bool walk = !m_bFly;
  // Once activated, a walking character stays acting while airborne even out of view, since
  // m_bWasActive is not cleared again before the next Setup.
  if (!(m_bInView || groupOn || (walk && m_bJumping) || (walk && m_bWasActive && m_bAirborne))) return 0;
  m_bWasActive = 1;
  // Active mode 1 makes every later view test ignore both axes.
  if (m_Def.m_cActiveMode == 1) m_bViewIgnoreX = m_bViewIgnoreY = 1;
  UpdateScreenRect();
  return 1;
}

int cChara::OverlapsRect(double left, double top, double right, double bottom) const {
  // Comparisons are inclusive, so rectangles that only touch edges count as overlapping.
  return m_dX <= right && m_dRight >= left && m_dY <= bottom && m_dBottom >= top;
}
