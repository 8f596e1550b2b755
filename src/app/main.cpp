// Entry point of the runtime.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/process_end.h"
#include "app/program.h"
#include "core/out_of_memory.h"
#include "data/data_file.h"
#include "data/data_objects.h"
#include "persist/persist_objects.h"
#include "stage/stage_objects.h"

// The libraries' long-lived objects are built at the start of main, not before it, where memory run
// out could only end the process.
extern "C" const char t4_objects_made_in_main = 1;

namespace {

void PrintUsage(FILE* out) {
  fprintf(out,
          "Usage: tarnwick4 [options] [PROJECT_DIR]\n"
          "Plays the game in PROJECT_DIR (default: the current folder).\n"
          "\n"
          "Options:\n"
          "  --window               play in a window\n"
          "  --fullscreen           play full screen\n"
          "  --scale N              window size 1-5 (100%% to 500%%)\n"
          "  --test-play STAGE_FILE play one stage at once (the kit's test play)\n"
          "  --editor-socket PATH   send the test play's start and end to this Unix datagram socket\n"
          "  --headless             no window and no sound device\n"
          "  --frames N             stop after N frames\n"
          "  --screenshot FILE.png  write the last frame at exit\n"
          "  --soundfont FILE       General MIDI soundfont for MIDI music\n"
          "  --version              show the version and exit\n"
          "  --help                 show this help and exit\n");
}

// Reads the options and enters the project folder: -1 to go on with the run, else the status the
// start ends with.
int ReadOptionsAndEnterFolder(int argc, char** argv, RUNOPTIONS& options) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--version") == 0) {
      printf("tarnwick4 %s (data version %d)\n", T4_VERSION, DATA_VERSION);
      return 0;
    }
    if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
      PrintUsage(stdout);
      return 0;
    }
  }
  std::string error;
  if (!ParseRunOptions(argc, argv, options, error)) {
    fprintf(stderr, "tarnwick4: %s\n", error.c_str());
    PrintUsage(stderr);
    return 2;
  }
  // As in any command, a relative name on the command line is the starting folder's. A folder
  // that cannot be opened (one without search permission) could not take the picture either: that
  // is said now, not after the run.
  const bool relativeShot = !options.strScreenshot.empty() && options.strScreenshot.Bytes()[0] != '/';
  const bool relativeFont = !options.strSoundFont.empty() && options.strSoundFont.Bytes()[0] != '/';
  if (relativeShot || relativeFont) {
    options.nStartFolderFd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (options.nStartFolderFd < 0) {
      fprintf(stderr, "tarnwick4: %s %s: the current folder cannot be opened (%s)\n",
              relativeShot ? "no screenshot can be written to" : "the soundfont cannot be read from",
              relativeShot ? options.strScreenshot.c_str() : options.strSoundFont.c_str(), strerror(errno));
      return 1;
    }
  }
  if (!options.strProjectDir.empty() && chdir(options.strProjectDir.c_str()) != 0) {
    fprintf(stderr, "tarnwick4: cannot enter the project folder %s\n", options.strProjectDir.c_str());
    return 1;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  // Memory run out in the start-up's own steps (the objects' making and the options' reading
  // among them), before the window procedure or a thread's guard can catch it: the line and the
  // box, and a failed start, rather than an abort. The run's end is the process's: the libraries
  // are not torn down after it.
  int status = 1;
  try {
    MakeDataObjects();
    MakePersistObjects();
    MakeStageObjects();
    RUNOPTIONS options;
    const int ended = ReadOptionsAndEnterFolder(argc, argv, options);
    status = ended >= 0 ? ended : RunProgram(options);
  } catch (const std::bad_alloc&) {
    TellOutOfMemory();
  }
  EndProcess(status);
}
