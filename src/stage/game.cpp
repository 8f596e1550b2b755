/*
 * Runs the game thread: GameLoop drains window messages, then calls Frame while the app is active
 * and under its frame limit. Each Frame waits for the frame interval, restores lost DirectDraw
 * surfaces, reads input and switches to the scene in m_nScene, creating it through the installed
 * factory and deleting every other one. It then updates that scene or clears the back buffer,
 * draws the FPS when asked and presents. g_lpScenePlay always mirrors the play slot, and
 * g_nFramesPlayed counts toward g_nFrameLimit, which closes the main window once it is reached.
 */
#include "stage/game.h"

#include <cstdint>
#include <new>

#include "stage/input.h"
#include "stage/scene_play.h"
#include "stage/private_messages.h"
#include "core/globals.h"
#include "core/message_box.h"
#include "core/report_log.h"
#include "core/timing.h"
#include "gfx/dd.h"
#include "gfx/scene_surfaces.h"
#include "gfx/image_slots.h"
#include "gfx/font.h"
#include "persist/replay.h"
#include "persist/system_ini.h"
#include "platform/present/display.h"
#include "platform/thread.h"
#include "platform/winapi.h"

cGame g_Game;
// Set and cleared only alongside the play slot, so it never points at a deleted scene.
cScenePlay* g_lpScenePlay = nullptr;
std::atomic<int32_t> g_bAppActive{0};
int32_t g_bReturnToTitle = 0;
int32_t g_nFrameLimit = 0;
int32_t g_nFramesPlayed = 0;

namespace {

constexpr int FPS_RING_SIZE = 16;
// Sixteen work-time samples; the average is recomputed only when the index wraps, dividing the sum
// by 16 with a shift of 4.
uint32_t s_FpsRing[FPS_RING_SIZE] = {};
int32_t s_nFpsIndex = 0;
int32_t s_nFpsAverage = 0;
SceneFactory s_lpSceneFactory = nullptr;
FrameStep s_lpfnBeforeFrame = nullptr;

}  // namespace

// Any type not listed, out-of-range ones included, maps to the option slot, which is why GetScene
// and SwitchScene check the range first.
cScene*& cGame::Slot(int nType) {
  switch (nType) {
    case SCENE_TITLE: return m_lpTitle;
    case SCENE_WORLDMAP: return m_lpWorldMap;
    case SCENE_MAPMENU: return m_lpMapMenu;
    case SCENE_CHALLENGE: return m_lpChallenge;
    case SCENE_PLAY: return m_lpPlay;
    default: return m_lpOption;
  }
}

cScene* cGame::GetScene(int nType) const {
  return nType >= 0 && nType < SCENE_TYPE_COUNT ? const_cast<cGame*>(this)->Slot(nType) : nullptr;
}

// Deletes every scene but the requested one, so at most one scene lives after a call, and an
// out-of-range type leaves none. An existing scene of the requested type is kept, which lets Frame
// call this every frame; a missing factory leaves the slot null.
void cGame::SwitchScene(int nType) {
  static const int DELETE_ORDER[SCENE_TYPE_COUNT] = {SCENE_TITLE,     SCENE_MAPMENU, SCENE_WORLDMAP,
                                                     SCENE_CHALLENGE, SCENE_PLAY,    SCENE_OPTION};
  for (int type : DELETE_ORDER) {
    if (type == nType) continue;
    cScene*& p = Slot(type);
    delete p;
    p = nullptr;
    if (type == SCENE_PLAY) g_lpScenePlay = nullptr;
  }
  if (nType < 0 || nType >= SCENE_TYPE_COUNT) return;
  cScene*& p = Slot(nType);
  if (p) return;
  try {
    p = s_lpSceneFactory ? s_lpSceneFactory(nType) : nullptr;
  } catch (const std::bad_alloc&) {
    p = nullptr;
    OutOfMemoryClose();
  }
  // The cast relies on the factory returning a cScenePlay for SCENE_PLAY.
  if (nType == SCENE_PLAY) g_lpScenePlay = static_cast<cScenePlay*>(p);
}

void SetSceneFactory(SceneFactory factory) { s_lpSceneFactory = factory; }

void cGame::DeleteScenes() {
  for (cScene** p : {&m_lpTitle, &m_lpWorldMap, &m_lpMapMenu, &m_lpChallenge, &m_lpOption, &m_lpPlay}) {
    delete *p;
    *p = nullptr;
  }
  g_lpScenePlay = nullptr;
}

// Paces only the DirectDraw path, polling the frame interval with one-millisecond sleeps; the
// lpDTCon path paces inside DDFlip.
void WaitFrame() {
  if (lpDTCon || !g_lpDDCon) return;
  while (!CheckFrameInterval(static_cast<unsigned>(g_Game.m_nFps))) Sleep(1);
}

void cGame::Present() {
  t4::platform::ThreadSafePoint();
  if (lpDTCon) {
    if (!DDFlip(static_cast<unsigned>(m_nFps), false, nullptr) && g_nWindowMode == 1)
      SendMessage(g_hWnd, WM_USER_RESTORE_DEVICE, 0, 0);
    return;
  }
  if (g_lpDDCon) {
    // Every DirectDraw present is a copy of the back buffer onto the screen: the software
    // screen shows the same frame whether it is flipped or copied.
    DDBlt(&g_PrimarySD, 0, 0, g_nScreenWidth, g_nScreenHeight, &BackBuffer, 0, 0, BLT_OPAQUE);
  }
}

