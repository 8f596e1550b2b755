// The six formations and the placements that give each placed object its start, step and
// velocity. Angles: 0 left, 90 up, 180 right, 270 down.
#include <cmath>

#include "data/ed_shot.h"
#include "data/stage.h"
#include "data/stage_file.h"
#include "persist/system_data.h"
#include "stage/aim.h"
#include "stage/chara_base.h"
#include "stage/fire.h"
#include "stage/hero.h"
#include "stage/stage_globals.h"

namespace {

// Placements are worked out in 64 bits and held to the int range where stored: the shooter's
// rectangle and the placed size may lie anywhere in it, with bodies of any size under any boxes.
int t(double v) { return SaturateToInt32(TruncToInt64(v)); }
// Clamps a 64-bit sum to the int range, so positions far out saturate at the int limits instead of
// wrapping.
int Held(int64_t v) { return SaturateToInt32(v); }
// Every placement adds these scroll positions to the shooter's screen rectangle to get the placed
// objects' coordinates.
double SX() { return ScrollX().m_dPos; }
double SY() { return ScrollY().m_dPos; }
// An axis moves by itself only while it has a nonzero auto speed and has not reached its edge;
// AimAngleAtTarget leads its aim only then.
bool AxisRuns(const cScroll& a) { return a.m_dAutoSpeed != 0.0 && !a.m_bAtEdge; }

// The shooter's screen rectangle and draw size.
struct ScreenRect {
  // Held in 64 bits so that the sums of edges, halves and scroll below cannot overflow before Held
  // or t clamps them.
  int64_t L, T, R, B, W, H;
  explicit ScreenRect(const cStageObject& o)
      : L(o.m_rcScreen[0]),
        T(o.m_rcScreen[1]),
        R(o.m_rcScreen[2]),
        B(o.m_rcScreen[3]),
        W(o.m_nDrawWidth),
        H(o.m_nDrawHeight) {}
};

// Turns an angle in this file's convention into a velocity of length dSpeed: angle 0 gives
// (-dSpeed, 0), leftward, and 90 gives (0, -dSpeed), upward.
void SetVelocity(FIREPARAM& f, double angle) {
  const double a = angle * DEG_TO_RAD;
  f.dVelX = -std::cos(a) * f.dSpeed;
  f.dVelY = -std::sin(a) * f.dSpeed;
}

// Velocities of the straight placements by direction.
void DirectionVelocity(FIREPARAM& f) {
  // Directions are 2 left, 3 right, 6 up, 7 down, 8 up-left, 9 down-left, 10 up-right and 11
  // down-right, with each diagonal axis scaled by FIRE_K; any other value leaves the object still.
  const double S = f.dSpeed;
  const double SK = S * FIRE_K;
  switch (f.nDir) {
    case 2: f.dVelX = -S, f.dVelY = 0; break;
    case 3: f.dVelX = S, f.dVelY = 0; break;
    case 6: f.dVelX = 0, f.dVelY = -S; break;
    case 7: f.dVelX = 0, f.dVelY = S; break;
    case 8: f.dVelX = -SK, f.dVelY = -SK; break;
    case 9: f.dVelX = -SK, f.dVelY = SK; break;
    case 10: f.dVelX = SK, f.dVelY = -SK; break;
    case 11: f.dVelX = SK, f.dVelY = SK; break;
    default: f.dVelX = f.dVelY = 0; break;
  }
}

// A direction outside the eight is taken as straight ahead.
int PlacedDirection(const FIREPARAM& f, const cCharaBase& shooter) {
  const int d = f.nDir;
  // For example, a shooter facing right given direction 0 places as 3.
  if (d == 2 || d == 3 || (d >= 6 && d <= 11)) return d;
  return shooter.m_bRight ? 3 : 2;
}

// The muzzle point M of the direction, before offsets.
void MuzzlePoint(int& mx, int& my, int dir, int w, int h, const cCharaBase& shooter) {
  // The result is the top-left of a w by h object set flush against the shooter: for 3 it starts
  // one pixel past the right edge, for 2 it ends on the left edge, and for 6 and 7 it sits centred
  // above or below. Example: direction 3, L 100, R 131, T 50, H 32, an 8 by 8 object and no scroll
  // gives (132, 62).
  const ScreenRect r(shooter);
  const double K = FIRE_K;
  const int64_t sx = t(SX());
  const int64_t sy = t(SY());
  const int64_t W2 = r.W >> 1, H2 = r.H >> 1, w2 = w >> 1, h2 = h >> 1;
  const int64_t sideY = sy + H2 + r.T - h2;
  // The diagonal corners push the centred point out by FIRE_K times the half-extents of shooter
  // and object: x8 and y8 toward left and top, x10 and y9 toward right and bottom.
  const int x8 = t(W2 + sx + r.L + (1 - W2 - w2) * K - w2);
  const int x10 = t(W2 + sx + r.L + K * (r.R + w2 - W2 - r.L + 1) - w2);
  const int y8 = t(sy + r.T + H2 - (h2 + H2) * K - h2);
  const int y9 = t(sy + r.T + H2 + K * (r.B + h2 - r.T - H2 + 1) - h2);
  int64_t x = 0;
  int64_t y = 0;
  switch (dir) {
    case 2: x = sx + r.L - w + 1, y = sideY; break;
    case 3: x = sx + r.R + 1, y = sideY; break;
    case 6: x = sx + W2 + r.L - w2, y = sy + r.T - h; break;
    case 7: x = sx + W2 + r.L - w2, y = sy + r.B + 1; break;
    case 8: x = x8, y = y8; break;
    case 9: x = x8, y = y9; break;
    case 10: x = x10, y = y8; break;
    // Direction 11 and any value not caught above take the lower-right corner; the callers here
    // pass only values from PlacedDirection.
    default: x = x10, y = y9; break;
  }
  mx = Held(x);
  my = Held(y);
}

// The placements that call this do so last, so the offsets move the finished base while the steps
// stay unchanged.
void AddOffsets(FIREPARAM& f) {
  f.nBaseX = Held(int64_t{f.nBaseX} + f.nOffsetX);
  f.nBaseY = Held(int64_t{f.nBaseY} + f.nOffsetY);
}

// The next object's place along a step.
void Advance(int32_t& x, int32_t& y, int stepX, int stepY) {
  x = Held(int64_t{x} + stepX);
  y = Held(int64_t{y} + stepY);
}

// Spawns N objects from the base along the step.
void SpawnRow(cSafeList<cShot>& shots, cCharaBase& shooter, const cFlowCommand& cmd, cEdShot& p, FIREPARAM& f) {
  // The row starts at the base and each next object is advanced by the step; a count of zero or
  // less spawns none.
  f.nX = f.nBaseX;
  f.nY = f.nBaseY;
  for (int i = 0; i < p.m_cCount; ++i) {
    SpawnAtFormation(shots, f, shooter, cmd, p);
    Advance(f.nX, f.nY, f.nStepX, f.nStepY);
  }
}

// A nonzero extra angle or aiming sends the straight formations through the angled placements.
bool Angled(const FIREPARAM& f, const cEdShot& p) { return f.nAngle != 0 || p.m_cAim; }

// The lightning's column count, at most the editor's 50: a stored count past it would overflow the
// centring shift and create objects by the ten thousand.
constexpr int LIGHTNING_COLUMNS_MAX = 50;
// A count below 2 gets no centring shift in PlaceLightning, and 0 or less spawns nothing in
// FormationLightning.
int LightningColumns(const cEdShot& p) {
  const int cols = p.m_sFormParam[1];
  return cols > LIGHTNING_COLUMNS_MAX ? LIGHTNING_COLUMNS_MAX : cols;
}

}  // namespace

