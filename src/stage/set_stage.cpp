// Stage set-up: a loaded stage record becomes a playable stage in the play scene.
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "core/globals.h"
#include "core/message_box.h"
#include "core/report_log.h"
#include "core/timing.h"
#include "data/flow_kinds.h"
#include "data/data_refs.h"
#include "data/stage_file.h"
#include "gfx/dd.h"
#include "persist/replay.h"
#include "persist/save_data.h"
#include "persist/system_data.h"
#include "platform/random.h"
#include "platform/winapi.h"
#include "stage/chara.h"
#include "stage/flow_hooks.h"
#include "stage/hero.h"
#include "stage/input.h"
#include "stage/item.h"
#include "stage/menu.h"
#include "stage/scene_play.h"
#include "stage/shot.h"
#include "stage/stage_globals.h"
#include "stage/main_hero.h"

namespace {

// Stored in m_nTimeLeft, together with m_bNoTimeLimit = 1, when the stage has its time limit
// turned off.
constexpr int32_t NO_TIME_LIMIT_SECONDS = 999;

// This is the condition check handed to SetBlockCondCheck in SetStage. It forwards each block to
// the flow hooks' map-cell condition test.
bool MapCellCondHolds(cBlock& block) { return FlowHooks().CheckMapCellCond(block); }

}  // namespace

// Returns one flag per sub-step of a frame, where 1 marks a sub-step that runs the contact checks.
// A count of n <= 0 gives an empty vector. When k is 0 or less, or k >= n, every sub-step is
// marked.
cSafeVector<int32_t> MakeContactSchedule(int n, int k) {
  cSafeVector<int32_t> schedule;
  if (n <= 0) return schedule;
  if (k <= 0 || k >= n) {
    schedule.assign(static_cast<size_t>(n), 1);
    return schedule;
  }
  // With 0 < k < n the indices j*n/k are distinct, so exactly k sub-steps are marked. For example,
  // n = 6 and k = 4 mark 0, 1, 3 and 4, giving 1,1,0,1,1,0.
  schedule.assign(static_cast<size_t>(n), 0);
  // The sub-steps trunc(j x n / k), spread evenly over the frame from its first sub-step.
  for (int j = 0; j < k; ++j) schedule.At(j * n / k) = 1;
  return schedule;
}