int cGame::RestoreLostSurfaces() {
  // Returns 1 when there is nothing to restore and 0 when the restore fails; on 0, Frame returns 0
  // and GameLoop closes the main window.
  if (lpDTCon || !g_lpDDCon || !DDIsPrimaryLost()) return 1;
  if (!DDRestore()) return 0;
  return RestoreSceneSurfaces();
}

void cGame::ReadInput() { ReadInput(g_Input.At(0)); }

void SetBeforeFrameStep(FrameStep step) { s_lpfnBeforeFrame = step; }

void cGame::ReadInput(cInput& in) {
  // The hook sees the count of frames played before this frame's input is polled.
  if (s_lpfnBeforeFrame) s_lpfnBeforeFrame(g_nFramesPlayed);
  if (g_KeyConfig.m_bCustom)
    in.PollConfig(1, 60);
  else
    in.Poll(0, 3, 60);
}

void cGame::RequestSceneBgm(int nNumber, bool bLoop, int nSlot) {
  // Only the same nonzero number requested again with looping, while it already loops, is skipped;
  // any other request records itself and messages the window.
  if (nNumber != 0 && bLoop && nNumber == m_nLastBgm && m_bLastBgmLoop) return;
  m_nLastBgm = nNumber;
  m_bLastBgmLoop = bLoop ? 1 : 0;
  SendMessage(g_hWnd, WM_USER_MUSIC, static_cast<WPARAM>(nSlot), 0);
}

int32_t cGame::PlayedReplayVersion() const {
  return m_nTitleChoice == TITLE_CHOICE_REPLAY ? g_Replay.m_nFileVersion : 0;
}

void cGame::DrawFps(int nFps, int nWork) {
  s_FpsRing[s_nFpsIndex] = static_cast<uint32_t>(nWork);
  // The average shown lags by up to 16 frames, since it changes only once the ring fills.
  if (++s_nFpsIndex >= FPS_RING_SIZE) {
    s_nFpsIndex = 0;
    uint32_t sum = 0;
    for (uint32_t v : s_FpsRing) sum += v;
    s_nFpsAverage = static_cast<int32_t>(sum >> 4);
  }
  if (g_SystemIni.m_nShowFps == 2)
    g_Fonts[0].DrawF(&BackBuffer, 549, 469, "FPS%2d(%2d)", nFps, s_nFpsAverage);
  else
    g_Fonts[1].DrawTextBoxF(&BackBuffer, 495, 463, 0, 0, "FPS%2d(%2d)", nFps, s_nFpsAverage);
}

int cGame::Frame() {
  t4::platform::ThreadSafePoint();
  WaitFrame();
  StartFrameTimer();
  // Returns before input and update when surfaces cannot be restored; that 0 is Frame's only
  // failure.
  if (g_lpDDCon && !lpDTCon && !RestoreLostSurfaces()) return 0;
  ReadInput();
  SwitchScene(m_nScene);
  if (cScene* scene = GetScene(m_nScene))
    scene->Update();
  else
    DDClearPal(&BackBuffer, EMPTY_PALETTE_ENTRY);
  const int fps = CountFps(true);
  const int work = static_cast<int>(GetFrameTime(true));
  if (g_SystemIni.m_nShowFps != 0) DrawFps(fps, work);
  Present();
  return 1;
}

unsigned GameLoop(void*) {
  // Seen from outside (tests, top -H) as the sign that the game plays.
  t4::platform::NameThisThread("t4 game");
  for (;;) {
    MSG msg;
    if (PeekMessage(&msg, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        DebugLogf("GameLoop WM_QUIT!");
        return 1;
      }
      continue;
    }
    // A run with a frame limit has played its frames: it waits for its own close.
    if (!g_bAppActive || (g_nFrameLimit > 0 && g_nFramesPlayed >= g_nFrameLimit)) {
      t4::platform::WaitMessage(1);
      continue;
    }
    if (!g_Game.Frame()) {
      PostCloseToMainWindow();
      return 1;
    }
    CountFrameTowardLimit();
  }
}

void CountFrameTowardLimit() {
  // A run without a limit may go on for longer than the count can hold: it stops at its top.
  if (g_nFramesPlayed < INT32_MAX) ++g_nFramesPlayed;
  if (g_nFrameLimit > 0 && g_nFramesPlayed == g_nFrameLimit) PostMessage(g_hWnd, WM_CLOSE, CLOSE_WITHOUT_QUESTION, 0);
}

void ShowLoading() {
  DDSURFACEDATA& sd = g_SurfaceTable[IMAGE_LOADING];
  // Without a loaded loading image nothing is drawn; otherwise it is presented at once, outside
  // any Frame.
  if (!sd.lpDT && !sd.lpDDPart) return;
  DDBlt(&BackBuffer, 0, 0, t4::platform::SCREEN_WIDTH, t4::platform::SCREEN_HEIGHT, &sd, 0, 0, BLT_TRANSPARENT);
  g_Game.Present();
}
