/*
 * Tests loading picture files into drawing surfaces and keeping surface records, in the render and
 * blit modes at several depths. Each test builds a DDFixture and initialises it with a mode. It
 * writes bitmaps into the fixture's directory with Bmp and loads them with Load,
 * DDCreateSurfaceFromFile or DDLoadImageSlots. It then reads pixels back with DDFixture::Pixel.
 * Some tests change mode partway by calling DDRelease and Init again on the same fixture.
 */
#include <cstring>
#include <filesystem>

#include "core/report_log.h"
#include "support/dd_fixture.h"

namespace t4::test {
namespace {

// A file colour as 0xRRGGBB, the same magenta as the (255, 0, 255) key that the key tests set with
// DDSetTransmit.
constexpr uint32_t MAGENTA = 0xFF00FF;

// The device needs power-of-two, square textures. A 100 x 60 picture rounds to 128 x 64, and the
// square rule makes both sides 128. The record keeps the picture's own size, and texels past it
// read 0.
TEST(DDSurfaceTest, TextureSizeFollowsDeviceNeeds) {
  DDFixture f;
  f.system.caps.pow2Textures = true;
  f.system.caps.squareTextures = true;
  ASSERT_TRUE(f.Init({"d3d32", true, 32, 1}));
  const std::string file = f.Bmp("a.bmp", MakeRgbImage(100, 60, 24, [](int, int) { return 0x102030u; }));
  DDSURFACEDATA sd;
  ASSERT_TRUE(f.Load(&sd, file));
  EXPECT_EQ(sd.nWidth, 100);
  EXPECT_EQ(sd.nHeight, 60);
  EXPECT_EQ(sd.nTexWidth, 128);
  EXPECT_EQ(sd.nTexHeight, 128);
  // A 24-bit file pixel gains full alpha in the 32-bit texture.
  EXPECT_EQ(DDFixture::Pixel(&sd, 99, 59), 0xFF102030u);
  EXPECT_EQ(DDFixture::Pixel(&sd, 100, 0), 0u);
  DDReleaseSurface(&sd);
}

// The load passes FALSE as its last argument, yet the magenta pixel still becomes 0 in every
// channel, alpha included. The green pixel keeps full alpha.
TEST(DDSurfaceTest, FileTexturesMakeTheTransparentColourClearWhateverTheKeyFlag) {
  DDFixture f;
  ASSERT_TRUE(f.Init({"d3d32", true, 32, 1}));
  DDSetTransmit(255, 0, 255);
  const std::string file = f.Bmp("k.bmp", MakeRgbImage(2, 1, 24, [](int x, int) { return x ? 0x00FF00u : MAGENTA; }));
  DDSURFACEDATA sd;
  ASSERT_TRUE(f.Load(&sd, file, DTMEMORYTYPE_VIDEO_RT, FALSE));
  EXPECT_EQ(DDFixture::Pixel(&sd, 0, 0), 0u);
  EXPECT_EQ(DDFixture::Pixel(&sd, 1, 0), 0xFF00FF00u);
  DDReleaseSurface(&sd);
}

TEST(DDSurfaceTest, SixteenBitBlitSurfacesKeepKeyLookalikesVisible) {
  DDFixture f;
  ASSERT_TRUE(f.Init({"dd16", false, 16, 0}));
  DDSetTransmit(255, 0, 255);  // key 0xF81F
  // Sets the 16-bit blit context's transparent triple to the same magenta as the key.
  g_lpDDCon->rgbTransmit_16 = {255, 0, 255};
  // 250 * 31 / 255 = 30: (250, 0, 250) is not the key; (255, 3, 255) converts onto it.
  const std::string file = f.Bmp("s.bmp", MakeRgbImage(3, 1, 24, [](int x, int) {
                                   return x == 0 ? MAGENTA : x == 1 ? 0xFF03FFu : 0x0000FFu;
                                 }));
  DDSURFACEDATA sd;
  ASSERT_TRUE(f.Load(&sd, file));
  // Exact magenta converts to the key and stays the key.
  EXPECT_EQ(DDFixture::Pixel(&sd, 0, 0), 0xF81Fu);
  EXPECT_EQ(DDFixture::Pixel(&sd, 1, 0), 0xF81Eu);  // blue at its maximum: moved down by one
  // Pure blue 0x0000FF in 5-6-5 is 0x001F.
  EXPECT_EQ(DDFixture::Pixel(&sd, 2, 0), 0x001Fu);
  DDReleaseSurface(&sd);
}

// Slot 1 names a real file. Slot 2, named "E", takes its size from the slot's nWidth and nHeight.
// Slot 3 is an optional missing file. The batch succeeds with no message box. Once slot 3 is made
// required, it fails on its own and raises one box naming the file.
TEST(DDSurfaceTest, ImageSlotsLoadSkipOptionalFailuresAndReportOthers) {
  DDFixture f;
  ASSERT_TRUE(f.Init({"d3d32", true, 32, 1}));
  const std::string good = f.Bmp("g.bmp", MakeRgbImage(4, 4, 24, [](int, int) { return 0x0000FFu; }));
  std::strcpy(f.slots[1].szFile, good.c_str());
  std::strcpy(f.slots[2].szFile, "E");
  f.slots[2].nWidth = 5;
  f.slots[2].nHeight = 6;
  std::strcpy(f.slots[3].szFile, (f.dir.Str() + "/missing.bmp").c_str());
  f.slots[3].bOptional = 1;
  const int first[] = {1, 2, 3};
  EXPECT_TRUE(DDLoadImageSlots(f.table, first, 3));
  EXPECT_EQ(f.table[1].nWidth, 4);
  EXPECT_EQ(f.table[2].nHeight, 6);
  // A skipped optional slot may have no record, or a record without a texture.
  EXPECT_TRUE(f.table[3].lpDT == nullptr || f.table[3].lpDT->lpTexture == nullptr);
  EXPECT_TRUE(f.boxes.Boxes().empty());
  f.slots[3].bOptional = 0;
  const int again[] = {3};
  EXPECT_FALSE(DDLoadImageSlots(f.table, again, 1));
  ASSERT_EQ(f.boxes.Boxes().size(), 1u);
  EXPECT_NE(f.boxes.Boxes()[0].text.find("missing.bmp"), std::string::npos);
}

// A picture that cannot be opened is named in the report log with why: missing (in every
// spelling its name may have on the disk) or not a file.
TEST(DDSurfaceTest, APictureThatCannotBeOpenedSaysWhyInTheLog) {
  DDFixture f;
  // The log is initialised before Init, so the load failures below are written to this file.
  ASSERT_EQ(InitReportLog(t4::platform::SystemPath((f.dir.Path() / "Report_Game.txt").string())), 1);
  ASSERT_TRUE(f.Init(kD3D32));
  // A directory carrying a picture's name, to be opened as if it were a picture.
  std::filesystem::create_directories(f.dir.Path() / "folder.bmp");
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {
      {"missing.bmp", "見つかりません。"},
      {"folder.bmp", "通常のファイルではありません"},
  };
  for (const Case& c : cases) {
    const std::string path = f.dir.Str() + "/" + c.name;
    DDSURFACEDATA sd;
    // The surface is released even after a failed load.
    EXPECT_EQ(DDCreateSurfaceFromFile(&sd, path.c_str(), TRUE, g_nBpp, 0, 0, nullptr, FALSE, 0, 0, FALSE),
              LOADIMAGE_ERR);
    DDReleaseSurface(&sd);
    const std::string log = f.dir.ReadFile("Report_Game.txt");
    // The log line gives the full path, then a full-width parenthesis and the reason.
    EXPECT_NE(log.find("LoadImage Err " + path + "（" + c.reason), std::string::npos) << log;
  }
}

TEST(DDSurfaceTest, PathsThatDoNotFitAreLoadFailures) {
  DDFixture f;
  // A 300-character name is refused as a load error in both 32-bit modes. The same fixture is
  // initialised again for the second mode.
  for (const DDMode& mode : {kD3D32, kDD32}) {
    ASSERT_TRUE(f.Init(mode));
    const std::string longName(300, 'a');
    DDSURFACEDATA sd;
    EXPECT_EQ(DDCreateSurfaceFromFile(&sd, longName.c_str(), TRUE, g_nBpp, 0, 0, nullptr, FALSE, 0, 0, FALSE),
              LOADIMAGE_ERR)
        << mode.name;
    DDReleaseSurface(&sd);
  }
}

TEST(DDSurfaceTest, SharedRecordsReleaseWithoutTouchingTheTexture) {
  DDFixture f;
  ASSERT_TRUE(f.Init({"d3d32", true, 32, 1}));
  const std::string file = f.Bmp("c.bmp", MakeRgbImage(8, 4, 24, [](int x, int) { return x < 4 ? 0x10u : 0x20u; }));
  std::strcpy(f.slots[4].szFile, file.c_str());
  std::strcpy(f.slots[22].szFile, file.c_str());
  f.slots[22].bShared = 1;
  f.slots[22].nMirrorW = 4;
  // Slot 22 is marked shared, with nMirrorW 4, and names slot 4's file. After LinkSurfaceData and
  // the load, slot 22's lpSrcSD points at slot 4, and slot 22 has no texture of its own.
  LinkSurfaceData();
  const int rows[] = {4, 22};
  ASSERT_TRUE(DDLoadImageSlots(f.table, rows, 2));
  EXPECT_EQ(f.table[22].lpSrcSD, &f.table[4]);
  EXPECT_EQ(f.table[22].lpDT->lpTexture, nullptr);
  // A draw from the shared twin reads the owner's texture with the cell mirrored in place.
  DDSURFACEDATA target;
  ASSERT_TRUE(DDCreateSurface(&target, 4, 4, FALSE, 0, DTMEMORYTYPE_VIDEO_RT, nullptr));
  // The picture's left four columns are 0x10 and its right four 0x20, and the copied pixel reads
  // 0x10.
  DDBlt(&target, 0, 0, 2, 1, &f.table[22], 0, 0, BLT_OPAQUE);
  EXPECT_EQ(DDFixture::Pixel(&target, 0, 0), 0xFF000010u);
  // Releasing the twin must leave the owner's texture in place: its last column still reads 0x20.
  DDReleaseSurface(&f.table[22]);
  ASSERT_NE(f.table[4].lpDT, nullptr);
  EXPECT_NE(f.table[4].lpDT->lpTexture, nullptr);
  EXPECT_EQ(DDFixture::Pixel(&f.table[4], 7, 0), 0xFF000020u);
  DDReleaseSurface(&target);
}

TEST(DDSurfaceTest, GrowingAVectorKeepsTheResetListValid) {
  DDFixture f;
  ASSERT_TRUE(f.Init({"d3d32", true, 32, 1}));
  std::vector<DDSURFACEDATA> surfaces;
  std::vector<IMAGESLOT> slots;
  // Twenty additions grow the vector, which may move its elements. All 20 pointers that
  // g_SurfaceList holds for them must still point into the vector's current storage.
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(DDAddSurface(surfaces, slots, 4, 4, TRUE, 0, DTMEMORYTYPE_VIDEO_RT, nullptr));
  size_t found = 0;
  for (DDSURFACEDATA* sd : g_SurfaceList)
    if (sd >= surfaces.data() && sd < surfaces.data() + surfaces.size()) ++found;
  EXPECT_EQ(found, 20u);
  DDReleaseSurfaceVector(surfaces);
}

TEST(DDSurfaceTest, ListsInsertAndRemoveInStep) {
  DDFixture f;
  ASSERT_TRUE(f.Init({"dd32", false, 32, 1}));
  std::list<DDSURFACEDATA> surfaces;
  std::list<IMAGESLOT> slots;
  // Index 0 puts the 3-wide surface first, and index 99, past the end, appends the 4-wide one.
  // Index -1 is refused, which leaves the order 3, 2, 4.
  ASSERT_TRUE(DDAddSurfaceToList(surfaces, slots, 2, 2, FALSE, 1, 0, nullptr));
  ASSERT_TRUE(DDInsertSurfaceToList(surfaces, slots, 0, 3, 3, FALSE, 1, 0, nullptr));
  ASSERT_TRUE(DDInsertSurfaceToList(surfaces, slots, 99, 4, 4, FALSE, 1, 0, nullptr));
  EXPECT_FALSE(DDInsertSurfaceToList(surfaces, slots, -1, 4, 4, FALSE, 1, 0, nullptr));
  std::vector<int> widths;
  for (auto& sd : surfaces) widths.push_back(sd.nWidth);
  EXPECT_EQ(widths, (std::vector<int>{3, 2, 4}));
  // Removal takes the middle record and its slot together. A record that is not in the list is
  // refused.
  EXPECT_TRUE(DDRemoveSurfaceFromList(surfaces, slots, &*std::next(surfaces.begin())));
  EXPECT_EQ(surfaces.size(), 2u);
  EXPECT_EQ(slots.size(), 2u);
  DDSURFACEDATA stranger;
  EXPECT_FALSE(DDRemoveSurfaceFromList(surfaces, slots, &stranger));
  DDReleaseSurfaceList(surfaces);
}

TEST(DDSurfaceTest, ReloadCopiesOnlyWhatFitsAndLargerFlagIsAlwaysWritten) {
  DDFixture f;
  ASSERT_TRUE(f.Init({"dd32", false, 32, 0}));
  const std::string small = f.Bmp("r.bmp", MakeRgbImage(2, 2, 24, [](int, int) { return 0x111111u; }));
  DDSURFACEDATA sd;
  // A 2 x 2 surface, reloaded below from a 50 x 50 file of the same name, keeps its width and
  // takes the new colour.
  ASSERT_TRUE(f.Load(&sd, small));
  // The file grew on disk: the reload must stay inside the surface.
  f.Bmp("r.bmp", MakeRgbImage(50, 50, 24, [](int, int) { return 0x222222u; }));
  EXPECT_TRUE(DDReloadBitmap(&sd, 32));
  EXPECT_EQ(sd.nWidth, 2);
  // Masked to the colour bits, which leaves the top byte out.
  EXPECT_EQ(DDFixture::Pixel(&sd, 1, 1) & 0xFFFFFF, 0x222222u);
  // The 7 shows that the call writes the flag: the same 2 x 2 file against 40 x 40 gives 1 in the
  // 32-bit blit mode and 0 in the 32-bit render mode.
  BOOL larger = 7;
  EXPECT_TRUE(DDIsBitmapLarger(&larger, small.c_str(), 40, 40));
  EXPECT_EQ(larger, 1);
  DDReleaseSurface(&sd);
  DDRelease();
  ASSERT_TRUE(f.Init({"d3d32", true, 32, 1}));
  larger = 7;
  EXPECT_TRUE(DDIsBitmapLarger(&larger, small.c_str(), 40, 40));
  EXPECT_EQ(larger, 0);
  DDRelease();
  // A palette surface takes nothing from a bitmap of another size.
  ASSERT_TRUE(f.Init({"dd8", false, 8, 0}));
  // A 2 x 2 8-bit file of index 3. The reload from a 3 x 2 file of index 5 returns true, yet every
  // pixel stays 3.
  const std::string indexed = f.Bmp("r8.bmp", BmpImage{2, 2, 8, false, false, {0, 0, 0, 0}, {3, 3, 3, 3}});
  DDSURFACEDATA pal;
  ASSERT_TRUE(f.Load(&pal, indexed));
  f.Bmp("r8.bmp", BmpImage{3, 2, 8, false, false, {0, 0, 0, 0, 0, 0}, {5, 5, 5, 5, 5, 5}});
  EXPECT_TRUE(DDReloadBitmap(&pal, 8));
  EXPECT_EQ(DDFixture::Pixel(&pal, 0, 0), 3u);
  EXPECT_EQ(DDFixture::Pixel(&pal, 1, 1), 3u);
  DDReleaseSurface(&pal);
}

TEST(DDSurfaceTest, EightBitSurfacesTakeIndexesOrMatchingPaletteColours) {
  DDFixture f;
  ASSERT_TRUE(f.Init({"dd8", false, 8, 0}));
  g_Palette[7] = {0x10, 0x20, 0x30, 1};
  // At 8 bits, a 4-bit indexed file keeps its indexes, 3 and 1.
  BmpImage indexed{2, 1, 4, false, false, {0, 0, 0, 0x777777}, {3, 1}};
  DDSURFACEDATA a, b;
  ASSERT_TRUE(f.Load(&a, f.Bmp("i.bmp", indexed)));
  EXPECT_EQ(DDFixture::Pixel(&a, 0, 0), 3u);
  EXPECT_EQ(DDFixture::Pixel(&a, 1, 0), 1u);
  // A 24-bit file is mapped to palette indexes: 0x102030 matches entry 7, set above, and 0x999999
  // reads back as 0.
  ASSERT_TRUE(f.Load(&b, f.Bmp("t.bmp", MakeRgbImage(2, 1, 24, [](int x, int) { return x ? 0x102030u : 0x999999u; }))));
  EXPECT_EQ(DDFixture::Pixel(&b, 0, 0), 0u);
  EXPECT_EQ(DDFixture::Pixel(&b, 1, 0), 7u);
  DDReleaseSurface(&a);
  DDReleaseSurface(&b);
}

}  // namespace
}  // namespace t4::test
