/*
 * Starts the game on the window thread and shuts it down. InitGame runs a fixed chain of steps:
 * data files, settings, screen mode, drawing device, window, palette and first pictures, fonts,
 * key and option records, sound, map records, save data and an optional free stage. Most steps
 * return false to end start-up, and IsClosing is checked between them so that a close request ends
 * it too. The steps share their state through globals such as g_SystemIni, g_SystemData,
 * g_Database and g_MainWindow, so their order matters: for example, fonts and the window size read
 * which drawing device actually started. StartSoundReadAhead reads the sound list into records of
 * its own ahead of InitGame, and ExitGame releases sound, scenes, fonts, surfaces and finally the
 * device.
 */
#include "app/scene_factory.h"
#include "app/startup.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/boot_dialog.h"
#include "app/main_window.h"
#include "app/palette_variation.h"
#include "app/screen_mode.h"
#include "app/wnd.h"
#include "stage/effect_states.h"
#include "stage/game.h"
#include "stage/input.h"
#include "stage/stage_start.h"
#include "audio/bgm.h"
#include "audio/midi_output.h"
#include "audio/music_request.h"
#include "audio/sound_effects.h"
#include "audio/sound_setup.h"
#include "core/globals.h"
#include "core/message_box.h"
#include "core/path_helpers.h"
#include "core/report_log.h"
#include "core/system_report.h"
#include "data/data_file.h"
#include "data/data_refs.h"
#include "data/stage_file.h"
#include "data/database.h"
#include "data/palette.h"
#include "data/project_refs.h"
#include "data/world_map.h"
#include "flow/cmd_params.h"
#include "flow/flow_hooks_install.h"
#include "gfx/dd.h"
#include "gfx/font.h"
#include "gfx/image_slots.h"
#include "gfx/scene_surfaces.h"
#include "persist/default_data.h"
#include "persist/project_layout.h"
#include "persist/save_data.h"
#include "persist/system_data.h"
#include "persist/system_ini.h"
#include "persist/user_records.h"
#include "platform/files.h"
#include "platform/open_failure.h"
#include "platform/present/display.h"
#include "platform/random.h"
#include "platform/system_info.h"
#include "platform/text_codec.h"
#include "platform/write_failure.h"
#include "platform/window/window_host.h"
#include "platform/winapi.h"
#include "core/system_queries.h"

// Filled from the command line and read by ReadSettings, PlaceWindow and the screen-mode input in
// InitGame.
STARTOVERRIDES g_StartOverrides;