// 0 picks the shooter's target in slot m_cFormSlot, 1 the first hero (null when there is none) and
// 2 the shooter itself; any other value gives null, and the formations needing a target then spawn
// nothing.
cCharaBase* FormationTarget(cCharaBase& shooter, const cEdShot& p) {
  switch (p.m_cFormTarget) {
    case 0: return shooter.m_Targets.At(p.m_cFormSlot);
    case 1: return g_Heroes.empty() ? nullptr : &g_Heroes.At(0);
    case 2: return &shooter;
    default: return nullptr;
  }
}

// Sets only the base; callers that spread objects set the velocity afterwards.
void PlaceMuzzle(FIREPARAM& f, cEdShot&, cCharaBase& shooter) {
  MuzzlePoint(f.nBaseX, f.nBaseY, PlacedDirection(f, shooter), f.nWidth, f.nHeight, shooter);
  AddOffsets(f);
}

void PlaceLineA(FIREPARAM& f, cEdShot& p, cCharaBase& shooter) {
  const int dir = PlacedDirection(f, shooter);
  int mx = 0;
  int my = 0;
  MuzzlePoint(mx, my, dir, f.nWidth, f.nHeight, shooter);
  // The row runs across the direction, spaced by G plus the object size, with G being 16 per unit
  // of the first form parameter; the base moves back N-1 half-spacings so the row centres on the
  // muzzle. Example: 3 objects, parameter 1, height 8, direction 3: step 24, base my-24, so the
  // objects sit at my-24, my and my+24.
  const int64_t n1 = p.m_cCount - 1;
  const int64_t G = p.m_sFormParam[0] * 16;
  const int64_t g = p.m_sFormParam[0] * 8;
  const int64_t w = f.nWidth;
  const int64_t h = f.nHeight;
  const double K = FIRE_K;
  switch (dir) {
    case 2:
    case 3:
      f.nBaseX = mx;
      f.nBaseY = Held(my - n1 * (g + (h >> 1)));
      f.nStepX = 0;
      f.nStepY = Held(G + h);
      break;
    case 6:
    case 7:
      f.nBaseX = Held(mx - n1 * (g + (w >> 1)));
      f.nBaseY = my;
      f.nStepX = Held(G + w);
      f.nStepY = 0;
      break;
    default: {
      // Diagonal rows: centred with K, stepped by whole cells.
      const double ex = K * n1 * (g + (w >> 1));
      const double ey = K * n1 * (g + (h >> 1));
      // Directions 8 and 11 lay the row from lower left to upper right, so it starts below the
      // muzzle and steps upward; 9 and 10 start above and step downward.
      const bool rising = dir == 8 || dir == 11;
      f.nBaseX = t(mx - ex);
      f.nBaseY = rising ? t(my + ey) : t(my - ey);
      f.nStepX = Held(G + w);
      f.nStepY = Held(rising ? -(G + h) : G + h);
      break;
    }
  }
  // DirectionVelocity reads nDir, so the placed direction goes there just for this call and the
  // caller's value is restored; the angled placements later call DirectionAngle with that original
  // value.
  const int saved = f.nDir;
  f.nDir = dir;
  DirectionVelocity(f);
  f.nDir = saved;
  AddOffsets(f);
}

