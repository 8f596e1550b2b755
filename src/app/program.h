// The program's entry after main: the command line, the back ends of the run, the single
// instance, the main window, start-up, the game thread, the window thread's message pump and the
// shutdown.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <string>

#include "platform/files.h"

namespace t4::platform {
class AudioOutput;
}

// The paths of the command line are the system's, kept as typed.
struct RUNOPTIONS {
  t4::platform::SystemPath strProjectDir;
  t4::platform::SystemPath strTestPlayStage;
  t4::platform::SystemPath strScreenshot;
  // The folder the command was started in, held open: a relative screenshot or soundfont name is
  // its (the soundfont loads long after the change into the project folder).
  int nStartFolderFd = AT_FDCWD;
  t4::platform::SystemPath strSoundFont;
  t4::platform::SystemPath strEditorSocket;
  int nWindowMode = -1;  // -1 System.ini, 0 full screen, 1 window
  int nScale = 0;
  int nFrames = 0;
  bool bHeadless = false;
  bool bTestPlay = false;
  // Seams for the tests of the whole program: the sound device to play on instead of the run's
  // own (a headless run has none that pulls the mix), a step run on the window thread once
  // start-up has succeeded, before the game thread starts, and one run before each shown frame
  // reads its input, with the frame's number, that sets the keys of a scripted play; and one run
  // where the program ends the process itself rather than return (a thread that never ended), so
  // that a test program can still say what it counted.
  t4::platform::AudioOutput* lpSoundOutput = nullptr;
  void (*lpfnStarted)() = nullptr;
  void (*lpfnBeforeFrame)(int32_t nFrame) = nullptr;
  void (*lpfnEnding)() = nullptr;
};

// Parses the options after the program name. False with `error` set for a bad command line.
bool ParseRunOptions(int argc, char** argv, RUNOPTIONS& options, std::string& error);
// Runs the game in the current folder; returns the exit status.
int RunProgram(const RUNOPTIONS& options);
