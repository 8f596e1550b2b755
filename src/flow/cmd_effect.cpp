// Effect, character-effect, screen-effect, screen-colour, background, sound and music commands.
#include "flow/cmd_effect.h"

#include <algorithm>

#include "core/globals.h"
#include "core/report_log.h"
#include "core/sound_request.h"
#include "data/database.h"
#include "data/flow_command.h"
#include "flow/cmd_params.h"
#include "data/stage_file.h"
#include "gfx/dd.h"
#include "stage/chara_base.h"
#include "stage/effect_obj.h"
#include "stage/game.h"
#include "stage/hero.h"
#include "stage/picture_obj.h"
#include "stage/scene_play.h"
#include "stage/stage_globals.h"

namespace {

constexpr int32_t BORDER_BLOCKS = GRID_BORDER_TILES;

cScenePlay* Scene() { return g_lpScenePlay; }

// Frames of an effect's whole animation: its frame times in tenths of a second, times 6.
int32_t EffectFrames(const cEffectDef& def) {
  int64_t tenths = 0;
  // The sum is clamped to the int32 range after each frame, so a long list of large times ends at
  // INT32_MAX tenths instead of wrapping.
  for (const cEffectFrame& f : def.m_Frames) tenths = std::clamp<int64_t>(tenths + f.m_nTime, INT32_MIN, INT32_MAX);
  return TenthsToFrames(tenths);
}

}  // namespace

// Writes the top-left stage position of a w by h picture. Placement 0 centres it on the screen.
// Placements 1 and 2 centre it on the character or on the first hero. Placements 3 and 4 add the
// scroll to a screen position. Placements 5 and 6 are stage positions shifted past the border.
// Unit 0 counts 32-pixel blocks, and unit 1 counts pixels. Example: placement 4, unit 0, X 2, w 64
// gives x = sx + 64 + 16 - 32 + ox = sx + 48 + ox.
bool CalcEffectPosition(double* x, double* y, int32_t w, int32_t h, cCharaBase* c, int32_t placement, int32_t unit,
                        int32_t X, int32_t Y, int32_t ox, int32_t oy) {
  cScenePlay* scene = Scene();
  const double sx = scene ? scene->m_ScrollX.m_dPos : 0.0;
  const double sy = scene ? scene->m_ScrollY.m_dPos : 0.0;
  // The halves centre the picture on a point. An odd size rounds down, so a width of 33 shifts it
  // by 16.
  const int32_t w2 = w >> 1, h2 = h >> 1;
  // Kept 64-bit so that 32 * (X + bx) in placements 5 and 6 is worked out without int32 overflow.
  const int64_t bx = BORDER_BLOCKS, by = BORDER_BLOCKS;
  // Only the grid placements read the unit, and a unit other than blocks or pixels gives no
  // position.
  if (placement >= 3 && placement <= 6 && unit != 0 && unit != 1) return false;
  switch (placement) {
    case 0:
      *x = sx + 320 - w2 + ox;
      *y = sy + 240 - h2 + oy;
      return true;
    case 1:
    case 2: {
      // With no hero, or a null character for placement 1, there is nothing to centre on and the
      // call fails.
      cCharaBase* anchor = placement == 1 ? c : (g_Heroes.empty() ? nullptr : &g_Heroes.At(0));
      if (!anchor) return false;
      const int64_t cx = anchor->ScreenCentreX();
      const int64_t cy = anchor->ScreenCentreY();
      *x = cx + sx - w2 + ox;
      *y = cy + sy - h2 + oy;
      return true;
    }
    case 3:
      *x = unit == 0 ? sx + 32.0 * X + ox : sx + X + ox;
      *y = unit == 0 ? sy + 32.0 * Y + oy : sy + Y + oy;
      return true;
    case 4:
      *x = unit == 0 ? sx + 32.0 * X + 16 - w2 + ox : sx + X - w2 + ox;
      *y = unit == 0 ? sy + 32.0 * Y + 16 - h2 + oy : sy + Y - h2 + oy;
      return true;
    case 5:
      *x = static_cast<double>(unit == 0 ? 32 * (X + bx) + ox : X + 32 * bx + ox);
      *y = static_cast<double>(unit == 0 ? 32 * (Y + by) + oy : Y + 32 * by + oy);
      return true;
    case 6:
      *x = static_cast<double>(unit == 0 ? 32 * (X + bx) + 16 - w2 + ox : X + 32 * bx - w2 + ox);
      *y = static_cast<double>(unit == 0 ? 32 * (Y + by) + 16 - h2 + oy : Y + 32 * by - h2 + oy);
      return true;
    default: return false;
  }
}