void PlaceLineB(FIREPARAM& f, cEdShot& p, cCharaBase& shooter) {
  const ScreenRect r(shooter);
  const int dir = PlacedDirection(f, shooter);
  const int64_t sx = t(SX());
  const int64_t G = p.m_sFormParam[0] * 16;
  const int64_t w = f.nWidth;
  const int64_t h = f.nHeight;
  // The column stacks upward from the shooter's bottom edge: the first object's bottom lines up
  // with the shooter's, and each next object sits G plus h higher.
  f.nBaseY = Held(t(SY()) + r.B - h + 1);
  f.nStepX = 0;
  f.nStepY = Held(-(G + h));
  const int left = Held(sx + r.L - w + 1);
  const int right = Held(sx + r.R + 1);
  // Left-going directions put the column against the left side and right-going ones against the
  // right; straight up or down follows the facing.
  if (dir == 2 || dir == 8 || dir == 9)
    f.nBaseX = left;
  else if (dir == 3 || dir == 10 || dir == 11)
    f.nBaseX = right;
  else
    f.nBaseX = shooter.m_bRight ? right : left;
  const int saved = f.nDir;
  f.nDir = dir;
  DirectionVelocity(f);
  f.nDir = saved;
  AddOffsets(f);
}

void PlaceCentre(FIREPARAM& f, cEdShot&, cCharaBase& shooter) {
  const ScreenRect r(shooter);
  // Centres the object on the shooter and adds the offsets directly; steps and velocity are left
  // as they are.
  f.nBaseX = Held(TruncToInt64(r.L + (r.W >> 1) + SX() - (f.nWidth >> 1)) + f.nOffsetX);
  f.nBaseY = Held(TruncToInt64(r.T + (r.H >> 1) + SY() - (f.nHeight >> 1)) + f.nOffsetY);
}