namespace {

// Given to the drawing layer by InitDrawing only when lpDTCon is set; it suggests setting
// Direct3D=0 in System.ini.
constexpr const char* TEXTURE_FAIL_TEXT =
    "テクスチャの作成に失敗しました！\nビデオカードの性能が十分ではないかもしれません。\nSystem."
    "iniファイルで「Direct3D=0」に変更してDirect3Dを無効にすれば改善される可能性があります。";

// A start-up failure whose reason would otherwise reach only the debug log (off by default): it
// goes to the report log and stderr too. Always false, for `return ReportStartFailure(...)`.
bool ReportStartFailure(const char* format, ...) T4_PRINTF(1, 2);
bool ReportStartFailure(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char text[1024];
  // vsnprintf cuts a longer reason at 1023 characters and still ends it with a terminator.
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  WriteReportLogAndStderrF("start-up failed: %s", text);
  return false;
}

// Each failure is reported before returning false, and the steps run in this order. The animation
// and effect tables, the music list and the system data come after the database load, and the
// keep-test-flows flag is copied only once the system data has loaded.
bool LoadDataFiles() {
  if (!CheckPlayerFolder()) return false;
  if (!CreateDefaultData(g_MainWindow.m_hWnd)) {
    // A close during its question is no failure of the data.
    if (IsClosing()) return false;
    WriteReportLogAndErrorBox("「data」フォルダの作成に失敗…\n「default」フォルダに問題がある可能性があります。");
    return false;
  }
  CreateProjectFolders();
  if (!g_Database.Load()) {
    WriteReportLogAndErrorBox("データベースの読み込みに失敗…");
    return false;
  }
  SetDataRefs(&g_ProjectDataRefs);
  BuildAnimeTables(g_AnimeTable);
  BuildEffectTables(g_EffectAnimeTable);
  PrepareEffectStates();
  // Cleared first so that a second call rebuilds the list instead of appending the BGM definitions
  // twice.
  g_MusicList.clear();
  for (const cBgmDef& def : g_Database.m_Bgms) g_MusicList.push_back(BGMDEF{def.m_strFile, def.m_nVolume});
  const char* systemPath = g_Paths[PATH_SYSTEM_DATA];
  if (!g_SystemData.LoadFromFile(systemPath)) {
    WriteReportLogAndErrorBox("%s の読み込みに失敗…", systemPath);
    return false;
  }
  g_ProjectDataRefs.m_bKeepTestFlows = g_SystemData.m_bKeepTestFlows;
  return true;
}

// The start-up question of the drawing mode, unless the stored choice says not to ask. False when
// the player cancels.
bool AskDrawingMode() {
  LoadUserRecord(g_BootData, g_Paths[PATH_BOOT]);
  if (!g_BootData.m_bNoBootDialog) {
    // Dialogs are placed relative to the recorded main window placement, so it is recorded before
    // the boot dialog opens.
    RecordMainWindowPlacement();
    std::unique_ptr<cBootDialog> dialog = std::make_unique<cBootDialog>();
    // A DoModal result of 0 is taken as the player's cancel, which ends start-up.
    if (dialog->DoModal(0) == 0) return false;
  }
  // The boot record's draw mode replaces the ask value (2 or more) with 0 or 1, also when the
  // dialog is skipped.
  g_SystemIni.m_nDirect3D = g_BootData.m_nDrawMode == cBootData::DRAW_MODE_DIRECT3D ? 1 : 0;
  return true;
}

bool ReadSettings(const char* szCmdLine) {
  // Defaults go in first so keys missing from System.ini keep them. After a failed read they are
  // applied again, undoing any partial read, and start-up goes on.
  ApplyIniDefaults(g_SystemIni, g_SystemData.m_IniKeys);
  if (!ReadSystemIni(SYSTEM_INI_PATH, g_SystemIni, g_SystemData.m_IniKeys)) {
    WriteReportLogAndErrorBox("System.ini の読み込みに失敗しました！");
    ApplyIniDefaults(g_SystemIni, g_SystemData.m_IniKeys);
  }
  if (g_SystemIni.m_nDirect3D >= 2 && !AskDrawingMode()) return false;
  // The override's default of -1 keeps System.ini's window mode.
  if (g_StartOverrides.nWindowMode >= 0) g_SystemIni.m_nWindowMode = g_StartOverrides.nWindowMode;
  // In test play a non-empty command line names the free stage, cut to the buffer by snprintf.
  // Without one, a direct start to the title clears any stage named in System.ini.
  if (g_bTestPlay) {
    if (szCmdLine && *szCmdLine)
      snprintf(g_SystemIni.m_szFreeStage, sizeof(g_SystemIni.m_szFreeStage), "%s", szCmdLine);
    else if (g_SystemData.m_bDirectStartToTitle)
      g_SystemIni.m_szFreeStage[0] = '\0';
  }
  return true;
}

bool InitDrawing(const SCREENMODE& mode) {
  // At 8 bits video stretching is switched off before the device starts.
  if (mode.nBpp == 8) g_SystemIni.m_nDDVideoStretch = 0;
  const BOOL vsync = mode.nVSync != 0;
  if (!DDInit(g_SystemIni.m_nDirect3D, g_MainWindow.m_hWnd, t4::platform::SCREEN_WIDTH, t4::platform::SCREEN_HEIGHT,
              mode.nBpp, vsync, mode.bWindowed, 1, 60, vsync, g_SurfaceTable, g_ImageSlotTable, IMAGE_SLOT_COUNT, 0)) {
    // Only a failed Direct3D start gets a second try. A failed DirectDraw start ends start-up at
    // once.
    if (!g_SystemIni.m_nDirect3D) {
      DebugLogf("DDInit失敗");
      return ReportStartFailure("cannot start the drawing device (%d bits)", mode.nBpp);
    }
    // The half-started device is released, and m_nDirect3D is set to 0 so that later readers
    // (InitFonts, the window mode) see DirectDraw.
    DDRelease();
    g_SystemIni.m_nDirect3D = 0;
    if (!DDInit(FALSE, g_MainWindow.m_hWnd, t4::platform::SCREEN_WIDTH, t4::platform::SCREEN_HEIGHT, mode.nBpp, vsync,
                mode.bWindowed, 1, 60, vsync, g_SurfaceTable, g_ImageSlotTable, IMAGE_SLOT_COUNT, 0)) {
      DebugLogf("DDInit失敗");
      return ReportStartFailure("cannot start the drawing device (%d bits)", mode.nBpp);
    }
  }
  if (lpDTCon) {
    DDSetTextureFailText(TEXTURE_FAIL_TEXT);
    LinkSurfaceData();
  }
  return true;
}

// Does nothing full screen or without a window host. Window.dat restores the position, the
// maximised state and, when resizable, the size.
void PlaceWindow(bool bWindowed, bool& bMaximised) {
  t4::platform::WindowHost* host = g_MainWindow.m_lpHost;
  if (!host || !bWindowed) return;
  // Decided on the device actually started: after a fall-back to DirectDraw the window keeps
  // its fixed sizes, as WindowMode 2 means there.
  const bool bResizable = lpDTCon && g_SystemIni.m_nWindowMode == 2;
  if (bResizable) host->SetResizable(true);
  if (LoadUserRecord(g_WindowData, g_Paths[PATH_WINDOW])) {
    host->MoveTo(g_WindowData.m_nX, g_WindowData.m_nY);
    if (bResizable) host->SetClientSize(g_WindowData.m_nWidth, g_WindowData.m_nHeight);
    bMaximised = g_WindowData.m_bMaximised != 0;
  }
  // A scale of 1 to 5 overrides any saved size, e.g. 2 gives twice SCREEN_WIDTH by twice
  // SCREEN_HEIGHT. It applies even when the window is not resizable.
  if (g_StartOverrides.nScale >= 1 && g_StartOverrides.nScale <= 5)
    host->SetClientSize(t4::platform::SCREEN_WIDTH * g_StartOverrides.nScale,
                        t4::platform::SCREEN_HEIGHT * g_StartOverrides.nScale);
}

bool InitPaletteAndPictures() {
  // Every mode needs the palette: fills, frames, text and the colour key take their colours from
  // it at 16 and 32 bits as much as at 8.
  const char* paletteFile = g_ImageSlotTable[IMAGE_PALETTE].szFile;
  if (!DDLoadPaletteFromFile(g_Palette, paletteFile)) {
    DebugLogf("DDLoadPaletteFromFile失敗");
    return ReportStartFailure("cannot read the palette from %s (missing or damaged bitmap)", paletteFile);
  }
  // Copies the loaded palette into the working palette.
  for (int i = 0; i < 256; ++i) g_PaletteWork[i] = g_Palette[i];
  // The transparent colour comes from the palette file except for full colour above 16 bits, where
  // the system data's RGB is set directly. In full colour at 16 bits, the 16-bit colour is then
  // overwritten with that RGB.
  if (!g_SystemData.m_bFullColour || g_nBpp == 16) {
    if (!DDSetTransmitFromFile(paletteFile)) {
      DebugLogf("DDSetTransmit失敗");
      return ReportStartFailure("cannot set the transparent colour from %s", paletteFile);
    }
    if (g_SystemData.m_bFullColour && g_lpDDCon) {
      g_lpDDCon->rgbTransmit_16.rgbtRed = g_SystemData.m_cTransRed;
      g_lpDDCon->rgbTransmit_16.rgbtGreen = g_SystemData.m_cTransGreen;
      g_lpDDCon->rgbTransmit_16.rgbtBlue = g_SystemData.m_cTransBlue;
    }
  } else {
    DDSetTransmit(g_SystemData.m_cTransRed, g_SystemData.m_cTransGreen, g_SystemData.m_cTransBlue);
  }
  if (!lpDTCon) {
    // Without Direct3D, presenting uses blitting when g_nWindowMode is 1 or when VSync is off.
    g_bBltPresent = g_nWindowMode == 1 || g_SystemIni.m_nVSync == 0 ? 1 : 0;
  }
  const IMAGESLOT& loading = g_ImageSlotTable[IMAGE_LOADING];
  // The loading picture is created on its own first so that ShowLoading can draw it before the
  // first slots load.
  DDCheckSurfaceError(DDCreateSurfaceFromFile(&g_SurfaceTable[IMAGE_LOADING], loading.szFile, loading.bColorKey, g_nBpp,
                                              loading.nDDMemory, loading.nMemoryType, nullptr, loading.bKeepPixels,
                                              loading.nMirrorW, loading.nMirrorH, FALSE));
  ShowLoading();
  static const int FIRST_SLOTS[3] = {IMAGE_DEBUG, IMAGE_SYMBOL, IMAGE_LOADING};
  if (DDLoadImageSlots(g_SurfaceTable, FIRST_SLOTS, 3)) return true;
  return ReportStartFailure("cannot load the first pictures (%s, %s, %s)", g_ImageSlotTable[IMAGE_DEBUG].szFile,
                            g_ImageSlotTable[IMAGE_SYMBOL].szFile, g_ImageSlotTable[IMAGE_LOADING].szFile);
}

bool InitFonts() {
  // An out-of-range face index, e.g. -1 or FONT_FACE_COUNT, falls back to FONT_FACE_DEFAULT.
  const int face = g_SystemData.m_nFontFace >= 0 && g_SystemData.m_nFontFace < FONT_FACE_COUNT
                       ? g_SystemData.m_nFontFace
                       : FONT_FACE_DEFAULT;
  FONTDESC descs[3];
  for (int i = 0; i < 3; ++i) {
    descs[i] = g_FontDescs[i];
    snprintf(descs[i].szFace, sizeof(descs[i].szFace), "%s", g_FontFaces[face]);
    // A cache mode of 2 takes the font cache setting of the device that started, from System.ini.
    if (descs[i].nCacheMode == 2)
      descs[i].nCacheMode = lpDTCon ? g_SystemIni.m_nD3DFontCache : g_SystemIni.m_nDDFontCache;
  }
  if (!DDCreateFonts(g_Fonts, descs, 3))
    return ReportStartFailure("cannot create the fonts (face %s)", descs[0].szFace);
  // Only font 1 draws symbols and centres glyphs, as the system data says. Fonts 0 and 2 have
  // symbols off.
  g_Fonts[1].m_bSymbols = g_SystemData.m_bFontSymbols;
  g_Fonts[0].m_bSymbols = 0;
  g_Fonts[2].m_bSymbols = 0;
  g_Fonts[1].m_bCentre = g_SystemData.m_bFontCentreGlyphs;
  if (DDCreateDigitStrips(g_DigitStripSD, g_DigitStripSlots, 3, g_Fonts, descs)) return true;
  return ReportStartFailure("cannot draw the digit strips");
}

void InitSound() {
  // With g_nWindowMode 0, MIDI through DirectMusic is switched off.
  if (g_nWindowMode == 0) g_SystemIni.m_nMidiDirectMusic = 0;
  SetUpMusic(g_Bgm, g_OptionData.m_bBgm != 0, g_BgmOggSlots, g_BgmMidiSlots, BGM_SLOT_COUNT,
             g_SystemIni.m_nMidiDirectMusic != 0);
  std::vector<std::string> systemSounds(g_SystemData.m_SystemSounds.begin(), g_SystemData.m_SystemSounds.end());
  std::vector<std::string> records;
  for (const cSoundDef& def : g_Database.m_Sounds) records.push_back(def.m_strFile);
  // IsClosing is passed so the sound setup can learn of a close request while it works.
  SetupSounds(g_MainWindow.m_hWnd, systemSounds, records, g_OptionData.m_nSoundVolume, &IsClosing);
}

bool StartFreeStage() {
  std::string name = g_SystemIni.m_szFreeStage;
  std::string newest;
  // The newest numbered file with the stage extension, when one is found, replaces the name.
  if (FindLastNumberedFileStr(newest, name, STAGE_FILE_EXT)) name = newest;
  // A missing stage is logged with its open failure reason and cleared. It returns true, so the
  // game starts as if no stage had been named.
  if (!t4::platform::FileExists(name)) {
    t4::platform::ThrowIfOutOfMemory(errno);
    WriteReportLogAndDebugLog("「%s」の読み込みに失敗しました！（%s）", name.c_str(),
                              t4::platform::OpenFailureReason(errno));
    g_SystemIni.m_szFreeStage[0] = '\0';
    return true;
  }
  snprintf(g_SystemIni.m_szFreeStage, sizeof(g_SystemIni.m_szFreeStage), "%s", name.c_str());
  g_bFreeStageStart = 1;
  // A direct start to the title outside test play returns to the title without a ranking.
  // Otherwise the run is ranked.
  if (g_SystemData.m_bDirectStartToTitle && !g_bTestPlay) {
    g_bReturnToTitle = 1;
    g_Game.m_bRanking = 0;
  } else {
    g_Game.m_bRanking = 1;
  }
  // Only a failed stage load ends start-up. The game then opens in the play scene in free mode,
  // with the title as its previous scene.
  if (!StartStageFile(g_SystemIni.m_szFreeStage, 1)) return false;
  g_SaveData.m_bNextStart = 0;
  g_Game.m_nGameMode = GAME_MODE_FREE;
  g_Game.m_nTitleChoice = 3;
  g_Game.m_nScene = SCENE_PLAY;
  g_Game.m_nPrevScene = SCENE_TITLE;
  return true;
}

}  // namespace

