// The message command: shows a message window, replaces or removes one found by its message ID,
// and freezes the game while the player reads it when asked to.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "core/globals.h"
#include "core/sound_request.h"
#include "data/flow_command.h"
#include "flow/cmd_params.h"
#include "flow/cmd_control.h"
#include "flow/flow_runner.h"
#include "stage/chara_base.h"
#include "stage/game.h"
#include "stage/hero.h"
#include "stage/message_window.h"
#include "stage/scene_play.h"
#include "stage/stage_globals.h"

namespace {

// System sound played when a key-dismissed message freezes the game and `wait` is 0.
constexpr int SOUND_MESSAGE_OPENS = 11;

// Picks the character id the window records. Placements 4 to 6 take the first hero, or 0 when
// there is none. Placements 1 to 3 take the running character. Any other placement gives 0.
int32_t WindowCharaId(cCharaBase& chara, int32_t placement) {
  if (placement >= 4 && placement <= 6) return g_Heroes.empty() ? 0 : g_Heroes.At(0).m_nId;
  if (placement >= 1 && placement <= 3) return chara.m_nId;
  return 0;
}

}  // namespace

// Shows, replaces or removes one message window in the scene's list. With the freeze parameter
// set, it blocks in the scene's pause thread until the wait ends, then removes the window it
// showed. `wait` becomes the no-animation flag, is passed to the wait record, and suppresses the
// opening sound.
void ExecMessage(cCharaBase& chara, cFlowCommand& command, int wait) {
  cScenePlay* scene = g_lpScenePlay;
  // Without a scene, or while the scene is closing, the command does nothing at all.
  if (!scene || scene->m_bClosing.load()) return;
  // CmdParam returns 0 for an index the command does not have, so absent parameters read as off or
  // zero.
  auto P = [&command](int i) { return CmdParam(command, i); };
  MSGWINDOWLIST& list = scene->m_MessageWindows;

  cMessageWindow* reused = nullptr;
  auto insertAt = list.end();
  // With an ID set, only the first window that has an ID equal to it is affected, and the remove
  // flag erases that window and ends the command.
  if (P(MP_HAS_ID)) {
    auto found = std::find_if(list.begin(), list.end(),
                              [&](const cMessageWindow& w) { return w.m_bHasId && w.m_nMsgId == P(MP_ID); });
    if (found != list.end()) {
      if (P(MP_REMOVE)) {
        found->ReleaseSurface();
        list.erase(found);
        return;
      }
      // The new text is measured with variables inserted. A text window of exactly the same size
      // keeps its surface and is reset in place. Otherwise the old window is erased, and the new
      // one is inserted where it stood, so list order is kept.
      std::string text = command.m_strText;
      if (P(MP_VARIABLES)) cMessageWindow::InsertVariables(text);
      int w = 0, h = 0;
      cMessageWindow::MeasureText(w, h, text);
      if (found->m_nKind == MSGWIN_TEXT && found->m_lpSurface && w == found->m_nWidth && h == found->m_nHeight) {
        reused = &*found;
      } else {
        found->ReleaseSurface();
        insertAt = list.erase(found);
      }
    } else if (P(MP_REMOVE)) {
      return;
    }
  } else if (P(MP_REMOVE)) {
    return;
  }

  // The one-frame flag gives 1. Otherwise the time parameter is in tenths: 30 tenths give 30 *
  // FRAMES_PER_TENTH frames, clamped by TenthsToFrames.
  const int32_t frames = P(MP_ONE_FRAME) ? 1 : TenthsToFrames(P(MP_TIME));
  MSGWINDOWPARAM p;
  p.nKind = MSGWIN_TEXT;
  p.lpText = command.m_strText.c_str();
  p.nPlacement = P(MP_PLACEMENT);
  p.nUnit = P(MP_UNIT);
  p.nX = P(MP_X);
  p.nY = P(MP_Y);
  p.nOffsetX = P(MP_OFFSET_X);
  p.nOffsetY = P(MP_OFFSET_Y);
  p.bKeepInside = P(MP_KEEP_INSIDE);
  p.bFixed = P(MP_FIXED);
  p.nDuration = P(MP_DURATION);
  p.nFrames = frames;
  p.bCountFrozen = P(MP_FREEZE);
  p.nCharaId = WindowCharaId(chara, p.nPlacement);
  p.bNoAnimation = wait;
  p.bVariables = P(MP_VARIABLES);
  p.bRefresh = P(MP_REFRESH);
  p.nRefreshPeriod = P(MP_REFRESH_PERIOD);
  p.bBox = P(MP_BOX);
  p.bHasId = P(MP_HAS_ID);
  p.nMsgId = P(MP_ID);
  // The serial of the window shown; the removal after the freeze finds the window by this value.
  uint32_t shown = 0;
  if (reused) {
    reused->Reset(p);
    shown = reused->m_nSerial;
  } else {
    shown = InsertMessageWindow(list, insertAt, p).m_nSerial;
  }
  // Without the freeze flag the command ends as soon as the window is in the list.
  if (!P(MP_FREEZE)) return;

  // A message shown until the stage ends has no end of its own to wait for: the freeze keeps
  // the wait record as it stands.
  if (p.nDuration == MSGWIN_TIMED) {
    scene->m_Wait.Set(WAIT_MESSAGE, 0, frames, wait);
  } else if (p.nDuration == MSGWIN_UNTIL_KEY) {
    // A window closed by a key waits with no frame count; the opening sound plays only when `wait`
    // is 0.
    scene->m_Wait.Set(WAIT_MESSAGE, 1, 0, wait);
    if (!wait) PlaySystemSound(SOUND_MESSAGE_OPENS);
  }
  // The call returns only when the pause ends; the removal and the close request below run after
  // it.
  scene->RunPauseThread(1);
  // The window shown is taken away, if it is still there.
  RemoveMessageWindow(list, shown);
  // A close that arrived during the freeze is passed on to the main window here.
  if (scene->m_bClosing.load()) PostCloseToMainWindow();
}

// Null character, state or command is ignored. The wait flag comes from the current flow, or is 0
// when there is none.
void CmdMessage(cCharaBase* chara, cFlowCommandState* state) {
  if (!chara || !state || !state->m_pCommand) return;
  const cFlowState* flow = CurrentFlow();
  ExecMessage(*chara, *state->m_pCommand, flow ? flow->m_bMessageWait : 0);
}