void PlaceLightning(FIREPARAM& f, cEdShot& p, cCharaBase& shooter, const cCharaBase& target) {
  const int dir = PlacedDirection(f, shooter);
  const ScreenRect tr(target);
  const double K = FIRE_K;
  const double sx = SX();
  const double sy = SY();
  const int64_t w = f.nWidth;
  const int64_t h = f.nHeight;
  // u is the gap between objects, 16 per unit of the first form parameter, dropped when the system
  // data asks for lightning without interval.
  const int64_t u = g_SystemData.LightningWithoutInterval() ? 0 : p.m_sFormParam[0] * 16;
  const int64_t cx = tr.L + (tr.W >> 1);
  const int64_t cy = tr.T + (tr.H >> 1);
  switch (dir) {
    case 2:
    case 3:
      // Straight lines start at the edge opposite their direction, 640 or 480 from the scroll
      // position, line up with the target's centre and step by object size plus gap.
      f.nBaseX = dir == 2 ? t(sx + 640 - w) : t(sx);
      f.nBaseY = Held(t(sy) + (tr.H >> 1) + tr.T - (h >> 1));
      f.nStepX = Held(dir == 2 ? -(w + u) : w + u);
      f.nStepY = 0;
      break;
    case 6:
    case 7:
      f.nBaseX = Held(t(sx) + (tr.W >> 1) + tr.L - (w >> 1));
      f.nBaseY = dir == 6 ? t(sy + 480 - h) : t(sy);
      f.nStepX = 0;
      f.nStepY = Held(dir == 6 ? -(h + u) : h + u);
      break;
    default: {
      const bool leftward = dir == 8 || dir == 9;
      const bool upward = dir == 8 || dir == 10;
      // a and b are the target centre's distances from the side and from the top or bottom edge
      // the line starts at; the nearer edge becomes the start, shifted so that equal x and y
      // travel reaches the centre. Example: direction 8, cx 600, cy 100 gives a 40 and b 380, so
      // the line starts at the right edge, 40 below the centre's row.
      const int64_t a = leftward ? 640 - cx : cx;
      const int64_t b = upward ? 480 - cy : cy;
      if (a < b) {
        f.nBaseX = leftward ? t(sx + 640 - w) : t(sx);
        f.nBaseY = upward ? t(sy + cy + a - h) : t(sy + cy - a);
      } else {
        f.nBaseX = leftward ? t(sx + cx + b - w) : t(sx + a - b);
        f.nBaseY = upward ? t(sy + 480 - h) : t(sy);
      }
      f.nStepX = leftward ? t(-K * (w + u)) : t(K * (w + u));
      f.nStepY = upward ? t(-K * (h + u)) : t(K * (h + u));
      break;
    }
  }
  // Parallel columns are c apart, 16 per unit of the third form parameter, and the base shifts
  // back by fs to centre them: 3 columns with c 16 give offsets -16, 0 and 16, while 4 give -24,
  // -8, 8 and 24.
  f.nColStepX = f.nColStepY = 0;
  const int cols = LightningColumns(p);
  if (cols >= 2) {
    const int p3 = p.m_sFormParam[2];
    const int c = p3 * 16;
    const int e = ((cols - 1) >> 1) * c;
    const int fs = (cols & 1) ? e : e + p3 * 8;
    switch (dir) {
      case 2:
      case 3:
        f.nColStepY = c;
        f.nBaseY = Held(int64_t{f.nBaseY} - fs);
        break;
      case 6:
      case 7:
        f.nColStepX = c;
        f.nBaseX = Held(int64_t{f.nBaseX} - fs);
        break;
      // Diagonals 8 and 11 lay their columns toward the upper right, the others toward the lower
      // right, with each axis scaled by FIRE_K.
      case 8:
      case 11:
        f.nColStepX = t(c * K);
        f.nColStepY = t(-c * K);
        f.nBaseX = Held(int64_t{f.nBaseX} - t(K * fs));
        f.nBaseY = Held(int64_t{f.nBaseY} + t(K * fs));
        break;
      default:
        f.nColStepX = t(c * K);
        f.nColStepY = t(c * K);
        f.nBaseX = Held(int64_t{f.nBaseX} - t(K * fs));
        f.nBaseY = Held(int64_t{f.nBaseY} - t(K * fs));
        break;
    }
  }
  const int saved = f.nDir;
  f.nDir = dir;
  DirectionVelocity(f);
  f.nDir = saved;
  AddOffsets(f);
}

