// Start-up and shutdown of the game on the window thread.
#pragma once

#include "platform/win_types.h"

// What the command line adds to System.ini for this run.
struct STARTOVERRIDES {
  int32_t nWindowMode = -1;  // -1 as System.ini says, 0 full screen, 1 window
  int32_t nScale = 0;        // 1-5: the window's first size; 0 as Window.dat says
  int32_t nDesktopBpp = 32;  // the display's depth
};

extern STARTOVERRIDES g_StartOverrides;

// Has the sound effects the game lists read and converted on threads of their own while the start
// goes on, before InitGame loads them (DS_ReadSoundsAhead), the list looked at without a word in the
// log: a list that cannot be read is left to InitGame to report. Ended, should InitGame not get to
// the sounds, by EndSoundReadAhead.
void StartSoundReadAhead();
void EndSoundReadAhead();
bool InitGame(const char* szCmdLine, int nCmdShow);
// Tells the player, in a box of the language System.ini asks for, that the report log could not
// be made in the game's folder `folder` (as the system spells it) for errno `error`, and what to
// do: the game does not start. For a game started from a file manager, which shows no stderr.
void RefuseWithoutReportLog(const char* folder, int error);
void ExitGame();
