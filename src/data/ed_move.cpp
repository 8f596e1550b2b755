/*
 * Holds the movement record used by movement and warp commands: its defaults, its version-gated
 * file layout, and the fixes Load applies to values read from older files. ConvertDirectionCode
 * separately turns a command's ten-value direction code into a direction index, taking the facing
 * and, during a replay, the replay's version into account.
 */
#include "data/ed_move.h"

cEdMove::cEdMove() {
  UseLayout(DATA_VERSION);
  Clear();
  // SetDefaults repeats the in-class initializers after Clear, so a new record keeps these values.
  SetDefaults();
}

void cEdMove::SetDefaults() {
  m_cAngleMirror = 1;
  m_cUseX = 1;
  m_cUseY = 1;
  m_cArrive = 1;
  m_cMirrorX = 1;
  m_cReverseOnTurn = 1;
  m_sSpeed = 10;
  m_dBrake = MOVE_BRAKE_DEFAULT;
}

void cEdMove::Register(int nVersion) {
  ClearMemberTables();
  AddMember1(&m_cMode, 1);
  AddMember1(&m_cDir, 1);
  AddMember2(&m_sAngle, 1);
  AddMember2(&m_sAnglePerClone, 1);
  if (nVersion > 157) {
    AddMember1(&m_cAngleMirror, 1);
    AddMember1(&m_cUseX, 1);
    AddMember1(&m_cUseY, 1);
  }
  AddMember2(&m_sTargetX, 1);
  AddMember2(&m_sTargetY, 1);
  AddMember2(&m_sTargetDotX, 1);
  AddMember2(&m_sTargetDotY, 1);
  AddMember1(&m_cCoordMode, 1);
  if (nVersion >= 891) AddMember1(&m_cUnit, 1);
  if (nVersion >= 892) AddMember1(&m_cYPoint, 1);
  AddMember1(&m_cArrive, 1);
  AddMember1(&m_cOnlyX, 1);
  AddMember1(&m_cOnlyY, 1);
  AddMember1(&m_cMirrorX, 1);
  AddMember1(&m_cMirrorY, 1);
  AddMember1(&m_cReverseOnTurn, 1);
  AddMember1(&m_cStopOnArrival, 1);
  if (nVersion >= 162) AddMember1(&m_cKeepFacing, 1);
  AddMember1(&m_cSolveMode, 1);
  AddMember2(&m_sSpeed, 1);
  AddMember2(&m_sSpeedPerClone, 1);
  AddMember2(&m_sDistance, 1);
  AddMember2(&m_sDistancePerClone, 1);
  if (nVersion >= 159) AddMember1(&m_cDistUnit, 1);
  AddMember2(&m_sRadius, 1);
  AddMember2(&m_sRadiusPerClone, 1);
  AddMember1(&m_cInertia, 1);
  AddMember2(&m_sMaxSpeed, 1);
  AddDouble(&m_dBrake, MOVE_BRAKE_DEFAULT, "m_dBrake");
  if (nVersion >= 162) AddMember1(&m_cAnime, 1);
  if (nVersion >= 767) AddMember1(&m_cTargetSlot, 1);
}

int cEdMove::Load(FILE* fp) {
  int ok = cRecord::Load(fp);
  int v = g_nFileVersion;
  // Only older files are touched. Each step matches a version gate in Register: for example, the
  // angle mirror is read only from 158 on, and files before that get 0, not the default 1.
  if (v < DATA_VERSION) {
    if (v < 158) m_cAngleMirror = 0;
    if (v < 159) m_cDistUnit = 0;
    if (v < 162) {
      m_cKeepFacing = 0;
      m_cAnime = 0;
    }
    // Runs after the resets above. For a version 160 file m_cAnime is 0 and stays 0; for a version
    // 500 file a stored 1 becomes 2.
    if (v < 830 && m_cAnime == 1) m_cAnime = 2;
  }
  return ok;
}

void MakeEdMove(boost::shared_ptr<cEdMove>& pMove) { pMove.reset(new cEdMove()); }

int ConvertDirectionCode(int nCode, int bFromList, int bFacingRight, int nReplayVersion) {
  static const int TABLE[10] = {0,           DIR_LEFT,      DIR_RIGHT,    DIR_UP,         DIR_DOWN,
                                DIR_UP_LEFT, DIR_DOWN_LEFT, DIR_UP_RIGHT, DIR_DOWN_RIGHT, DIR_FORWARD};
  // A replay's version overrides bFromList. For example, code 9 with bFromList 1 in a version 778
  // replay is decided as if clear, and gives the facing direction.
  if (nReplayVersion > 0) {
    if (nReplayVersion <= 777)
      bFromList = 1;
    else if (nReplayVersion <= 779)
      bFromList = 0;
  }
  // Code 0, and code 9 outside a list, both mean the facing direction, so TABLE[0] is never
  // returned.
  if (nCode == 0 || (nCode == 9 && !bFromList)) return bFacingRight ? DIR_RIGHT : DIR_LEFT;
  // Any other out-of-range code falls back to the facing direction rather than indexing past
  // TABLE.
  if (nCode < 0 || nCode > 9) return bFacingRight ? DIR_RIGHT : DIR_LEFT;
  // For example, code 5 gives DIR_UP_LEFT and code 9 from a list gives DIR_FORWARD.
  return TABLE[nCode];
}
