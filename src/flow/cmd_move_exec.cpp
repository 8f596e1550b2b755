// The execution handlers of the movement commands.
#include <cmath>

#include "core/sound_request.h"
#include "data/ed_move.h"
#include "data/flow_command.h"
#include "data/stage_file.h"
#include "flow/cmd_move.h"
#include "flow/frame_steps.h"
#include "persist/system_data.h"
#include "stage/aim.h"
#include "stage/aim_goal.h"
#include "stage/chara_base.h"

namespace {

// The command's movement record; a command stored without one does not move.
cEdMove* MoveOf(const cFlowCommandState* cs) {
  return cs && cs->m_pCommand && cs->m_pCommand->m_pMove ? cs->m_pCommand->m_pMove.get() : nullptr;
}

// A movement command ends drawing at a fixed screen place.
void Unpin(cCharaBase& c) { c.m_bFixScreenX = c.m_bFixScreenY = 0; }

// The target in the record's slot; null when the slot is empty or out of range.
cCharaBase* SlotTarget(cCharaBase& c, const cEdMove& m) {
  const int slot = m.m_cTargetSlot;
  if (slot < 0 || slot >= static_cast<int>(c.m_Targets.size())) {
    c.m_Targets.At(slot);  // reported as a bad index
    return nullptr;
  }
  return c.m_Targets.At(slot);
}

// Screen X of the drawn centre, without the scroll added.
double DrawnScreenCentreX(const cCharaBase& c) { return static_cast<double>(c.ScreenCentreX()); }

// Turns the charge's aim by the command's angle.
void TurnAim(cCharaBase& c, cFlowCommandState& cs) {
  // A zero angle keeps the aimed velocity as it is. Otherwise the current direction is read from
  // the velocity and the angle added. The velocity is rebuilt at full speed, with the angle
  // truncated to whole degrees. The compat form swaps the atan2 arguments, uses a +90 base and
  // does not negate the cosine.
  if (cs.m_nAngle == 0) return;
  if (!g_SystemData.CompatChargeAngle()) {
    const int a = static_cast<int>(std::atan2(cs.m_dVY, cs.m_dVX) * CHARGE_TURN_RAD_TO_DEG + 180) + cs.m_nAngle;
    cs.m_dVX = -std::cos(a * DEG_TO_RAD) * cs.m_dSpeed;
    if (c.m_bFly) cs.m_dVY = -std::sin(a * DEG_TO_RAD) * cs.m_dSpeed;
  } else {
    const int a = static_cast<int>(std::atan2(cs.m_dVX, cs.m_dVY) * CHARGE_TURN_RAD_TO_DEG + 90) + cs.m_nAngle;
    cs.m_dVX = std::cos(a * DEG_TO_RAD) * cs.m_dSpeed;
    if (c.m_bFly) cs.m_dVY = -std::sin(a * DEG_TO_RAD) * cs.m_dSpeed;
  }
}

// The homing lag: at the start and every `lag` sub-steps the move aims where its target was `lag`
// sub-steps before, remembering where it is now.
bool LaggedGoal(cFlowCommandState& cs, int lag, double& gx, double& gy) {
  // With no lag, the goal is always where the target is now.
  if (lag <= 0) return true;
  // The first sub-step seeds the history with the current goal.
  if (cs.m_nCount == 0) {
    cs.m_History.clear();
    cs.m_History.push_back({gx, gy});
    return true;
  }
  // Between lag points it returns false, so the caller keeps the velocity it already has.
  if (cs.m_nCount % lag != 0) return false;
  // The history holds one point. With lag 3, at count 3 the move aims where the target was at
  // count 0 and stores the current point for count 6.
  const FLOWPOINT oldest = cs.m_History.empty() ? FLOWPOINT{gx, gy} : cs.m_History.front();
  cs.m_History.push_back({gx, gy});
  if (cs.m_History.size() > 1) cs.m_History.pop_front();
  gx = oldest.dX;
  gy = oldest.dY;
  return true;
}

}  // namespace