void StartSoundReadAhead() {
  try {
    // Read as LoadDataFiles will read them, into records of their own.
    const auto system = std::make_unique<cSystemData>();
    FILE* fp = OpenDataFileQuietly(g_Paths[PATH_SYSTEM_DATA]);
    if (!fp) return;
    bool bRead = false;
    {
      // Closed however the read ends (memory run out is swallowed below), so that neither the
      // stream nor its quiet reading outlives the look.
      const std::unique_ptr<FILE, int (*)(FILE*)> file(fp, &CloseDataFile);
      // The read counts only if Load succeeds and the stream shows no read failure.
      bRead = system->Load(fp) && !IsDataReadFailed(fp);
    }
    const auto database = std::make_unique<cDatabase>();
    // The sound list is read only after the system data read whole. Either failure ends the look
    // quietly.
    if (!bRead || !database->LoadSoundsQuietly()) return;
    std::vector<std::string> systemSounds(system->m_SystemSounds.begin(), system->m_SystemSounds.end());
    std::vector<std::string> records;
    for (const cSoundDef& def : database->m_Sounds) records.push_back(def.m_strFile);
    cSafeVector<DSSOUNDDATA> sounds;
    cSafeVector<DSSOUNDINFO> infos;
    BuildSoundInfoList(sounds, infos, systemSounds, records);
    // IsClosing lets the read-ahead threads stop on a close request.
    DS_ReadSoundsAhead(infos, &IsClosing);
  } catch (const std::exception&) {
    // A look ahead only: the start loads the sounds itself, and tells what it meets.
  }
}

