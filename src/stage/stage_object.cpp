/*
 * A stage object keeps its position as doubles with a hit size, and derives from them its right
 * and bottom edges, its tile span and its screen rectangle. Moves change m_dX or m_dY and then go
 * through CheckBoundsX/Y, which clamp or classify the object against the scroll axes and always
 * call UpdateEdgesX/Y, so the edges never lag behind a clamped position. Scaling rebuilds every
 * size from the stored base values and then keeps the centre in place. The hit-box, foot and
 * centre hooks do nothing in this class.
 */
#include "stage/stage_object.h"

#include <climits>
#include <cmath>

#include "data/stage.h"
#include "data/stage_file.h"
#include "persist/system_data.h"
#include "stage/stage_globals.h"

cStageObject::cStageObject() = default;

cStageObject::cStageObject(const cStageObject& other) = default;

cStageObject& cStageObject::operator=(const cStageObject& other) = default;

cStageObject::~cStageObject() = default;

// Assigns only the base-class part of another object.
void cStageObject::CopyBase(const cStageObject& o) { cStageObject::operator=(o); }

// These hooks are empty here, so SetScale and UpdateEdgesX/Y do nothing extra for a plain object.
void cStageObject::ScaleHitBoxes(int) {}
void cStageObject::KeepFootOnScale(int, int, int) {}
void cStageObject::UpdateHitBoxX() {}
void cStageObject::UpdateHitBoxY() {}
void cStageObject::SetCenter(int, int) {}
void cStageObject::ArriveAt(int, int, cFlowCommandState*) {}
void cStageObject::SetCenterX(int) {}
void cStageObject::ArriveAtX(int, cFlowCommandState*) {}
void cStageObject::SetCenterY(int) {}
void cStageObject::ArriveAtY(int, cFlowCommandState*) {}

void cStageObject::Init(int id, int side, int ownerKind, int layer, int graphic,
                        const cSafeVector<ANIMEFRAMELIST>* animeTable, int anime, int drawOffsetX, int drawOffsetY,
                        int hitWidth, int hitHeight, int drawWidth, int drawHeight, int facingRight, int moveType,
                        int cloneValue) {
  m_nId = id;
  m_nSide = side;
  m_nOwnerKind = ownerKind;
  m_nLayer = layer;
  m_nGraphic = graphic;
  // A new object has the largest int32 life.
  m_nLife = 0x7FFFFFFF;
  // Without an animation table, the animation state is left as it was.
  if (animeTable) {
    m_Anime.SetTable(*animeTable);
    m_Anime.Set(anime, 1);
  }
  // The base sizes are kept so that SetScale can rebuild the scaled ones.
  m_nDrawOffsetX = m_nBaseDrawOffsetX = drawOffsetX;
  m_nDrawOffsetY = m_nBaseDrawOffsetY = drawOffsetY;
  m_nHitWidth = m_nBaseHitWidth = hitWidth;
  m_nHitHeight = m_nBaseHitHeight = hitHeight;
  m_nDrawWidth = m_nBaseDrawWidth = drawWidth;
  m_nDrawHeight = m_nBaseDrawHeight = drawHeight;
  m_dSpeedX = m_dSpeedY = 0.0;
  m_dInertiaX = m_dInertiaY = 0.0;
  m_bActive = 0;
  m_bOnScreen = 0;
  m_bCondLatched = 0;
  m_bRight = facingRight;
  m_nCloneValue = static_cast<int16_t>(cloneValue);
  SetMoveType(moveType);
}

void cStageObject::SetMoveType(int type) {
  // Type 0 walks (fly kind 1). Types 1, 2 and 3 fly with fly kinds 0, 1 and 2. Any other type
  // keeps the current values.
  switch (type) {
    case 0:
      m_bFly = 0;
      m_nFlyKind = 1;
      break;
    case 1:
      m_bFly = 1;
      m_nFlyKind = 0;
      break;
    case 2:
      m_bFly = 1;
      m_nFlyKind = 1;
      break;
    case 3:
      m_bFly = 1;
      m_nFlyKind = 2;
      break;
    default: break;
  }
}

void cStageObject::UpdateEdgesX() {
  // The right edge is inclusive. For example, x = 10 with width 32 gives a right edge of 41.
  m_dRight = m_dX + m_nHitWidth - 1;
  UpdateHitBoxX();
  m_nTileLeft = TileOf(m_dX);
  m_nTileRight = TileOf(m_dRight);
}

void cStageObject::UpdateEdgesY() {
  m_dBottom = m_dY + m_nHitHeight - 1;
  UpdateHitBoxY();
  m_nTileTop = TileOf(m_dY);
  m_nTileBottom = TileOf(m_dBottom);
}