void ExecEffect(cCharaBase* c, cFlowCommand& cmd) {
  cScenePlay* scene = Scene();
  if (!scene || scene->m_bClosing.load()) return;
  // The parameter is cut to 16 bits before the checks, so the zero test and the existence test see
  // the truncated number.
  const int16_t n = static_cast<int16_t>(CmdParam(cmd, EP_NUMBER));
  // Number 0 removes every running effect instead of starting one.
  if (n == 0) {
    scene->m_Effects.clear();
    return;
  }
  // Numbers that name no effect (0 and below are none) start nothing and are logged, rather than
  // taking the checked-access path that closes the program: a careless number loses one effect,
  // not the game.
  if (!IsEffectNumber(n)) {
    WriteReportLog("effect %d does not exist", n);
    return;
  }
  const cEffectDef& def = g_Database.m_Effects[static_cast<size_t>(n)];
  const int32_t scale = CmdParam(cmd, EP_SCALE);
  // The size is scaled before placement, so centring uses the scaled width and height.
  const int32_t w = ScaledSize(def.m_nFrameWidth, scale);
  const int32_t h = ScaledSize(def.m_nFrameHeight, scale);
  double x = 0.0, y = 0.0;
  // A placement or unit outside the tables has no position: no effect.
  if (!CalcEffectPosition(&x, &y, w, h, c, CmdParam(cmd, EP_PLACEMENT), CmdParam(cmd, EP_UNIT), CmdParam(cmd, EP_X),
                          CmdParam(cmd, EP_Y), CmdParam(cmd, EP_OFFSET_X), CmdParam(cmd, EP_OFFSET_Y)))
    return;
  const int32_t freeze = CmdParam(cmd, EP_FREEZE);
  scene->m_Effects.emplace_back(n, x, y, w, h, freeze);
  // A freezing effect holds the game for its whole animation, the sum of its frame times turned
  // into frames.
  if (!freeze) return;
  scene->m_Wait.Set(WAIT_EFFECT, 0, EffectFrames(def), 0);
  scene->RunPauseThread(0);
  // If the scene began closing during the wait, the close is passed on to the main window.
  if (scene->m_bClosing.load()) PostCloseToMainWindow();
}

void ExecCharaEffect(cCharaBase* c, cFlowCommand& cmd) {
  if (!c) return;
  c->m_Effect.Start(static_cast<int16_t>(CmdParam(cmd, REP_NUMBER)), CmdParam(cmd, REP_RUN_TYPE),
                    CmdParam(cmd, REP_LOOP));
}

void ExecScrEffect(cCharaBase*, cFlowCommand& cmd) {
  cScenePlay* scene = Scene();
  if (!scene) return;
  cScrEffect& e = scene->m_Draw.m_ScrEffect;
  e.Start(static_cast<int16_t>(CmdParam(cmd, REP_NUMBER)), CmdParam(cmd, REP_RUN_TYPE), CmdParam(cmd, REP_LOOP));
  // When the screen effect ends up as none under Direct3D, the virtual back buffer is turned off.
  if (e.m_nEffect == 0 && g_bUseD3D && lpDTCon && lpDTCon->bVirtualBackBuffer) DDSetVirtualBackBuffer(false);
}

void ExecScreenColor(cCharaBase*, cFlowCommand& cmd) {
  cScenePlay* scene = Scene();
  if (!scene) return;
  int32_t p[COLP_COUNT];
  for (int i = 0; i < COLP_COUNT; ++i) p[i] = CmdParam(cmd, i);
  // The duration counts frames (tenths x 6): kept where that product fits.
  constexpr int32_t LONGEST = INT32_MAX / FRAMES_PER_TENTH;
  // Example: a duration of INT32_MAX tenths is cut to INT32_MAX / FRAMES_PER_TENTH, so turning it
  // into frames cannot overflow.
  p[COLP_DURATION] = std::clamp(p[COLP_DURATION], -LONGEST, LONGEST);
  scene->m_Draw.m_ScreenColor.Set(p);
}

void ExecBackground(cCharaBase*, cFlowCommand& cmd) {
  const int32_t n = CmdParam(cmd, BGP_LAYER);
  // The layer is counted from 1, and a layer outside the stage's backgrounds changes nothing.
  if (n < 1 || n > static_cast<int32_t>(g_Stage.m_Backgrounds.size())) return;
  int32_t& shown = g_Stage.m_Backgrounds[static_cast<size_t>(n - 1)].m_nVisible;
  // 0 shows the layer, 1 hides it and 2 toggles it; any other value leaves it as it is.
  switch (CmdParam(cmd, BGP_SHOW)) {
    case 0: shown = 1; break;
    case 1: shown = 0; break;
    case 2: shown = shown ? 0 : 1; break;
    default: break;
  }
}

void ExecSound(cFlowCommand& cmd, cCharaBase* c) {
  // With the on-screen option set, the sound plays only for a character that is on screen, and a
  // null character plays nothing.
  if (cmd.m_cSoundOnScreen == 0 || (c && c->m_bOnScreen))
    PlayUserSound(static_cast<int16_t>(CmdParam(cmd, SNDP_NUMBER)));
}

void ExecBgm(cFlowCommand& cmd) {
  if (cScenePlay* scene = Scene()) scene->PlayBgm(CmdParam(cmd, MUSP_NUMBER), CmdParam(cmd, MUSP_LOOP));
}

// Entry points for the command table: each takes the state's command and passes it to its Exec
// function.
void CmdEffect(cCharaBase* c, cFlowCommandState* s) { ExecEffect(c, *s->m_pCommand); }
void CmdCharaEffect(cCharaBase* c, cFlowCommandState* s) { ExecCharaEffect(c, *s->m_pCommand); }
void CmdScreenEffect(cCharaBase* c, cFlowCommandState* s) { ExecScrEffect(c, *s->m_pCommand); }
void CmdPicture(cCharaBase* c, cFlowCommandState* s) { ExecPicture(c, *s->m_pCommand); }
void CmdScreenColor(cCharaBase* c, cFlowCommandState* s) { ExecScreenColor(c, *s->m_pCommand); }
void CmdBackground(cCharaBase* c, cFlowCommandState* s) { ExecBackground(c, *s->m_pCommand); }
void CmdSound(cCharaBase* c, cFlowCommandState* s) { ExecSound(*s->m_pCommand, c); }
void CmdBgm(cCharaBase*, cFlowCommandState* s) { ExecBgm(*s->m_pCommand); }
