/*
 * Serves the menu scenes: each update reads player one's input, enters the scene on its first
 * frame and then runs its state. Fades step over the whole palette at the game's fade speed, and
 * leaving a scene records it as the previous one before moving to the next. The free functions
 * list a menu's enabled items, load and release the scene's images, and keep one redrawable
 * picture in Off_Scene. A failed image load or picture creation posts a close to the main window,
 * and a failed story save shows an error box.
 */
#include "app/menu_scene.h"

#include <algorithm>
#include <string>

#include "core/globals.h"
#include "core/message_box.h"
#include "core/sjis_text.h"
#include "gfx/dd.h"
#include "gfx/dd_effects.h"
#include "gfx/image_slots.h"
#include "gfx/scene_surfaces.h"
#include "persist/save_data.h"
#include "persist/story_slots.h"
#include "persist/system_data.h"
#include "stage/input.h"
#include "stage/menu.h"
#include "platform/language.h"
#include "platform/winapi.h"
#include "platform/write_failure.h"

void cMenuScene::Update() {
  cInput& in = MenuInput();
  in.RepeatDir();
  in.LatchButton(m_nButtonMask);
  // A state of -1 marks a scene not yet entered: Enter runs once, on the first update, before the
  // first RunState.
  if (m_nState == -1) {
    Enter();
    m_nState = 0;
  }
  RunState();
}

bool cMenuScene::FadeInStep() {
  return DDFadeIn(g_PaletteWork, 0, 255, 0, 0, 0, g_Game.m_nFadeSpeed, g_Palette, false);
}

bool cMenuScene::FadeOutStep() {
  return DDFadeOut(g_PaletteWork, 0, 255, 0, 0, 0, g_Game.m_nFadeSpeed, g_Palette, false);
}

void cMenuScene::LeaveScene(bool bResetCursor) {
  DDClearPal(&BackBuffer, EMPTY_PALETTE_ENTRY);
  if (bResetCursor) g_MenuCursor.Reset();
  g_Game.m_nPrevScene = m_nType;
  g_Game.m_nScene = g_Game.m_nNextScene;
}

cInput& MenuInput() { return g_Input.At(0); }

bool ButtonPressed(int16_t nButton) { return (MenuInput().m_sButton & nButton) != 0; }

// Collects the indexes of enabled commands among the first nSlots. When none is enabled, index 0
// stands alone, so the count is at least 1. For example, enabled flags {0,1,1} with nSlots 2 give
// {1} and a count of 1.
int BuildShownItems(const cSafeVector<cCmd>& menu, int32_t* lpItems, int nSlots) {
  int n = 0;
  const int size = std::min(static_cast<int>(menu.size()), nSlots);
  for (int i = 0; i < size; ++i)
    if (menu.At(i).m_bEnabled) lpItems[n++] = i;
  if (n == 0) lpItems[n++] = 0;
  return n;
}

const char* ItemCaption(const cSafeVector<cCmd>& menu, int nIndex) {
  // An index outside the menu reads as an empty caption instead of reaching past the vector.
  if (nIndex < 0 || nIndex >= static_cast<int>(menu.size())) return "";
  return menu.At(nIndex).m_strCaption.c_str();
}

int LongestShownCaption(const cSafeVector<cCmd>& menu, const int32_t* lpItems, int nCount) {
  int longest = 0;
  for (int i = 0; i < nCount; ++i) longest = std::max(longest, CountChars(ItemCaption(menu, lpItems[i])));
  return longest;
}

void ReleaseImageSlots(const int* lpIndexes, int nCount) {
  for (int i = 0; i < nCount; ++i) DDReleaseSurface(&g_SurfaceTable[lpIndexes[i]]);
}

void LoadSceneImages(const int* lpIndexes, int nCount) {
  // A failed load closes the game through the main window instead of being returned to the caller.
  if (!DDLoadImageSlots(g_SurfaceTable, lpIndexes, nCount)) PostCloseToMainWindow();
}

void DrawAccessoryCell(int x, int y, int sx, int sy, int nSize) {
  DDBlt(&BackBuffer, x, y, nSize, nSize, &g_SurfaceTable[IMAGE_ACCESSORY], sx, sy, BLT_TRANSPARENT);
}

void RequestSceneMusic(int nSlot) {
  g_Game.RequestSceneBgm(g_SystemData.m_SceneBgm.At(nSlot), g_SystemData.m_SceneBgmLoop.At(nSlot) != 0, nSlot);
}

DDSURFACEDATA* CreateScenePicture(int nWidth, int nHeight, BOOL bColorKey) {
  // The previous picture is released before the new one is added; a failed add posts the close and
  // returns null.
  DDReleaseSurfacePair(Off_Scene, g_SceneSlots);
  if (!DDAddSurface(Off_Scene, g_SceneSlots, nWidth, nHeight, bColorKey, 1, 0, nullptr)) {
    PostCloseToMainWindow();
    return nullptr;
  }
  return &Off_Scene.front();
}

void DrawScenePicture(int x, int y, int nFlags, const std::function<void(DDSURFACEDATA*)>& render) {
  if (Off_Scene.empty()) return;
  DDSURFACEDATA& picture = Off_Scene.front();
  // A lost surface has lost its pixels, so the caller's render repaints it once; clearing the flag
  // lets later frames only blit it.
  if (picture.bLost) {
    render(&picture);
    picture.bLost = 0;
  }
  DDBlt(&BackBuffer, x, y, picture.nWidth, picture.nHeight, &picture, 0, 0, nFlags);
}

bool SaveStorySlot(int slot) {
  if (g_SaveData.SaveSlot(slot)) return true;
  // A slot number outside the list has already been reported by the save data.
  if (slot >= 0 && slot < STORY_SLOT_COUNT) {
    char path[MAX_PATH];
    GetSlotPath(path, slot);
    std::string text;
    // The message follows the line language and names the reason of the save data's last write
    // error.
    FormatString(
        text, t4::platform::LinesInEnglish() ? "%s could not be written (%s)." : "%s の書き込みに失敗しました！（%s）",
        path, t4::platform::WriteFailureReason(DataWriteError()));
    OwnErrorBox(text.c_str());
  }
  return false;
}