// Puts the object on a ring around the shooter's centre whose reach comes from the vertical (r)
// and horizontal (q) distances out past the edges, scaled by FIRE_K. The 225 turn fits this file's
// angles: with r equal to q, angle 0 lands left of the centre on its row and 90 lands straight
// above it.
void RotateAroundShooter(FIREPARAM& f, const cCharaBase& shooter, double angle) {
  const ScreenRect s(shooter);
  const double K = FIRE_K;
  const int64_t w2 = f.nWidth >> 1;
  const int64_t h2 = f.nHeight >> 1;
  const double r = (s.B + h2 - s.T - (s.H >> 1) + 1) * K;
  const double q = K * (w2 + s.R - s.L - (s.W >> 1) + 1);
  const double b = (angle + 225) * DEG_TO_RAD;
  f.nBaseX = t(s.L + (s.W >> 1) + SX() + r * std::sin(b) + q * std::cos(b) - w2);
  f.nBaseY = t(s.T + (s.H >> 1) + SY() + q * std::sin(b) - r * std::cos(b) - h2);
}

int AimAngleAtTarget(double x, double y, cCharaBase& shooter, cEdShot& p, FIREPARAM& f) {
  const cCharaBase* target = shooter.m_Targets.At(p.m_cFormSlot);
  // With no target, the shot goes straight ahead by facing: 180 to the right or 0 to the left.
  if (!target) return shooter.m_bRight ? 180 : 0;
  const ScreenRect tr(*target);
  // The plain aim holds when no axis auto-scrolls, when the shot rides the scroll itself, or when
  // the target does not ride it.
  const bool plain = (!AxisRuns(ScrollX()) && !AxisRuns(ScrollY())) || p.m_cScrollRide || !target->m_bScrollRide;
  if (plain) {
    const double dx = t(SX()) + (tr.W >> 1) + tr.L - x;
    const double dy = t(SY()) + (tr.H >> 1) + tr.T - y;
    // atan2 of the offset to the target centre, plus 180 to fit this file's angles and plus 0.5
    // before truncation to round; a target straight to the right gives 180.
    return t(std::atan2(dy, dx) * AIM_RAD_TO_DEG + 180 + 0.5);
  }
  // The target rides the auto-scroll: aim where it will be when the shot arrives.
  const double n = g_Stage.m_dSubSteps;
  // The speed per sub-step is the shot speed, grown per clone, times 0.1 and divided by the
  // sub-step count; CalcAimSpeed returns the velocity that meets the moving target.
  const double speed = (p.m_sSpeed + p.m_sSpeedPerClone * f.nClone) * 0.1 / n;
  double vx = 0.0;
  double vy = 0.0;
  int dir = 0;
  CalcAimSpeed(vx, vy, dir, target, x - t(SX()), y - t(SY()), tr.L + (tr.W >> 1), tr.T + (tr.H >> 1), speed,
               p.m_cScrollRide, 0, 0);
  // The formation's speed is overwritten with the magnitude of that lead velocity, back in
  // per-step units, so the shot flies as the aim assumed.
  f.dSpeed = std::sqrt(vx * vx + vy * vy) * n;
  return t(std::atan2(vy, vx) * AIM_RAD_TO_DEG + 180);
}

void PlaceMuzzleAngled(FIREPARAM& f, cEdShot& p, cCharaBase& shooter) {
  // Without rotation, the angle does not change the position, and the plain muzzle is used.
  if (!p.m_cRotate) {
    PlaceMuzzle(f, p, shooter);
    return;
  }
  const ScreenRect r(shooter);
  double a = p.m_cAim ? AimAngleAtTarget(t(SX()) + (r.W >> 1) + f.nOffsetX + r.L,
                                         t(SY()) + (r.H >> 1) + f.nOffsetY + r.T, shooter, p, f)
                      : DirectionAngle(f.nDir);
  a += f.nAngle;
  RotateAroundShooter(f, shooter, a);
  AddOffsets(f);
}