// The velocity is worked out once, on the first call, and reused until the command restarts. Mode
// 1 heads for a target point. Otherwise the direction code in m_nMode is used, with the record's
// angle added when it is not zero.
void CmdStraightMove(cCharaBase* c, cFlowCommandState* cs) {
  cEdMove* m = MoveOf(cs);
  if (!m) return;
  Unpin(*c);
  if (!cs->m_bBegun) {
    cs->m_bBegun = 1;
    GetCmdMoveAngle(*c, *cs);
    if (m->m_cMode == 1) {
      GetCmdMoveOffset(*c, *cs);
      TargetPointVelocity(*c, cs->m_dVX, cs->m_dVY, cs->m_nFaceTo, cs->m_dSpeed, cs->m_nOffsetX, cs->m_nOffsetY, *m,
                          cs->m_nRemaining);
    } else if (cs->m_nAngle == 0) {
      DirVelocity(*c, cs->m_dVX, cs->m_dVY, cs->m_nFaceTo, cs->m_dSpeed, cs->m_nMode);
    } else {
      DirAngleVelocity(*c, cs->m_dVX, cs->m_dVY, cs->m_nFaceTo, cs->m_dSpeed, cs->m_nMode, cs->m_nAngle);
    }
    // A ground character never keeps vertical speed, on the first call or later.
    if (!c->m_bFly) cs->m_dVY = 0;
  } else {
    if (!c->m_bFly) cs->m_dVY = 0;
    // A character that keeps its facing walks back the way it came when something turns it.
    if (m->m_cReverseOnTurn && c->m_Def.m_cFixedFacing == 1 && c->m_bRight != cs->m_nLastFacing &&
        (m->m_cMode == 0 || g_SystemData.CompatReverseAnyMode())) {
      cs->m_dVX = -cs->m_dVX;
      cs->m_dVY = -cs->m_dVY;
    }
  }
  // Axis locks zero the velocity unless the compat setting turns that off.
  if (!g_SystemData.CompatNoMoveLock()) {
    if (m->LockX()) cs->m_dVX = 0;
    if (m->LockY()) cs->m_dVY = 0;
  }
  ApplyCmdMove(*c, cs->m_dVX, cs->m_dVY, cs->m_nFaceTo, *cs, *m, 0);
  // Stored after the facing is applied, for the turn check of the next call.
  cs->m_nLastFacing = c->m_bRight;
}

void CmdGroundTurnMove(cCharaBase* c, cFlowCommandState* cs) {
  cEdMove* m = MoveOf(cs);
  if (!m) return;
  Unpin(*c);
  // A flying character is not moved by this command.
  if (c->m_bFly) return;
  // While an impact is acting, the walker goes straight ahead without edge or block turns.
  if (c->m_dImpactX == 0 && c->m_dImpactY == 0) {
    GroundTurnStep(*c, *cs, *m);
  } else {
    cs->m_dVX = (c->m_bRight ? 1 : -1) * cs->m_dSpeed;
    cs->m_dVY = 0;
    cs->m_nFaceTo = FACE_NONE;
  }
  // The turn works even for a character whose facing is otherwise fixed.
  ApplyCmdMove(*c, cs->m_dVX, cs->m_dVY, cs->m_nFaceTo, *cs, *m, 1);
}

void CmdCircleMove(cCharaBase* c, cFlowCommandState* cs) {
  cEdMove* m = MoveOf(cs);
  if (!m) return;
  Unpin(*c);
  // A radius of 0 gives no motion at all.
  if (cs->m_nRadius == 0) return;
  if (!cs->m_bBegun) {
    cs->m_dPhaseX = cs->m_dPhaseY = cs->m_nStartAngle;
    cs->m_bBegun = 1;
  }
  // Modes 2 and 3 pick the sense from the facing, each the opposite of the other. The sense
  // decides the vertical wave's phase offset: 270 for sense 0, 90 otherwise.
  int sense = cs->m_nMode;
  if (sense == 2)
    sense = c->m_bRight ? 1 : 0;
  else if (sense == 3)
    sense = c->m_bRight ? 0 : 1;
  double vx = 0;
  double vy = 0;
  // Each wave result is scaled by speed again, and FACE_NONE leaves the facing as it is.
  const double step = FrameSubSteps() * cs->m_dSpeed;
  if (!m->LockX()) vx = vx - WaveSpeed(cs->m_nRadius, 1, cs->m_dPhaseX, step, 0) * cs->m_dSpeed;
  if (!m->LockY() && c->m_bFly)
    vy = vy - WaveSpeed(cs->m_nRadius, 1, cs->m_dPhaseY, step, sense == 0 ? 270 : 90) * cs->m_dSpeed;
  ApplyCmdMove(*c, vx, vy, FACE_NONE, *cs, *m, 0);
}

void CmdChargeMove(cCharaBase* c, cFlowCommandState* cs) {
  cEdMove* m = MoveOf(cs);
  if (!m) return;
  Unpin(*c);
  // The aim is taken once at the start and held: a charge does not follow the target afterwards.
  if (!cs->m_bBegun) {
    cs->m_bBegun = 1;
    GetCmdMoveAngle(*c, *cs);
    GetCmdMoveOffset(*c, *cs);
    cCharaBase* t = SlotTarget(*c, *m);
    // An empty slot stops the charge.
    if (!t) {
      cs->m_dVX = cs->m_dVY = 0;
      return;
    }
    // A dead target ends this call before any motion is applied.
    if (t->m_bDead) return;
    if (c->m_bFly) {
      double gx = 0;
      double gy = 0;
      GetMoveGoal(*t, gx, gy, *cs);
      AimVelocity(*c, *cs, *m, *t, gx, gy);
    } else if (m->LockX()) {
      cs->m_dVX = 0;
    } else {
      // On the ground, only the horizontal speed toward the target's centre plus the offset is
      // aimed.
      int dir = cs->m_nFaceTo;
      CalcAimSpeedX(cs->m_dVX, cs->m_dVY, dir, t, DrawnScreenCentreX(*c), DrawnScreenCentreX(*t) + cs->m_nOffsetX,
                    cs->m_dSpeed, c->m_bScrollRide, 0);
      cs->m_nFaceTo = dir;
    }
    // The record's angle then turns the aimed velocity.
    TurnAim(*c, *cs);
  } else if (!c->m_bFly) {
    cs->m_dVY = 0;
  }
  ApplyCmdMove(*c, cs->m_dVX, cs->m_dVY, cs->m_nFaceTo, *cs, *m, 0);
}