// Resets the play scene and builds the stage in a fixed order. Reload, seed and music come first.
// Then scroll, grid, hero, placed objects, the other per-stage state, links and the before-start
// triggers. If the stage cannot be played, or the grid cannot be built, it sets m_bSetupFailed,
// posts a close and returns early.
void cScenePlay::SetStage(int bLoadStage, int bStartBgm) {
  DebugLogf("In SetStage bLoadStage = %d", bLoadStage);
  ++m_nSetStageCount;
  m_nPlayFrame = 0;
  m_ShotLayers.assign(FACTION_COUNT, cSafeList<cShot*>());
  m_Shots.clear();
  ++m_nShotChanges;
  m_CharaLayers.assign(FACTION_COUNT, cSafeList<cCharaBase*>());
  ResetStageWorld();

  // A replay plays back the recorded stage, seed and input instead of live ones.
  const bool bPlayback = g_Game.m_nTitleChoice == TITLE_CHOICE_REPLAY;
  if (bLoadStage) {
    if (bPlayback) {
      cStage scratch;
      // The path is copied first because g_Stage is itself the target the replay loads into. The
      // stage in `scratch` is read and then dropped.
      const std::string path = g_Stage.m_strPath;
      if (!g_Replay.LoadReplayFile(path.c_str(), g_Stage, scratch, g_SaveData)) PostCloseToMainWindow();
      g_Stage.CopySettingsFrom(g_StageSettings);
    } else {
      g_Stage.CopySettingsFrom(g_StageSettings);
      // A result below 0 means the stage has no player placement, and then nothing is overwritten.
      const int p = g_Stage.FindPlayerPlacement();
      if (!g_SystemData.KeepPlayerChangesOnRetry() && p >= 0) g_Stage.m_CharaPlaces.At(p) = g_PlayerCharaDef;
    }
  }

  if (bPlayback) {
    // Playback reuses the recorded seed so that the random sequence repeats.
    m_nSeed = static_cast<uint32_t>(g_Replay.m_nSeed);
    g_Replay.Rewind();
  } else {
    m_nSeed = timeGetTime();
    // When recording, the save snapshots are rotated before the replay is cleared: previous takes
    // start, start takes current, and the last replay keeps the old one. The new seed is then
    // stored so the recording can reproduce it.
    if (g_SystemData.m_bReplay) {
      g_SaveDataPrev = g_SaveDataStart;
      g_SaveDataStart = g_SaveData;
      g_ReplayLast.Assign(g_Replay);
      g_Replay.Clear();
      g_Replay.m_nSeed = static_cast<int32_t>(m_nSeed);
    }
  }
  t4::platform::SeedRand(m_nSeed);

  const int player = g_Stage.FindPlayerPlacement();
  // Carried-over status is written into the player placement before the hero is set up from it.
  if (g_Stage.m_nTakeOverStatus && player >= 0) g_SaveData.RestoreStatus(0, g_Stage.m_CharaPlaces.At(player));

  const int bgm = g_Stage.m_nBgm;
  const int loop = g_Stage.m_nBgmLoop;
  const int current = g_SaveData.m_nBgm;
  // With keep on and the same track already playing, music is not restarted, except that track 0
  // is played anyway. Without bStartBgm, music only changes when the track differs. For example,
  // current 3 and stage 3 with keep does nothing, while stage 5 plays 5.
  if (bStartBgm) {
    if (g_Stage.m_nBgmKeep && current == bgm) {
      if (bgm == 0) PlayBgm(0, loop);
    } else {
      PlayBgm(bgm, loop);
    }
  } else if (current != bgm) {
    PlayBgm(bgm, loop);
  }
  g_Game.m_nLastBgm = 0;
  // Id counters restart here. The hero takes id 0 below, before the placed objects.
  m_nCharaIdCount = 0;
  m_nItemIdCount = 0;
  m_nShotIdCount = 0;

  g_Stage.SetCollisionLevel(g_Stage.m_nCollisionLevel);
  // This check runs before any grid or placement index is used, so a bad size or a missing player
  // stops here.
  if (!IsPlayableSize(g_Stage.m_nWidth, g_Stage.m_nHeight) || player < 0) {
    WriteReportLog("SetStage: stage %d x %d, player placement %d: the stage cannot be played", g_Stage.m_nWidth,
                   g_Stage.m_nHeight, player);
    ErrorBox("ステージの初期設定に失敗しました！");
    PostCloseToMainWindow();
    m_bSetupFailed = 1;
    return;
  }
  // SetupScroll must come first, because BuildGrid takes its row shift from
  // m_ScrollX.m_nPitchShift.
  SetupScroll();
  if (!BuildGrid()) return;

  m_nHeroCount = 1;
  g_Heroes.emplace_back();
  cHero& hero = MainHero();
  cCharaDef& p0 = g_Stage.m_CharaPlaces.At(player);
  // The stored next-start facing is applied before Setup reads the placement. The stored position
  // is written after Setup and moved to by SetBlockPos. Both change the placement record in
  // g_Stage itself.
  if (g_SaveData.m_bNextStart) p0.m_cFacing = static_cast<int8_t>(g_SaveData.m_nNextStartDir);
  // The centre of the placement's cell in dots, with the grid border included. For example, block
  // x 3 gives (3 + GRID_BORDER_TILES) * 32 + 16.
  hero.Setup(m_nCharaIdCount++, &p0, (p0.m_sBlockX + GRID_BORDER_TILES) * 32 + 16,
             (p0.m_sBlockY + GRID_BORDER_TILES) * 32 + 16, nullptr);
  if (g_SaveData.m_bNextStart) {
    p0.m_sBlockX = static_cast<int16_t>(g_SaveData.m_nNextStartX);
    p0.m_sBlockY = static_cast<int16_t>(g_SaveData.m_nNextStartY);
  }
  hero.SetBlockPos(p0.m_sBlockX, p0.m_sBlockY, 1);
  const double ox = p0.GetRepeatOffsetX(0, p0.m_cFacing);
  const double oy = p0.GetRepeatOffsetY(0, p0.m_cFacing);
  // Both edges shift by the same offset, so the hero's size is kept.
  hero.m_dX += ox;
  hero.m_dRight += ox;
  hero.m_dY += oy;
  hero.m_dBottom += oy;
  // Restored after Setup so that the carried-over HP and SP replace the ones Setup set.
  if (g_Stage.m_nTakeOverStatus) g_SaveData.RestoreStatusValues(0, &hero.m_nHp, &hero.m_nSp);
  hero.m_Anime.Set(hero.m_bFly ? 2 : 0, 1);

  // The view is placed so the hero's hit box centre sits 320 and 240 dots from its left and top
  // edges, then clamped.
  m_ScrollX.m_dPos = hero.m_dX + hero.m_nHitWidth / 2 - 320;
  m_ScrollX.Clamp(0);
  m_ScrollY.m_dPos = hero.m_dY + hero.m_nHitHeight / 2 - 240;
  m_ScrollY.Clamp(0);
  hero.UpdateHeroScreenRect();

  m_StageVars.assign(STAGE_VARIABLE_COUNT, 0);
  PlaceObjects();

  // The hero goes first in its layer list, followed by the placed characters in list order.
  m_CharaLayers.At(hero.m_nLayer).push_back(&hero);
  for (cChara& c : g_CharaList) m_CharaLayers.At(c.m_nLayer).push_back(&c);
  // Each flag is 1 when the matching stage area has any side set.
  m_bOutOfAreaChara = g_Stage.m_Areas[STAGE_AREA_CHARA].AnySide() ? 1 : 0;
  m_bOutOfAreaBlockChara = g_Stage.m_Areas[STAGE_AREA_BLOCK_CHARA].AnySide() ? 1 : 0;
  m_bOutOfAreaItem = g_Stage.m_Areas[STAGE_AREA_ITEM].AnySide() ? 1 : 0;
  ClearMessageWindows(m_MessageWindows);
  m_Wait.m_nReserved = 0;
  m_ContactSchedule = MakeContactSchedule(g_Stage.m_nSubSteps, g_Stage.m_nContactChecks);
  m_nEndRequest = 0;
  m_bContactRunning = 0;
  // Blocks exist as their conditions say, seen from the main hero and latched in the cell.
  SetBlockCondCheck(&MapCellCondHolds);
  m_nCaptionCount = 0;
  m_nCaptionCount2 = 0;
  // Without a time limit, the clock holds NO_TIME_LIMIT_SECONDS and the flag marks it as
  // unlimited.
  if (g_Stage.m_nTimeLimitOn) {
    m_nTimeLeft = g_Stage.m_nTimeLimit;
    m_bNoTimeLimit = 0;
  } else {
    m_nTimeLeft = NO_TIME_LIMIT_SECONDS;
    m_bNoTimeLimit = 1;
  }
  m_nFrameCounter = 0;
  m_nPlayTime = 0;
  m_GroupActive.assign(ACT_GROUP_COUNT, 0);
  m_nNextStage = 0;
  m_nSubStep = 0;
  m_nSubStepCount = 0;
  m_nDeathShown = 0;
  g_SaveData.m_nStageScore = 0;
  // Results are cleared for replay playback and for a test play started at a free stage. Variables
  // are backed up after that.
  if (bPlayback || (g_bTestPlay && g_bFreeStageStart)) g_SaveData.ClearResults();
  g_SaveData.BackupVariables();
  for (cInput& in : g_Input) in.Reset();
  g_MenuCursor.Reset();
  // A stage without its own rate runs at the usual 60 frames.
  const int fps = g_Stage.m_nFps > 0 ? g_Stage.m_nFps : 60;
  CountFrameTick(0, static_cast<unsigned>(fps));
  for (cBackground& layer : g_Stage.m_Backgrounds) {
    layer.m_dAutoOffsetX = 0.0;
    layer.m_dAutoOffsetY = 0.0;
  }
  m_Effects.clear();
  ClearPictures();
  m_Draw.ResetForStage();
  MakeSightMask();
  // In 8-bit mode, the working palette starts as a copy of the base palette and all 256 entries
  // are sent.
  if (g_nBpp == 8) {
    std::memcpy(g_PaletteWork, g_Palette, sizeof(g_PaletteWork));
    DDSetPaletteEntries(0, 256, g_PaletteWork);
  }
  g_Game.m_nFps = fps;
  // Links are set up only once every character exists, and before the before-start triggers fire.
  hero.InitLinks(nullptr);
  for (cChara& c : g_CharaList) c.InitLinks(nullptr);
  FireBeforeStart();
  DDSetVirtualBackBuffer(false);
  DebugLogf("Out SetStage");
}