// Mode 0 clamps to the scroll limits. Mode 1 clamps to the stage range, or returns 1 outside the
// limits. Mode 2 clamps to the grid and returns 3, or returns 2 outside the stage and 1 outside
// the limits. Any other mode only updates the edges.
int cStageObject::CheckBoundsX(int mode) {
  const cScroll& ax = ScrollX();
  const int w = m_nHitWidth;
  // Left of a range when its minimum > x; right of it when x + w - 1 >= its maximum.
  auto outside = [&](double lo, double hi) { return lo > m_dX || m_dX + w - 1 >= hi; };
  int code = 0;
  switch (mode) {
    case 0:
      if (ax.m_nLowerLimit > m_dX)
        m_dX = ax.m_nLowerLimit;
      else if (m_dX + w - 1 >= ax.m_nUpperLimit)
        m_dX = int64_t{ax.m_nUpperLimit} - w;
      break;
    case 1:
      if (ax.m_nStageStart > m_dX)
        m_dX = ax.m_nStageStart;
      else if (m_dX + w - 1 >= ax.m_nStageEnd)
        m_dX = int64_t{ax.m_nStageEnd} - w;
      else if (outside(ax.m_nLowerLimit, ax.m_nUpperLimit))
        code = 1;
      break;
    case 2:
      if (m_dX < 0) {
        m_dX = 0;
        code = 3;
      } else if (m_dX + w - 1 >= ax.m_nGridExtent) {
        m_dX = int64_t{ax.m_nGridExtent} - w;
        code = 3;
      } else if (outside(ax.m_nStageStart, ax.m_nStageEnd)) {
        code = 2;
      } else if (outside(ax.m_nLowerLimit, ax.m_nUpperLimit)) {
        code = 1;
      }
      break;
    default: break;
  }
  UpdateEdgesX();
  return code;
}

// The codes for above and below are 1 and 4 for the limits, 2 and 5 for the stage, and 3 and 6 for
// the grid. In mode 2, an object at least m_nBorder blocks tall is neither clamped nor classified.
int cStageObject::CheckBoundsY(int mode) {
  const cScroll& ax = ScrollY();
  const int h = m_nHitHeight;
  auto above = [&](double lo) { return lo > m_dY; };
  auto below = [&](double hi) { return m_dY + h - 1 >= hi; };
  int code = 0;
  switch (mode) {
    case 0:
      if (above(ax.m_nLowerLimit))
        m_dY = ax.m_nLowerLimit;
      else if (below(ax.m_nUpperLimit))
        m_dY = int64_t{ax.m_nUpperLimit} - h;
      break;
    case 1:
      if (above(ax.m_nStageStart))
        m_dY = ax.m_nStageStart;
      else if (below(ax.m_nStageEnd))
        m_dY = int64_t{ax.m_nStageEnd} - h;
      else if (above(ax.m_nLowerLimit))
        code = 1;
      else if (below(ax.m_nUpperLimit))
        code = 4;
      break;
    case 2:
      if (h < ax.m_nBorder * 32 && m_dY < 0) {
        m_dY = 0;
        code = 3;
      } else if (h < ax.m_nBorder * 32 && below(ax.m_nGridExtent)) {
        m_dY = int64_t{ax.m_nGridExtent} - h;
        code = 6;
      } else if (h >= ax.m_nBorder * 32) {
        code = 0;
      } else if (above(ax.m_nStageStart)) {
        code = 2;
      } else if (below(ax.m_nStageEnd)) {
        code = 5;
      } else if (above(ax.m_nLowerLimit)) {
        code = 1;
      } else if (below(ax.m_nUpperLimit)) {
        code = 4;
      }
      break;
    default: break;
  }
  UpdateEdgesY();
  return code;
}

// The speed is clamped in place to plus or minus the limit, so the stored speed changes too.
void cStageObject::LimitSpeed(double& speed) {
  const double limit = g_Stage.m_dSpeedLimitStep;
  if (speed > limit)
    speed = limit;
  else if (speed < -limit)
    speed = -limit;
}

int cStageObject::StepX(int mode) {
  LimitSpeed(m_dSpeedX);
  m_dX += m_dSpeedX;
  return CheckBoundsX(mode);
}

int cStageObject::StepY(int mode) {
  LimitSpeed(m_dSpeedY);
  m_dY += m_dSpeedY;
  return CheckBoundsY(mode);
}

void cStageObject::ApplyGravity() {
  if (!m_bFly) m_dSpeedY += g_Stage.m_dGravityStep;
}

void cStageObject::ApplyFriction(double& speed, int enabled) const {
  if (!enabled) return;
  if (speed > 0) {
    speed -= m_dFriction;
    if (speed < 0) speed = 0;
  } else if (speed < 0) {
    speed += m_dFriction;
    if (speed > 0) speed = 0;
  }
}