void EndSoundReadAhead() { DS_EndReadAhead(); }

void RefuseWithoutReportLog(const char* folder, int error) {
  const bool english = g_SystemIni.m_nEnglish != 0;
  std::string text;
  FormatString(text,
               english ? "The report log Report_Game.txt cannot be made in the game's folder %s (%s).\n"
                         "The game does not start: nothing it saved would be kept there either.\n"
                         "Copy the game's folder into a folder of your own and start it from there."
                       : "ゲームのフォルダ %s に記録ファイル Report_Game.txt を作れません（%s）。\n"
                         "そこにはセーブも残せないため、起動を中止します。\n"
                         "ゲームのフォルダを自分のフォルダにコピーして、そこから起動してください。",
               t4::platform::Utf8ToCp932StandIn(folder).c_str(), t4::platform::WriteFailureReason(error, english));
  OwnErrorBox(text.c_str());
}

bool InitGame(const char* szCmdLine, int) {
  // The scene factory and random seed are set before anything that can fail.
  SetSceneFactory(&CreateScene);
  t4::platform::SeedRand(timeGetTime());
  // Published before anything can fail, so that a close request from a failed load reaches it.
  g_hWnd = g_MainWindow.m_hWnd;
  // Sets the globals for data reading before the data files load.
  g_nDataVersion = DATA_VERSION;
  g_bStripCR = 1;
  g_bFileTooNew = 0;
  InitCmdParamTable();
  InstallFlowHooks();
  // A close asked for or served on the way (inside a box, a dialog or the stage's load) ends
  // start-up at the next of these steps: the program then ends as after any close.
  if (!LoadDataFiles() || IsClosing()) return false;
  if (!ReadSettings(szCmdLine) || IsClosing()) return false;
  g_Game.m_nFps = 60;
  g_Game.m_nFadeSpeed = 10;
  for (cInput& in : g_Input) in.SetRepeat(18, 6);

  SCREENMODEINPUT in;
  in.bDirect3D = g_SystemIni.m_nDirect3D != 0;
  in.nWindowMode = g_SystemIni.m_nWindowMode;
  in.nBpp = g_SystemIni.m_nBpp;
  in.nVSync = g_SystemIni.m_nVSync;
  in.nDesktopBpp = g_StartOverrides.nDesktopBpp;
  in.bFullColour = g_SystemData.m_bFullColour;
  in.nD3DDepth = g_SystemData.m_nD3DColourDepth;
  in.nDDDepth = g_SystemData.m_nDDColourDepth;
  in.bModernOS = IsOSVersionAtLeast(6, 0);
  // The screen mode is chosen from the settings, the command line's desktop depth, the system data
  // and whether the OS is version 6.0 or later. An invalid choice shows its own error text.
  const SCREENMODE mode = SelectScreenMode(in);
  if (!mode.bValid) {
    ErrorBoxf(mode.lpError);
    return false;
  }
  // The automatic choice replaces the setting, as later readers of VSync expect.
  g_SystemIni.m_nVSync = mode.nVSync;
  if (g_MainWindow.m_lpHost) g_MainWindow.m_lpHost->SetTitle(g_SystemData.m_strTitle);
  if (!InitDrawing(mode)) return false;
  bool bMaximised = false;
  PlaceWindow(mode.bWindowed, bMaximised);
  // Dialogs are placed relative to where the program put its window; a full-screen window
  // stands at the screen's origin.
  if (mode.bWindowed)
    RecordMainWindowPlacement();
  else
    RecordMainWindowPosition(0, 0);
  // Shown maximised when Window.dat said so, and always maximised full screen.
  if (g_MainWindow.m_lpHost) g_MainWindow.m_lpHost->Show(g_MainWindow.m_hWnd, bMaximised || !mode.bWindowed);
  WriteDisplayReport(true);
  DebugLogf("DDInit成功");
  if (!InitPaletteAndPictures() || IsClosing()) return false;
  if (!InitFonts() || IsClosing()) return false;
  for (cInput& input : g_Input) input.SetJoyButtons();
  // When the key configuration file cannot be loaded, the default keys are used.
  if (!LoadKeyConfig(g_Paths[PATH_KEY_CONFIG], &g_KeyConfig)) SetDefaultKeyConfig(&g_KeyConfig);
  LoadUserRecord(g_OptionData, g_Paths[PATH_OPTION]);
  // Palette variations apply only at 8 bits under DirectDraw. A failure there ends start-up.
  if (g_nBpp == 8 && !lpDTCon && !ApplyPaletteVariation(g_OptionData.m_nColourVariation)) return false;
  InitSound();
  if (IsClosing()) return false;
  // Both the world map and the common palette must load. The first failure is reported and ends
  // start-up.
  for (auto [record, path] : {std::pair<cRecord*, int>{&g_WorldMap, PATH_WORLD_MAP},
                              std::pair<cRecord*, int>{&g_CommonPalette, PATH_COMMON_PALETTE}}) {
    if (!record->LoadFromFile(g_Paths[path])) {
      WriteReportLogAndErrorBox("%s のロードに失敗！", g_Paths[path]);
      return false;
    }
  }
  // Save data is reset with the system data's challenge count before any free stage starts.
  g_SaveData.Reset(g_SystemData.m_nChallengeCount);
  if (IsClosing()) return false;
  if (g_SystemIni.m_szFreeStage[0] && !StartFreeStage()) return false;
  return true;
}

void ExitGame() {
  if (lpDTCon || g_lpDDCon) {
    // With a device started, logs the counts for fonts 0 and 1 only.
    for (int i = 0; i < 2; ++i)
      if (g_Fonts[i].m_lpFastFont_FullAdd)
        WriteReportLog(i == 0 ? "Font10 : %d" : "Font16 : %d", g_Fonts[i].m_lpFastFont_FullAdd->m_nCount);
  }
  DS_Release();
  g_Bgm.Release();
  g_Game.DeleteScenes();
  for (cFont& font : g_Fonts) font.Release();
  for (DDSURFACEDATA& strip : g_DigitStripSD) DDReleaseSurface(&strip);
  ReleaseSceneSurfaces();
  // The device is released last, after the fonts, digit strips and scene surfaces made through it.
  DDRelease();
}
