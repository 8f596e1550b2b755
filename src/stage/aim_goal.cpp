/*
 * Steers a flow command's object toward a goal point. Each MoveToward form passes the object's
 * screen centre and the state's speed to the matching CalcAimSpeed form, which writes the velocity
 * into the state and the facing back into m_nFaceTo. When the aim reports arrival (1) and the
 * command's move record asks to stop there, the object is placed on the goal, truncated to whole
 * dots. GetMoveGoal fills the goal from the character's own centre plus the state's offsets, axis
 * by axis.
 */
#include "stage/aim_goal.h"

#include "data/ed_move.h"
#include "data/flow_command.h"
#include "stage/aim.h"
#include "stage/chara_base.h"
#include "stage/flow_hooks.h"
#include "stage/stage_object.h"

namespace {

double CentreX(const cStageObject& o) { return static_cast<double>(o.ScreenCentreX()); }
double CentreY(const cStageObject& o) { return static_cast<double>(o.ScreenCentreY()); }

// Null when the state has no command or the command has no move record; callers then see no stop
// and no locks.
cEdMove* MoveRecord(const cFlowCommandState& s) {
  return s.m_pCommand && s.m_pCommand->m_pMove ? s.m_pCommand->m_pMove.get() : nullptr;
}

// On arrival a move that stops there lands exactly on the goal; an inertial move keeps the
// rectangles it has, as its speed carries it on anyway.
bool StopsOnArrival(const cFlowCommandState& s, cStageObject& obj, cStageObject* target) {
  const cEdMove* m = MoveRecord(s);
  if (!m || !m->m_cStopOnArrival) return false;
  if (!m->m_cInertia) {
    obj.UpdateScreenRect();
    if (target) target->UpdateScreenRect();
  }
  return true;
}

}  // namespace

int MoveToward(cStageObject& obj, cFlowCommandState& s, cStageObject* target, double goalX, double goalY, int riderFlag,
               int arrive) {
  // The current facing goes in, and whatever the aim leaves in dir is written back.
  int dir = s.m_nFaceTo;
  const int r = CalcAimSpeed(s.m_dVX, s.m_dVY, dir, target, CentreX(obj), CentreY(obj), goalX, goalY, s.m_dSpeed,
                             riderFlag, 0, arrive);
  s.m_nFaceTo = dir;
  // StopsOnArrival is only asked after an arrival, because for a non-inertial move it refreshes
  // both screen rectangles before ArriveAt runs.
  if (r == 1 && StopsOnArrival(s, obj, target)) obj.ArriveAt(TruncToInt(goalX), TruncToInt(goalY), &s);
  return r;
}

int MoveTowardX(cCharaBase& chara, cFlowCommandState& s, cStageObject* target, double goalX, int riderFlag,
                int arrive) {
  int dir = s.m_nFaceTo;
  const int r = CalcAimSpeedX(s.m_dVX, s.m_dVY, dir, target, CentreX(chara), goalX, s.m_dSpeed, riderFlag, arrive);
  s.m_nFaceTo = dir;
  if (r == 1 && StopsOnArrival(s, chara, target)) chara.ArriveAtX(TruncToInt(goalX), &s);
  return r;
}

int MoveTowardY(cCharaBase& chara, cFlowCommandState& s, cStageObject* target, double goalY, int riderFlag,
                int arrive) {
  int dir = s.m_nFaceTo;
  const int r = CalcAimSpeedY(s.m_dVX, s.m_dVY, dir, target, CentreY(chara), goalY, s.m_dSpeed, riderFlag, arrive);
  s.m_nFaceTo = dir;
  if (r == 1 && StopsOnArrival(s, chara, target)) chara.ArriveAtY(TruncToInt(goalY), &s);
  return r;
}

void GetMoveGoal(const cCharaBase& chara, double& goalX, double& goalY, const cFlowCommandState& s) {
  cEdMove* m = MoveRecord(s);
  const int lockX = m ? m->LockX() : 0;
  const int lockY = m ? m->LockY() : 0;
  // A locked axis keeps whatever goal value the caller passed in.
  if (!lockX) goalX = CentreX(chara) + s.m_nOffsetX;
  if (!lockY) goalY = CentreY(chara) + s.m_nOffsetY;
}