void PlaceLineAAngled(FIREPARAM& f, cEdShot& p, cCharaBase& shooter) {
  const int w = f.nWidth;
  const int h = f.nHeight;
  if (!p.m_cRotate) {
    // Positions come from the straight row and only the velocity turns, aimed from the first
    // object's centre or along the direction, plus the extra angle.
    PlaceLineA(f, p, shooter);
    const double a = p.m_cAim
                         ? AimAngleAtTarget(int64_t{f.nBaseX} + (w >> 1), int64_t{f.nBaseY} + (h >> 1), shooter, p, f)
                         : DirectionAngle(f.nDir);
    SetVelocity(f, a + f.nAngle);
    return;
  }
  const ScreenRect r(shooter);
  double a = p.m_cAim ? AimAngleAtTarget(t(SX()) + (r.W >> 1) + f.nOffsetX + r.L,
                                         t(SY()) + (r.H >> 1) + f.nOffsetY + r.T, shooter, p, f) +
                            f.nAngle
                      : f.nAngle + DirectionAngle(f.nDir);
  RotateAroundShooter(f, shooter, a);
  // The ring point becomes the first object's base; when aiming, the angle is taken again from
  // there so the row faces the target.
  if (p.m_cAim)
    a = AimAngleAtTarget(int64_t{f.nOffsetX} + (w >> 1) + f.nBaseX, int64_t{f.nOffsetY} + (h >> 1) + f.nBaseY, shooter,
                         p, f) +
        f.nAngle;
  const double s = std::sin(a * DEG_TO_RAD);
  const double c = std::cos(a * DEG_TO_RAD);
  const int n1 = p.m_cCount - 1;
  const int e = p.m_sFormParam[0] * 8;
  const int fl = p.m_sFormParam[0] * 16;
  // The step is perpendicular to the flight direction (-cos, -sin), with its sign picked by
  // whether sin and cos agree; the base moves back N-1 half-steps so the row centres on the ring
  // point.
  if ((s >= 0) == (c >= 0)) {
    f.nBaseX = t(f.nBaseX - s * (e + (w >> 1)) * n1);
    f.nStepX = t(s * (fl + w));
    f.nBaseY = t(c * (e + (h >> 1)) * n1 + f.nBaseY);
    f.nStepY = t(c * (-fl - h));
  } else {
    f.nBaseX = t(s * (e + (w >> 1)) * n1 + f.nBaseX);
    f.nStepX = t(s * (-fl - w));
    f.nBaseY = t(f.nBaseY - c * (e + (h >> 1)) * n1);
    f.nStepY = t(c * (fl + h));
  }
  AddOffsets(f);
  SetVelocity(f, a);
}

void PlaceLineBAngled(FIREPARAM& f, cEdShot& p, cCharaBase& shooter) {
  PlaceLineB(f, p, shooter);
  // This velocity replaces the one PlaceLineB set, and the extra angle is added in both cases.
  const double a = p.m_cAim ? AimAngleAtTarget(int64_t{f.nBaseX} + (f.nWidth >> 1),
                                               int64_t{f.nBaseY} + (f.nHeight >> 1), shooter, p, f)
                            : DirectionAngle(f.nDir);
  SetVelocity(f, a + f.nAngle);
}

void PlaceLightningAngled(FIREPARAM& f, cEdShot& p, cCharaBase& shooter, const cCharaBase& target) {
  PlaceLightning(f, p, shooter, target);
  // Only the velocity turns; the positions stay those of the unrotated lightning.
  SetVelocity(f, DirectionAngle(f.nDir) + f.nAngle);
}

void FormationStraightA(cSafeList<cShot>& shots, cCharaBase& shooter, const cFlowCommand& cmd, cEdShot& p,
                        FIREPARAM& f) {
  if (Angled(f, p))
    PlaceLineAAngled(f, p, shooter);
  else
    PlaceLineA(f, p, shooter);
  SpawnRow(shots, shooter, cmd, p, f);
}

void FormationStraightB(cSafeList<cShot>& shots, cCharaBase& shooter, const cFlowCommand& cmd, cEdShot& p,
                        FIREPARAM& f) {
  if (Angled(f, p))
    PlaceLineBAngled(f, p, shooter);
  else
    PlaceLineB(f, p, shooter);
  SpawnRow(shots, shooter, cmd, p, f);
}

