// A sword follows its owner through the entries of its sword type.
#include "data/database.h"
#include "data/db_records.h"
#include "data/stage.h"
#include "data/stage_file.h"
#include "stage/chara_base.h"
#include "stage/shot.h"
#include "stage/stage_globals.h"

// Returns 1 when the sword should end (its owner is gone, its current entry is missing, or the
// entry after a finished one does not exist) and 0 while it goes on. Each call sets the facing,
// places the blade against the owner's screen rectangle by the entry's position kind, adds the
// scaled offset, clamps the blade and counts the tick.
int cShot::UpdateSword() {
  cCharaBase* owner = FindCharaById(m_nShooterId);
  if (!owner) return 1;
  const cSwordTypeEntry* e = FindSwordEntry(m_Def.m_cMoveType, m_nSwordEntry);
  if (!e) return 1;
  owner->UpdateScreenRect();
  m_bRight = owner->m_bRight;
  const int size = m_Def.m_cSize;
  // The tick goes back to 0 each time the sword moves to its next entry, so sizes are taken afresh
  // from every entry, scaled by the shot's size.
  if (m_nTick == 0) {
    m_nBaseDrawWidth = m_nBaseHitWidth = e->m_nWidth;
    m_nBaseDrawHeight = m_nBaseHitHeight = e->m_nHeight;
    m_nDrawWidth = m_nHitWidth = SaturateToInt32(int64_t{size} * e->m_nWidth);
    m_nDrawHeight = m_nHitHeight = SaturateToInt32(int64_t{size} * e->m_nHeight);
    // The contact box follows the entry's blade too.
    m_nBaseHitBoxWidth = e->m_nWidth;
    m_nBaseHitBoxHeight = e->m_nHeight;
    m_nHitBoxWidth = m_nHitWidth;
    m_nHitBoxHeight = m_nHitHeight;
  }
  // In 64 bits: the owner's rectangle and the blade's size may lie anywhere in the int range.
  const int64_t L = owner->m_rcScreen[0];
  const int64_t T = owner->m_rcScreen[1];
  const int64_t R = owner->m_rcScreen[2];
  const int64_t B = owner->m_rcScreen[3];
  const int64_t OW = owner->m_nDrawWidth;
  const int64_t OH = owner->m_nDrawHeight;
  const double sx = ScrollX().m_dPos;
  const double sy = ScrollY().m_dPos;
  const int64_t DW = m_nDrawWidth;
  const int64_t DH = m_nDrawHeight;
  double x = m_dX;
  double y = m_dY;
  switch (e->m_nPosKind) {
    case 0:
      // Kind 0 puts the blade in front of the owner: facing right, it starts one dot past the
      // owner's right edge; facing left, its right edge sits one dot left of the owner's left
      // edge. Vertically it is centred on the owner's drawn height.
      x = owner->m_bRight ? sx + R + 1 : sx + L - DW;
      y = T + (OH >> 1) + sy - (DH >> 1);
      break;
    case 1:
      // Kind 1 puts the blade behind the owner, so the sword faces away from the owner.
      m_bRight = !owner->m_bRight;
      x = owner->m_bRight ? sx + L - DW : sx + R + 1;
      y = T + (OH >> 1) + sy - (DH >> 1);
      break;
    case 2:
      // Kind 2 centres the blade over the owner with its bottom on the owner's top edge; kind 3
      // puts it just under the owner's bottom edge.
      x = L + (OW >> 1) + sx - (DW >> 1);
      y = T + sy - DH;
      break;
    case 3:
      x = L + (OW >> 1) + sx - (DW >> 1);
      y = sy + B + 1;
      break;
    default: break;
  }
  const int64_t ox = int64_t{size} * e->m_nOfsX;
  const int64_t oy = int64_t{size} * e->m_nOfsY;
  // The offset is mirrored only while the sword faces right and the entry asks for it on that
  // axis.
  x += m_bRight && e->m_nMirrorX ? -ox : ox;
  y += m_bRight && e->m_nMirrorY ? -oy : oy;
  m_dX = x;
  m_dY = y;
  ClampX();
  CheckBoundsY(2);
  // The entry's time counts 6 ticks per sub-step. For example, time 2 with 4 sub-steps keeps the
  // entry for 48 calls and moves on at the 49th.
  if (++m_nTick <= e->m_nTime * g_Stage.m_nSubSteps * 6) return 0;
  m_nTick = 0;
  const cSwordTypeEntry* next = FindSwordEntry(m_Def.m_cMoveType, ++m_nSwordEntry);
  return next ? 0 : 1;
}
