// The program as main runs it, with a virtual pad plugged in before it starts when T4_TEST_PAD
// names what the pad does: "right" and "left" (the stick pushed), "button0", "button1", comma
// separated, each held from then on, in order, once the program has opened the pad; "plug" plugs
// another pad in and "unplug" takes out a spare one plugged in at the start, and whether the
// program takes them so is said at the end; "late" plugs in another pad that makes the presses
// after it, once the program has opened it. A program that does not open the first pad, or the
// late one, within its deadline ends with status 3 and says so.
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "app/program.h"
#include "app/test_program_main.h"
#include "support/patience.h"

namespace {

constexpr int OPEN_DEADLINE_S = 30;
constexpr Sint16 FULL_RIGHT = 32767;
constexpr Sint16 FULL_LEFT = -32768;

SDL_JoystickID AttachPad() {
  return SDL_JoystickGetDeviceInstanceID(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 1));
}

void Detach(SDL_JoystickID id) {
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
}

// `id` presses; `spare`, plugged in at the start too, may be unplugged.
// The pad is the program's to open: SDL sends the events of an opened pad only.
SDL_Joystick* OpenedByTheProgram(SDL_JoystickID id, const char* which) {
  SDL_Joystick* pad = nullptr;
  if (!t4::test::WaitFor(OPEN_DEADLINE_S, 10, [&] { return (pad = SDL_JoystickFromInstanceID(id)) != nullptr; })) {
    std::fprintf(stderr, "pad: the program did not open the %s within %d s\n", which, OPEN_DEADLINE_S);
    std::fflush(stderr);
    _exit(3);
  }
  return pad;
}

void Press(SDL_JoystickID id, SDL_JoystickID spare, const std::string& presses) {
  SDL_Joystick* pad = OpenedByTheProgram(id, "pad");
  SDL_JoystickID plugged = -1;
  bool unplugged = false;
  std::istringstream list(presses);
  for (std::string press; std::getline(list, press, ',');) {
    if (press == "right" || press == "left") {
      const Sint16 to = press == "right" ? FULL_RIGHT : FULL_LEFT;
      SDL_JoystickSetVirtualAxis(pad, 0, to);
      // The push is taken (and its event queued) before anything after it is pressed: a dialog
      // is up and reads the pad from then on.
      t4::test::WaitFor(OPEN_DEADLINE_S, 10, [&] { return SDL_JoystickGetAxis(pad, 0) == to; });
    } else if (press == "late") {
      pad = OpenedByTheProgram(AttachPad(), "pad plugged in late");
    } else if (press == "plug") {
      plugged = AttachPad();
    } else if (press == "unplug") {
      Detach(spare);
      unplugged = true;
    } else if (press.rfind("button", 0) == 0) {
      SDL_JoystickSetVirtualButton(pad, std::atoi(press.c_str() + 6), SDL_PRESSED);
    } else {
      std::fprintf(stderr, "pad: unknown press %s\n", press.c_str());
    }
  }
  // An unplugged pad stays open until the program lets go of it.
  if (plugged >= 0 || unplugged) {
    const bool seen = t4::test::WaitFor(OPEN_DEADLINE_S, 1, [&] {
      return (plugged < 0 || SDL_JoystickFromInstanceID(plugged)) && (!unplugged || !SDL_JoystickFromInstanceID(spare));
    });
    std::fprintf(stderr, "pad: the pads plugged in and out later were %s\n", seen ? "taken" : "not taken");
  }
}

}  // namespace

int main(int argc, char** argv) {
  RUNOPTIONS options;
  if (const int status = t4::test::ReadProgramCommandLine(argc, argv, "pad", options)) return status;
  if (const char* presses = std::getenv("T4_TEST_PAD")) {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
      std::fprintf(stderr, "pad: no joysticks: %s\n", SDL_GetError());
      return 3;
    }
    const SDL_JoystickID pad = AttachPad();
    const SDL_JoystickID spare = AttachPad();
    if (pad < 0 || spare < 0) {
      std::fprintf(stderr, "pad: no virtual pad: %s\n", SDL_GetError());
      return 3;
    }
    std::thread(Press, pad, spare, std::string(presses)).detach();
  }
  return RunProgram(options);
}