void FormationSpread(cSafeList<cShot>& shots, cCharaBase& shooter, const cFlowCommand& cmd, cEdShot& p, FIREPARAM& f) {
  if (Angled(f, p))
    PlaceMuzzleAngled(f, p, shooter);
  else
    PlaceMuzzle(f, p, shooter);
  const double c = p.m_cAim ? AimAngleAtTarget(int64_t{f.nBaseX} + (f.nWidth >> 1),
                                               int64_t{f.nBaseY} + (f.nHeight >> 1), shooter, p, f)
                            : DirectionAngle(f.nDir);
  const int N = p.m_cCount;
  const int p1 = p.m_sFormParam[0];
  // The fan centres on the aim or direction plus the extra angle, with objects p1 degrees apart: 3
  // objects with p1 10 fly at -10, 0 and +10 from it, and 4 at -15, -5, 5 and 15. All start from
  // the same base point.
  double a = c + f.nAngle - p1 * ((N & 1) ? N / 2 : N / 2 - 0.5);
  f.nX = f.nBaseX;
  f.nY = f.nBaseY;
  for (int i = 0; i < N; ++i) {
    SetVelocity(f, a);
    SpawnAtFormation(shots, f, shooter, cmd, p);
    a += p1;
  }
}

void FormationLightning(cSafeList<cShot>& shots, cCharaBase& shooter, const cFlowCommand& cmd, cEdShot& p,
                        FIREPARAM& f) {
  const cCharaBase* target = FormationTarget(shooter, p);
  if (!target) return;
  if (f.nAngle != 0)
    PlaceLightningAngled(f, p, shooter, *target);
  else
    PlaceLightning(f, p, shooter, *target);
  f.nX = f.nBaseX;
  f.nY = f.nBaseY;
  const int cols = LightningColumns(p);
  for (int i = 0; i < p.m_cCount; ++i) {
    // Each row works on a copy, so stepping along the columns leaves the row's base in place; the
    // row then advances by the main step.
    FIREPARAM column = f;
    for (int j = 0; j < cols; ++j) {
      SpawnAtFormation(shots, column, shooter, cmd, p);
      Advance(column.nX, column.nY, column.nColStepX, column.nColStepY);
    }
    Advance(f.nX, f.nY, f.nStepX, f.nStepY);
  }
}

void FormationExplosion(cSafeList<cShot>& shots, cCharaBase& shooter, const cFlowCommand& cmd, cEdShot& p,
                        FIREPARAM& f) {
  PlaceCentre(f, p, shooter);
  f.nX = f.nBaseX;
  f.nY = f.nBaseY;
  const int N = p.m_cCount;
  // The objects are spread evenly around a full circle starting at the direction plus the extra
  // angle; a count of 0 or less never reaches the division.
  double a = DirectionAngle(f.nDir) + f.nAngle;
  for (int i = 0; i < N; ++i) {
    SetVelocity(f, a);
    SpawnAtFormation(shots, f, shooter, cmd, p);
    a += 360.0 / N;
  }
}

void FormationSurround(cSafeList<cShot>& shots, cCharaBase& shooter, const cFlowCommand& cmd, cEdShot& p,
                       FIREPARAM& f) {
  const cCharaBase* target = FormationTarget(shooter, p);
  if (!target) return;
  PlaceCentre(f, p, shooter);
  const ScreenRect tr(*target);
  const int cx = t(tr.L + (tr.W >> 1) + SX() - (f.nWidth >> 1) + f.nOffsetX);
  // cx and cy are the top-left that centres the object on the target, offsets included.
  const int cy = t(tr.T + (tr.H >> 1) + SY() - (f.nHeight >> 1) + f.nOffsetY);
  const double D = p.m_sFormParam[0] * 16;
  const int N = p.m_cCount;
  double a = DirectionAngle(f.nDir) + f.nAngle;
  for (int i = 0; i < N; ++i) {
    // Each object starts D along the cosine and sine of its angle, which in this file's angles is
    // the side opposite its direction, so SetVelocity sends it back through the centre: angle 0
    // with D 32 starts 32 to the right and flies left.
    f.nX = Held(int64_t{t(D * std::cos(a * DEG_TO_RAD) + 0.5)} + cx);
    f.nY = Held(int64_t{t(D * std::sin(a * DEG_TO_RAD) + 0.5)} + cy);
    SetVelocity(f, a);
    SpawnAtFormation(shots, f, shooter, cmd, p);
    a += 360.0 / N;
  }
}