void cScenePlay::SetupScroll() {
  const int32_t w = g_Stage.m_nWidth;
  const int32_t h = g_Stage.m_nHeight;
  // The X axis receives a fourth argument derived from w + 19, while the Y axis gets 0.
  m_ScrollX.Setup(0, w, g_Stage.m_nAreaWidth, BitCount(static_cast<uint32_t>(w + 19)));
  m_ScrollX.SetAutoScroll(g_Stage.m_nScrollModeX, g_Stage.m_nAutoScrollX);
  m_ScrollX.SetLimits(g_Stage.m_nLimitLeft, g_Stage.m_nLimitRight, g_Stage.m_nLimitLeftOn, g_Stage.m_nLimitRightOn);
  m_ScrollY.Setup(1, h, g_Stage.m_nAreaHeight, 0);
  m_ScrollY.SetAutoScroll(g_Stage.m_nScrollModeY, g_Stage.m_nAutoScrollY);
  m_ScrollY.SetLimits(g_Stage.m_nLimitTop, g_Stage.m_nLimitBottom, g_Stage.m_nLimitTopOn, g_Stage.m_nLimitBottomOn);
}

// Returns 1 on success. The grid has h + 2 * GRID_BORDER_TILES rows of 1 << k cells each. An
// allocation failure, or an empty result, shows an error, posts a close, sets m_bSetupFailed and
// returns 0.
int cScenePlay::BuildGrid() {
  const int32_t w = g_Stage.m_nWidth;
  const int32_t h = g_Stage.m_nHeight;
  const int k = m_ScrollX.m_nPitchShift;
  g_MapGrid.clear();
  try {
    g_MapGrid.resize(static_cast<size_t>(h + 2 * GRID_BORDER_TILES) << k);
  } catch (const std::bad_alloc&) {
    g_MapGrid.clear();
  } catch (const std::length_error&) {
    g_MapGrid.clear();
  }
  if (g_MapGrid.empty()) {
    ErrorBox("メモリ不足により、ステージの初期設定に失敗しました！");
    PostCloseToMainWindow();
    m_bSetupFailed = 1;
    return 0;
  }
  for (cMapCell& cell : g_MapGrid) {
    cell.m_sGraphicNo = 0;
    cell.m_cHit = 0;
    cell.m_cHit2 = 0;
    cell.m_cState = 0;
  }
  for (const cBlock& block : g_Stage.m_BlockPlaces) {
    // A placement outside the stage would land in another row or outside the grid.
    if (block.m_sBlockX < 0 || block.m_sBlockX >= w || block.m_sBlockY < 0 || block.m_sBlockY >= h) continue;
    // For example, block (2, 1) lands at (2 + GRID_BORDER_TILES) + ((1 + GRID_BORDER_TILES) << k).
    // A later placement on the same cell overwrites an earlier one.
    const int index = (block.m_sBlockX + GRID_BORDER_TILES) + ((block.m_sBlockY + GRID_BORDER_TILES) << k);
    cMapCell& cell = g_MapGrid.At(index);
    cell = block;
    cell.m_cState = 0;
  }
  return 1;
}

