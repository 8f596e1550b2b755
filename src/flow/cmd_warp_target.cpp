/*
 * The warp command moves a character by a distance in a direction, to the side of one of its four
 * targets, or to a point given relative to itself, to the stage or to the screen, and takes the
 * move back when the new place leaves the stage or meets a block. ExecWarp saves the position and
 * edges, lets Offset or WarpToPoint change the coordinates, refreshes the edges and screen
 * rectangle, then tests and may restore them. The set-target command picks a character by one of
 * eleven rules and stores it through SetTargetSlot, which keeps a back-link on the held character
 * that names the holder and the slot.
 */
#include "flow/cmd_warp_target.h"

#include <cstdint>

#include "data/ed_move.h"
#include "data/flow_command.h"
#include "flow/cmd_move.h"
#include "persist/system_data.h"
#include "stage/block_collision.h"
#include "stage/chara_base.h"
#include "stage/hero.h"
#include "stage/scene_play.h"
#include "stage/search.h"
#include "stage/stage_globals.h"

namespace {

// One over the square root of two, so a diagonal step covers `d` in all: for d = 16 each axis
// moves about 11.31 dots.
const double WARP_DIAGONAL = 1.0 / 1.4142135623730951;

// Moves by `d` dots in direction `dir`; false for a code that is no direction.
bool Offset(double& x, double& y, int dir, double d, bool& movedX, bool& movedY) {
  const double k = d * WARP_DIAGONAL;
  double dx = 0;
  double dy = 0;
  switch (dir) {
    case DIR_LEFT: dx = -d; break;
    case DIR_RIGHT: dx = d; break;
    case DIR_UP: dy = -d; break;
    case DIR_DOWN: dy = d; break;
    case DIR_UP_LEFT: dx = -k, dy = -k; break;
    case DIR_DOWN_LEFT: dx = -k, dy = k; break;
    case DIR_UP_RIGHT: dx = k, dy = -k; break;
    case DIR_DOWN_RIGHT: dx = k, dy = k; break;
    default: return false;
  }
  // Only the axes that changed are reported, so the caller refreshes just those edges; an unknown
  // code returns before either flag is touched.
  movedX = dir != DIR_UP && dir != DIR_DOWN;
  movedY = dir != DIR_LEFT && dir != DIR_RIGHT;
  x += dx;
  y += dy;
  return true;
}

// The point of the record in mode 5: each used axis is set, the others stay.
void WarpToPoint(cCharaBase& c, cEdMove& m, int fromStatus) {
  // Unit 0 counts 32-dot blocks plus dots, aimed at the block's middle (a = 16): block 3, dot 5
  // gives o = 101. Unit 1 takes the two values as plain dots with no half-block added.
  auto offset = [&m](int blocks, int dots, int& o, int& a) {
    if (m.m_cUnit == 0) {
      o = blocks * 32 + dots, a = 16;
    } else if (m.m_cUnit == 1) {
      o = blocks + dots, a = 0;
    } else {
      o = 0, a = 16;
    }
  };
  int ox = 0;
  int ax = 16;
  int oy = 0;
  int ay = 16;
  if (m.m_cUseX) offset(m.m_sTargetX, m.m_sTargetDotX, ox, ax);
  if (m.m_cUseY) offset(m.m_sTargetY, m.m_sTargetDotY, oy, ay);
  const bool useX = m.m_cUseX != 0;
  const bool useY = m.m_cUseY != 0;
  const bool foot = UseFootPoint(m.m_cYPoint, c.m_bFly) != 0;
  const cScroll& sx = ScrollX();
  const cScroll& sy = ScrollY();
  switch (m.m_cCoordMode) {
    case 0:
      // Mirroring applies only while facing right, so one record can send a character to either
      // side.
      if (c.m_bRight) {
        if (m.m_cMirrorX) ox = -ox;
        if (m.m_cMirrorY) oy = -oy;
      }
      if (useX) c.m_dX += ox;
      if (useY) c.m_dY += oy;
      break;
    case 1:
      if (g_SystemData.CompatWarpBlockPos() || (fromStatus && g_SystemData.CompatWarpStatusBlock())) {
        if (useX) {
          c.SetBlockX(m.m_sTargetX);
          c.m_dX += m.m_sTargetDotX;
        }
        if (useY) {
          c.SetBlockY(m.m_sTargetY, 1);
          c.m_dY += m.m_sTargetDotY;
        }
        break;
      }
      // Centres the hit box on the point: with border 0, block 3, dot 0 and a hit width of 24,
      // m_dX = 96 - 12 + 16 + 0.5 = 100.5.
      if (useX) c.m_dX = sx.m_nBorder * 32 + ox - c.m_nHitWidth / 2 + ax + 0.5;
      if (useY) {
        // With the foot point, m_dY + hit height comes to oy + 32.5 in unit 0, which puts the
        // bottom of the box at the foot of the target block instead of centring it.
        const int lift = foot ? c.m_nHitHeight - 16 : c.m_nHitHeight / 2;
        c.m_dY = sy.m_nBorder * 32 + oy - lift + ay + 0.5;
      }
      break;
    case 2:
      if (g_SystemData.CompatWarpBlockPos()) {
        // The compatible form places the drawing offset, not the hit box, at the screen point.
        if (useX) c.m_dX = c.m_nDrawOffsetX + sx.m_dPos + ox;
        if (useY) c.m_dY = c.m_nDrawOffsetY + sy.m_dPos + oy;
        break;
      }
      if (useX) c.m_dX = ox + sx.m_dPos - c.m_nHitWidth / 2 + ax + 0.5;
      // The two foot forms differ by 16 dots: the compatible one sets the bottom of the box 16
      // dots lower.
      if (useY) {
        if (!foot)
          c.m_dY = oy + sy.m_dPos - c.m_nHitHeight / 2 + ay + 0.5;
        else if (g_SystemData.CompatWarpScreenFoot())
          c.m_dY = oy + sy.m_dPos - (c.m_nHitHeight - 32) + ay + 0.5;
        else
          c.m_dY = oy + sy.m_dPos - c.m_nHitHeight + 16 + ay + 0.5;
      }
      break;
    default: break;  // no such coordinate mode: the character stays
  }
}

}  // namespace