// A walker's rectangle is its offset position minus the truncated scroll. A flier during an
// unfinished auto-scroll uses the exact scroll instead (across, only when it rides the scroll),
// and is one dot lower on the vertical axis. A flier without auto-scroll truncates its position
// and the scroll separately.
void cStageObject::UpdateScreenRect() {
  const cScroll& ax = ScrollX();
  const cScroll& ay = ScrollY();
  const double sx = ax.m_dPos;
  const double sy = ay.m_dPos;
  const int64_t offX = m_nDrawOffsetX;
  const int64_t offY = m_nDrawOffsetY;
  const int64_t walkLeft = TruncToInt64((m_dX - offX) - TruncToInt(sx));
  const int64_t walkTop = TruncToInt64((m_dY - offY) - TruncToInt(sy));
  int64_t left = walkLeft;
  int64_t top = walkTop;
  if (m_bFly) {
    if (ax.m_dAutoSpeed != 0.0 && !ax.m_bAtEdge)
      left = m_bScrollRide ? TruncToInt64(m_dX - sx) - offX : walkLeft;
    else
      left = TruncToInt64(m_dX) - TruncToInt(sx) - offX;
    if (ay.m_dAutoSpeed != 0.0 && !ay.m_bAtEdge)
      top = TruncToInt64(m_dY - sy) - offY + 1;
    else
      top = TruncToInt64(m_dY) - TruncToInt(sy) - offY;
  }
  SetScreenRect(left, top);
}

int cStageObject::IsOnScreenAxis(int ignoreX, int ignoreY) const {
  const double sx = ScrollX().m_dPos;
  const double sy = ScrollY().m_dPos;
  // The view is 640 by 480 dots from the scroll position; an axis that is asked to be ignored
  // always passes.
  if (!ignoreX && !(m_dRight >= sx && sx + 640 > m_dX)) return 0;
  if (!ignoreY && !(m_dBottom >= sy && sy + 480 > m_dY)) return 0;
  return 1;
}

int cStageObject::IsOnScreen() const { return IsOnScreenAxis(0, 0); }

// With wholeGrid, the object must lie inside the grid; without it, inside the stage range on both
// axes.
int cStageObject::IsInStage(int wholeGrid) const {
  const cScroll& ax = ScrollX();
  const cScroll& ay = ScrollY();
  if (wholeGrid) return m_dX >= 0 && m_dRight < ax.m_nGridExtent && m_dY >= 0 && m_dBottom < ay.m_nGridExtent;
  return m_dX >= ax.m_nStageStart && m_dRight < ax.m_nStageEnd && m_dY >= ay.m_nStageStart &&
         m_dBottom < ay.m_nStageEnd;
}

// An object on screen is never out of the area. Each enabled side counts its margin in 32-dot
// blocks from the view's edge, and touching the grid border also counts as out.
int cStageObject::IsOutOfArea(const cStageAreaSetting& a) const {
  if (m_bOnScreen) return 0;
  const cScroll& ax = ScrollX();
  const cScroll& ay = ScrollY();
  const double sx = ax.m_dPos;
  const double sy = ay.m_dPos;
  // Margins in dots in 64 bits, and the lines truncated there: a margin of any stored size keeps
  // its side, far out or far in.
  auto dots = [](int32_t blocks) { return static_cast<double>(int64_t{blocks} * 32); };
  if (a.m_nLeftOn && TruncToInt64(sx - dots(a.m_nLeftMargin)) >= m_dRight) return 1;
  if (a.m_nRightOn && TruncToInt64(sx + dots(a.m_nRightMargin) + 640) <= m_dX) return 1;
  if (a.m_nBottomOn && TruncToInt64(sy + dots(a.m_nBottomMargin) + 480) <= m_dY) return 1;
  if (a.m_nTopOn && TruncToInt64(sy - dots(a.m_nTopMargin)) >= m_dBottom) return 1;
  if (m_dX <= 0 || m_dRight >= ax.m_nGridExtent - 1 || m_dY <= 0 || m_dBottom >= ay.m_nGridExtent - 1) return 1;
  return 0;
}

