/*
 * Fills the image slot table with each slot's bitmap file and flags, once at static initialisation
 * and again whenever ResetImageSlotTable is called. Set rebuilds one slot at a time.
 * g_SurfaceTable is only defined here, with one entry per slot.
 */
#include "gfx/image_slots.h"

#include <cstdio>
#include <cstring>

#include "platform/present/display.h"

DDSURFACEDATA g_SurfaceTable[IMAGE_SLOT_COUNT];
IMAGESLOT g_ImageSlotTable[IMAGE_SLOT_COUNT];

namespace {

using t4::platform::SCREEN_HEIGHT;
using t4::platform::SCREEN_WIDTH;

void Set(IMAGESLOT& s, const char* file, int key, int ddMemory, int type, int shared, int optional, int mirrorW,
         int width = 0, int height = 0) {
  // Clearing first means a refill keeps nothing of the slot's earlier values, and a slot given no
  // size keeps width and height 0.
  s = IMAGESLOT{};
  // snprintf cuts a name too long for szFile and still ends it with a NUL.
  std::snprintf(s.szFile, sizeof(s.szFile), "%s", file);
  s.bColorKey = key;
  s.nDDMemory = ddMemory;
  s.nMemoryType = type;
  s.bShared = shared;
  s.bOptional = optional;
  s.nMirrorW = mirrorW;
  s.nWidth = width;
  s.nHeight = height;
}

struct TableInit {
  // g_ImageSlotTable is defined earlier in this file, so it is built before this object fills it.
  TableInit() { ResetImageSlotTable(g_ImageSlotTable); }
} s_init;

}  // namespace

void ResetImageSlotTable(IMAGESLOT* t) {
  Set(t[IMAGE_PALETTE], "bmp\\plt\\Palette.bmp", 0, 1, 0, 0, 0, 0);
  Set(t[IMAGE_DEBUG], "bmp\\Debug.bmp", 1, 0, 0, 0, 0, 0);
  Set(t[2], "bmp\\Block.bmp", 1, 0, 0, 0, 0, 0);
  Set(t[3], "bmp\\Block.bmp", 1, 1, 0, 1, 0, 0);
  char name[64];
  // Each character bitmap takes four slots, a, a + 1, a + 18 and a + 19, with a running 4, 6 … 18;
  // for n = 3 these are 8, 9, 26 and 27. Only Character1 is not optional.
  for (int n = 1; n <= 8; ++n) {
    std::snprintf(name, sizeof(name), "bmp\\Character%d.bmp", n);
    const int a = 4 + 2 * (n - 1);
    const int optional = n == 1 ? 0 : 1;
    Set(t[a], name, 1, 0, 0, 0, optional, 0);
    Set(t[a + 1], name, 1, 0, 0, 1, optional, 32);
    Set(t[a + 18], name, 1, 1, 0, 1, optional, 0);
    Set(t[a + 19], name, 1, 1, 0, 1, optional, 32);
  }
  Set(t[20], "bmp\\Shot.bmp", 1, 0, 0, 0, 0, 0);
  // Shot follows the same four-slot pattern at 20, 21, 38 and 39, with nMirrorW 16 where the
  // characters have 32.
  Set(t[21], "bmp\\Shot.bmp", 1, 0, 0, 1, 0, 16);
  Set(t[38], "bmp\\Shot.bmp", 1, 1, 0, 1, 0, 0);
  Set(t[39], "bmp\\Shot.bmp", 1, 1, 0, 1, 0, 16);
  Set(t[40], "bmp\\Item.bmp", 1, 0, 0, 0, 0, 0);
  Set(t[41], "bmp\\Item.bmp", 1, 1, 0, 1, 0, 0);
  Set(t[42], "bmp\\Item_Mini.bmp", 1, 0, 0, 0, 0, 0);
  Set(t[43], "bmp\\Mark.bmp", 1, 0, 0, 0, 0, 0);
  Set(t[44], "bmp\\Mark.bmp", 1, 1, 0, 1, 0, 0);
  Set(t[IMAGE_LOADING], "bmp\\Loading.bmp", 1, 0, 0, 0, 1, 0);
  Set(t[IMAGE_WINDOW], "bmp\\Window.bmp", 1, 0, 0, 0, 0, 0);
  Set(t[47], "bmp\\StatusWindow.bmp", 1, 0, 0, 0, 0, 0);
  Set(t[48], "bmp\\Title.bmp", 0, 0, 0, 0, 0, 0);
  Set(t[49], "bmp\\GameMode.bmp", 1, 0, 0, 0, 1, 0);
  Set(t[IMAGE_ACCESSORY], "bmp\\Accessory.bmp", 1, 0, 0, 0, 0, 0);
  Set(t[IMAGE_SYMBOL], "bmp\\Symbol.bmp", 1, 0, 0, 0, 0, 0);
  Set(t[52], "bmp\\Word.bmp", 1, 0, 0, 0, 0, 0);
  Set(t[53], "bmp\\WorldMapChip.bmp", 1, 0, 0, 0, 0, 0);
  Set(t[54], "bmp\\WorldEvent.bmp", 1, 1, 0, 0, 0, 0);
  Set(t[55], "bmp\\WorldBack.bmp", 0, 1, 0, 0, 1, 0);
  for (int n = 1; n <= 8; ++n) {
    std::snprintf(name, sizeof(name), "背景その%d.bmp", n);
    // This fills slots 56 to 63, one for each n.
    Set(t[55 + n], name, 1, 0, 0, 0, 1, 0);
  }
  // From here on, each slot is named "E" and is given an explicit width and height instead of 0.
  Set(t[64], "E", 1, 1, 0, 0, 0, 0, 256, 960);
  Set(t[65], "E", 1, 1, 0, 0, 0, 0, 256, 960);
  Set(t[66], "E", 1, 1, 0, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
  Set(t[67], "E", 0, 1, 0, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
  Set(t[68], "E", 1, 0, 0, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
  Set(t[69], "E", 1, 1, 0, 1, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
  Set(t[70], "E", 1, 0, 2, 0, 0, 0, 1024, 1024);
  Set(t[71], "E", 1, 1, 1, 0, 0, 0, 1024, 1024);
}