// Spawns placed characters and items. A character whose placement carries an item gets that item
// built from its item placement. That item placement is then marked so it is not also spawned
// loose. Placements with controller 0 are skipped.
void cScenePlay::PlaceObjects() {
  cSafeVector<uint8_t> carried(g_Stage.m_ItemPlaces.size(), 0);
  for (cCharaDef& place : g_Stage.m_CharaPlaces) {
    if (place.m_cController == 0) continue;
    const int j = g_Stage.GetCarriedItemPlacement(place);
    if (j < 0) {
      SpawnCharas(g_CharaList, place.m_sBlockX, place.m_sBlockY, m_nCharaIdCount, place, nullptr);
      continue;
    }
    cItem item;
    // Carried items still take an item id, so loose items are numbered after them in placement
    // order.
    item.Setup(m_nItemIdCount++, g_Stage.m_ItemPlaces.At(j), 1);
    SpawnCharas(g_CharaList, place.m_sBlockX, place.m_sBlockY, m_nCharaIdCount, place, &item);
    carried.At(j) = 1;
  }
  for (int j = 0; j < static_cast<int>(g_Stage.m_ItemPlaces.size()); ++j) {
    if (carried.At(j)) continue;
    cItemDef& place = g_Stage.m_ItemPlaces.At(j);
    SpawnItem(g_ItemList, place.m_sBlockX, place.m_sBlockY, m_nItemIdCount, place);
  }
}

void cScenePlay::FireBeforeStart() {
  // Unless the system setting fires for all, only characters active after UpdateActive receive the
  // trigger. The hero always fires first.
  const bool bAll = g_SystemData.TriggerAllBeforeStart() != 0;
  if (!bAll) UpdateActive();
  MainHero().FireTrigger(TRIG_BEFORE_STAGE_START);
  for (auto it = g_CharaList.begin(); it != g_CharaList.end();) {
    cChara& c = *it;
    if (!bAll && !c.m_bActive) {
      ++it;
      continue;
    }
    c.FireTrigger(TRIG_BEFORE_STAGE_START);
    // A character that vanished, or whose HP dropped to 0 or below, is removed. The one with no HP
    // is killed first. EraseChara returns the next iterator.
    if (c.m_bVanish) {
      it = EraseChara(it);
    } else if (c.m_nHp <= 0) {
      KillChara(c);
      it = EraseChara(it);
    } else {
      ++it;
    }
  }
  // Activity is recomputed because the triggers may have removed characters.
  UpdateActive();
}