// Power is split along the direction by the sum of absolute components. For example, dx 3, dy -1
// and power 8 give 6 and -2. Each part becomes a speed with the same sign, and the kept speed is
// zeroed unless the system keeps the previous Y.
void cStageObject::SplitImpact(double& impactX, double& impactY, int8_t power, double dx, double dy,
                               double* keptSpeed) {
  if (power == 0) return;
  if (!g_SystemData.ImpactKeepPrevY() && keptSpeed) *keptSpeed = 0.0;
  const double s = std::fabs(dx) + std::fabs(dy);
  if (s == 0.0) {
    impactX = impactY = 0.0;
    return;
  }
  const double px = power * dx / s;
  const double py = power * dy / s;
  const double n = g_Stage.m_dSubSteps;
  // n v^2 + v = 32 |p|, solved for the positive root; a stage without sub-steps gets no knock-back
  // rather than a division by zero.
  auto toSpeed = [n](double p) {
    if (p == 0.0 || n <= 0.0) return 0.0;
    // For example, n = 1 and p = 6 give (sqrt(769) - 1) / 2, which is about 13.4.
    const double v = (std::sqrt(1 + 128 * n * std::fabs(p)) - 1) / (2 * n);
    return p < 0 ? -v : v;
  };
  impactX = toSpeed(px);
  impactY = toSpeed(py);
}

// The argument is ignored, and the call goes to HitCornerBlocks.
int cStageObject::HitCornerBlocks2(int) { return HitCornerBlocks(); }

// The span is built around the centre pos + size/2, reaching out by half the size plus each
// non-zero length; a zero length leaves that side at the centre. For example, pos 100, size 32,
// before 16 and after 0 give 84 to 116. When both sides are asked for and both lengths are 0, the
// span is just the drawn size.
void cStageObject::CalcJudgeSpan(int& start, int& end, int pos, int size, int lenBefore, int lenAfter, int bothSides) {
  // The screen rectangle and the drawn size may lie anywhere in the int range.
  const int64_t half = size >> 1;
  const int64_t c = int64_t{pos} + half;
  if (bothSides && lenBefore == 0 && lenAfter == 0) {
    start = SaturateToInt32(c - half);
    end = SaturateToInt32(c + half);
    return;
  }
  start = SaturateToInt32(lenBefore != 0 ? c - half - lenBefore : c);
  end = SaturateToInt32(lenAfter != 0 ? c + half + lenAfter : c);
}

int cStageObject::JudgeRange(int pos, int size, int targetStart, int targetEnd, int targetOffset, int lenBefore,
                             int lenAfter, int bothSides, int vertical, const cStageObject& target) {
  int start = 0;
  int end = 0;
  CalcJudgeSpan(start, end, pos, size, lenBefore, lenAfter, bothSides);
  // The span must overlap the target's range after the offset moves it.
  int firstHolds = start <= int64_t{targetEnd} - targetOffset;
  // Vertically, when the target's hit height plus the offset reaches its drawn height, the upper
  // test drops the offset.
  if (!g_SystemData.PlainRangeJudge() && vertical &&
      TruncToInt64(target.m_dBottom - target.m_dY) + targetOffset + 1 >= target.m_nDrawHeight)
    firstHolds = start <= targetEnd;
  return firstHolds && int64_t{targetStart} + targetOffset <= end;
}

// Equal scales change nothing. Otherwise every size and offset becomes its base value times the
// new scale, saturated to int32, and then the centre, foot and hit-box hooks run.
void cStageObject::SetScale(int newScale, int oldScale, int keepFoot) {
  if (newScale == oldScale) return;
  // Sizes and offsets from a stage's boxes may lie anywhere in the int range; a large body keeps
  // the nearest of them.
  const int64_t s = newScale;
  m_nHitWidth = SaturateToInt32(s * m_nBaseHitWidth);
  m_nHitHeight = SaturateToInt32(s * m_nBaseHitHeight);
  m_nDrawOffsetX = SaturateToInt32(s * m_nBaseDrawOffsetX);
  m_nDrawOffsetY = SaturateToInt32(s * m_nBaseDrawOffsetY);
  m_nDrawWidth = SaturateToInt32(s * m_nBaseDrawWidth);
  m_nDrawHeight = SaturateToInt32(s * m_nBaseDrawHeight);
  KeepCentreXOnScale(newScale, oldScale);
  KeepFootOnScale(newScale, oldScale, keepFoot);
  ScaleHitBoxes(newScale);
}

void cStageObject::KeepCentreXOnScale(int newScale, int oldScale) {
  // For example, base width 32 going from scale 1 to 2 moves x back by 16, so the centre stays at
  // x + 16. The object is then clamped to the grid.
  m_dX -= static_cast<double>((int64_t{newScale} - oldScale) * (m_nBaseHitWidth / 2));
  CheckBoundsX(2);
}

// Moves the object as a scale change would, but leaves its sizes as they are.
void cStageObject::ScaleKeepPosition(int newScale, int oldScale, int keepFoot) {
  if (newScale == oldScale) return;
  KeepCentreXOnScale(newScale, oldScale);
  KeepFootOnScale(newScale, oldScale, keepFoot);
}