// Returns 1 when the warp was taken back and 0 otherwise, including when there is no move record
// or the chosen target slot is empty.
int ExecWarp(cCharaBase& c, cFlowCommand& cmd, int fromStatus) {
  if (!cmd.m_pMove) return 0;
  cEdMove& m = *cmd.m_pMove;
  const int mode = m.m_cMode;
  cCharaBase* t = nullptr;
  if (mode >= 1 && mode <= 4) {
    t = c.m_Targets.At(mode - 1);
    if (!t) return 0;  // nothing to warp beside
  }
  // A fixed screen place from an earlier screen warp would hide the new position, so it is dropped
  // before moving.
  c.m_bFixScreenX = c.m_bFixScreenY = 0;
  const double x0 = c.m_dX;
  const double y0 = c.m_dY;
  const double r0 = c.m_dRight;
  const double b0 = c.m_dBottom;
  // Widened to 64 bits so the clone product cannot overflow: distance 2, 1 per clone and clone
  // value 3 give 5 × 16 = 80 dots.
  const double d = (int64_t{m.m_sDistance} + int64_t{m.m_sDistancePerClone} * c.m_nCloneValue) * 16.0;
  // The older rule resolves the direction with the mover's own flying state; otherwise it always
  // resolves as for a flyer.
  const bool older = g_SystemData.CompatWarpFlying() != 0;
  bool movedX = false;
  bool movedY = false;
  if (mode == 0) {
    const int dir = ResolveMoveDirection(c, m.m_cDir, 1, 0, older ? c.m_bFly : 1);
    Offset(c.m_dX, c.m_dY, dir, d, movedX, movedY);
  } else if (t) {
    const int dir = ResolveMoveDirection(*t, m.m_cDir, 1, 0, older ? t->m_bFly : 1);
    // The drawn image is centred on the target's first.
    c.m_dX = t->m_dX - t->m_nDrawOffsetX + t->m_nDrawWidth / 2 + c.m_nDrawOffsetX - c.m_nDrawWidth / 2;
    c.m_dY = t->m_dY - t->m_nDrawOffsetY + t->m_nDrawHeight / 2 + c.m_nDrawOffsetY - c.m_nDrawHeight / 2;
    Offset(c.m_dX, c.m_dY, dir, d, movedX, movedY);
    // Both coordinates were set outright, so both edges must follow even when the offset moved
    // only one axis or none.
    movedX = movedY = true;
  } else if (mode == 5) {
    WarpToPoint(c, m, fromStatus);
    // The edges follow the new place, so that the stage and block tests below look at it.
    movedX = c.m_dX != x0;
    movedY = c.m_dY != y0;
  }
  if (movedX) c.AfterMoveX();
  if (movedY) c.AfterMoveY();
  c.UpdateScreenRect();
  int undone = 0;
  // A mode with no handling moves nothing but still gets the stage and block test.
  if (!c.IsInStage(0) || HitBlock(c)) {
    c.m_dX = x0;
    c.m_dY = y0;
    c.m_dRight = r0;
    c.m_dBottom = b0;
    // Both axes are refreshed after the restore because the move may have changed either.
    c.AfterMoveY();
    c.AfterMoveX();
    c.UpdateScreenRect();
    undone = 1;
  } else if (!c.m_bFly) {
    c.m_dSpeedY = 0;
  }
  if (mode == 5 && m.m_cCoordMode == 2) {
    // Drawn at a fixed screen place until a movement command runs: the new one, or the old one
    // when the warp was undone.
    c.m_bFixScreenX = c.m_bFixScreenY = 1;
    c.m_nFixScreenX = c.m_rcScreen[0];
    c.m_nFixScreenY = c.m_rcScreen[1];
  }
  return undone;
}