// Unlike the charge, homing re-aims each call at the target in the record's slot, held back by the
// lag. An empty slot or a dead target ends the call with no motion.
void CmdHomingMove(cCharaBase* c, cFlowCommandState* cs) {
  cEdMove* m = MoveOf(cs);
  if (!m) return;
  Unpin(*c);
  cCharaBase* t = SlotTarget(*c, *m);
  if (!t || t->m_bDead) return;
  if (!cs->m_bBegun) {
    cs->m_bBegun = 1;
    GetCmdMoveOffset(*c, *cs);
  }
  // The lag comes from the radius field.
  const int lag = cs->m_nRadius;
  if (c->m_bFly) {
    double gx = 0;
    double gy = 0;
    GetMoveGoal(*t, gx, gy, *cs);
    if (LaggedGoal(*cs, lag, gx, gy)) AimVelocity(*c, *cs, *m, *t, gx, gy);
  } else if (!m->LockX()) {
    cs->m_dVY = 0;
    double gx = DrawnScreenCentreX(*t) + cs->m_nOffsetX;
    double gy = 0;
    if (LaggedGoal(*cs, lag, gx, gy)) MoveTowardX(*c, *cs, t, gx, c->m_bScrollRide, m->m_cStopOnArrival);
  }
  ApplyCmdMove(*c, cs->m_dVX, cs->m_dVY, cs->m_nFaceTo, *cs, *m, 0);
  // The count drives LaggedGoal and is advanced only after the move is applied.
  cs->m_nCount++;
}

void CmdScreenAvoidMove(cCharaBase* c, cFlowCommandState* cs) {
  cEdMove* m = MoveOf(cs);
  if (!m) return;
  Unpin(*c);
  ScreenAvoidVelocity(*c, *cs, *m);
  if (!c->m_bFly) cs->m_dVY = 0;
  ApplyCmdMove(*c, cs->m_dVX, cs->m_dVY, cs->m_nFaceTo, *cs, *m, 0);
  cs->m_nCount++;
}

// Speed, inertia and impact are all cleared, and the gravity flag is turned off.
void CmdStopMove(cCharaBase* c, cFlowCommandState*) {
  c->m_dSpeedX = c->m_dSpeedY = 0;
  c->m_dInertiaX = c->m_dInertiaY = 0;
  c->m_dImpactX = c->m_dImpactY = 0;
  Unpin(*c);
  c->m_bNoGravity = 1;
  c->ClearImpactY();
}

void CmdTurn(cCharaBase* c, cFlowCommandState* cs) {
  // A character whose facing follows its motion ignores the command, sound and all.
  if (!c->m_Def.m_cFixedFacing) return;
  // The facing is set only at count 0. The count wraps after 6 * FrameSubSteps sub-steps, so the
  // turn repeats on that cycle.
  if (cs->m_nCount == 0) {
    const cFlowCommand& cmd = *cs->m_pCommand;
    PlayUserSound(cmd.m_sSound);
    const int way = cmd.m_Params.size() > TNP_WAY ? cmd.m_Params.At(TNP_WAY) : 0;
    if (way == 0) {
      c->m_bRight = 0;
    } else if (way == 1) {
      c->m_bRight = 1;
    } else if (way >= 2 && way <= 9) {
      // Ways 2 to 9 pair up per target slot, (way - 2) / 2. Even ways face the target and odd ways
      // face away. Example: way 5 uses slot 1 and turns away.
      cCharaBase* t = c->m_Targets.At((way - 2) / 2);
      // An empty slot tries again, sound and all, in the next sub-step.
      if (!t) return;
      // Compares horizontal hit centres; 1 means the target lies to the right.
      const int toward = t->m_dX + (t->m_nHitWidth >> 1) > c->m_dX + (c->m_nHitWidth >> 1) ? 1 : 0;
      c->m_bRight = way % 2 == 0 ? toward : 1 - toward;
    } else if (way == 10 || way == 11) {
      const int side = c->m_nLastBlockSide;
      // Ways 10 and 11 use the side of the last block hit, or its opposite. Any other side value
      // changes nothing.
      if (side == 0 || side == 1) c->m_bRight = way == 10 ? side : 1 - side;
    }
  }
  if (++cs->m_nCount >= 6 * FrameSubSteps()) cs->m_nCount = 0;
}

void CmdJump(cCharaBase* c, cFlowCommandState* cs) {
  Unpin(*c);
  // The count advances on every call; Jump is given the whole state.
  c->Jump(*cs);
  cs->m_nCount++;
}