void SetTargetSlot(cCharaBase& c, int slot, cCharaBase* other, int clearWhenNull) {
  // A miss with clearing off keeps whatever the slot already holds.
  if (!other && !clearWhenNull) return;
  // A slot outside the four is reported and slot 0 stands in for it, in the back-link as well: a
  // link naming a slot the holder does not have is never taken back and would outlive it (and
  // slot 4 would pass for an owner link).
  if (slot < 0 || slot >= static_cast<int>(c.m_Targets.size())) {
    c.m_Targets.At(slot);
    slot = 0;
  }
  cCharaBase*& held = c.m_Targets.At(slot);
  const TARGETLINK link{&c, slot};
  // Every back-link naming this holder and slot is taken from the old target, so it no longer
  // points at a holder that dropped it.
  if (held) {
    cSafeVector<TARGETLINK>& links = held->m_BackLinks;
    for (auto it = links.begin(); it != links.end();) it = EqualLink(*it, link) ? links.erase(it) : it + 1;
    held = nullptr;
  }
  if (!other) return;
  held = other;
  // Setting the same target again adds no second back-link.
  for (const TARGETLINK& l : other->m_BackLinks)
    if (EqualLink(l, link)) return;
  other->m_BackLinks.push_back(link);
}

int ExecSetTarget(cCharaBase& c, cFlowCommand& cmd) {
  cSafeVector<int32_t>& p = cmd.m_Params;
  // Every parameter below is read by index, so a short record stops here.
  if (p.size() < TGP_COUNT) {
    p.At(TGP_COUNT - 1);  // a record shorter than its kind: reported as a bad index
    return 0;
  }
  cScenePlay* scene = g_lpScenePlay;
  cCharaBase* r = nullptr;
  const int rule = p.At(TGP_RULE);
  switch (rule) {
    case 0: r = g_Heroes.empty() ? nullptr : &g_Heroes.front(); break;
    case 1: r = &c; break;
    case 2: {
      if (!scene) break;
      const double x = static_cast<double>(c.ScreenCentreX());
      const double y = static_cast<double>(c.ScreenCentreY());
      auto nearest = [&](const cSafeList<cCharaBase*>& list) {
        return FindNearestChara(x, y, list, p.At(TGP_RANGE), p.At(TGP_BY_ID), p.At(TGP_CHARA_ID), p.At(TGP_BY_VAR),
                                p.At(TGP_VAR), p.At(TGP_VALUE), p.At(TGP_OP), p.At(TGP_EXCLUDE_ID),
                                p.At(TGP_EXCLUDE_INVINCIBLE1), p.At(TGP_EXCLUDE_INVINCIBLE2), p.At(TGP_EXCLUDE_BLOCK),
                                c.m_nId);
      };
      // The nearest of each non-empty group is found first, then the nearest among those, with the
      // same filters applied again.
      if (p.At(TGP_ALL_GROUPS)) {
        cSafeList<cCharaBase*> nearestOfEach;
        for (const cSafeList<cCharaBase*>& list : scene->m_CharaLayers)
          if (!list.empty())
            if (cCharaBase* n = nearest(list)) nearestOfEach.push_back(n);
        if (!nearestOfEach.empty()) r = nearest(nearestOfEach);
      } else {
        r = nearest(scene->m_CharaLayers.At(p.At(TGP_GROUP)));
      }
      break;
    }
    case 3: {
      if (!scene) break;
      auto first = [&](const cSafeList<cCharaBase*>& list) {
        return FindCharaByCond(list, p.At(TGP_BY_ID), p.At(TGP_CHARA_ID), p.At(TGP_BY_VAR), p.At(TGP_VAR),
                               p.At(TGP_VALUE), p.At(TGP_OP), p.At(TGP_EXCLUDE_ID), p.At(TGP_EXCLUDE_INVINCIBLE1),
                               p.At(TGP_EXCLUDE_INVINCIBLE2), p.At(TGP_EXCLUDE_BLOCK), c.m_nId);
      };
      // The groups are tried in order and the first one with a match wins.
      if (p.At(TGP_ALL_GROUPS)) {
        for (const cSafeList<cCharaBase*>& list : scene->m_CharaLayers)
          if (!list.empty() && (r = first(list)) != nullptr) break;
      } else {
        r = first(scene->m_CharaLayers.At(p.At(TGP_GROUP)));
      }
      break;
    }
    case 4: r = c.m_pOwner; break;
    case 5:
      // Scanning from the end picks the latest summon that left an owner link.
      for (auto it = c.m_BackLinks.rbegin(); it != c.m_BackLinks.rend(); ++it)
        if (it->nSlot == 4) {
          r = it->pChara;
          break;
        }
      break;
    case 6:
      r = FindLinkedCharaByCond(c.m_BackLinks, 4, p.At(TGP_GROUP), p.At(TGP_ALL_GROUPS), p.At(TGP_BY_ID),
                                p.At(TGP_CHARA_ID), p.At(TGP_BY_VAR), p.At(TGP_VAR), p.At(TGP_VALUE), p.At(TGP_OP),
                                p.At(TGP_EXCLUDE_ID), p.At(TGP_EXCLUDE_INVINCIBLE1), p.At(TGP_EXCLUDE_INVINCIBLE2),
                                p.At(TGP_EXCLUDE_BLOCK), c.m_nId);
      break;
    case 7:
    case 8:
    case 9:
    // Copies one of the character's own slots 0 to 3, possibly into another slot.
    case 10: r = c.m_Targets.At(rule - 7); break;
    default: break;
  }
  // 0 clears the slot when nothing was found and 1 keeps it; any other value leaves the slot
  // unchanged even when a character was found.
  const int none = p.At(TGP_NOT_FOUND);
  if (none == 0 || none == 1) SetTargetSlot(c, p.At(TGP_SLOT), r, none == 0 ? 1 : 0);
  return 0;
}

// The handler drops the undone result.
void CmdWarp(cCharaBase* c, cFlowCommandState* cs) { ExecWarp(*c, *cs->m_pCommand, 0); }
void CmdSetTarget(cCharaBase* c, cFlowCommandState* cs) { ExecSetTarget(*c, *cs->m_pCommand); }
