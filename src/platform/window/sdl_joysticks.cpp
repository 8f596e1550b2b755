#include "platform/window/sdl_joysticks.h"

#include <SDL.h>

#include <map>
#include <vector>

#include "platform/window/input_devices.h"

namespace t4::platform {

namespace {

constexpr int SDL_AXIS_TO_JOY = 32768;

struct Pad {
  SDL_Joystick* handle;
  int slot;
};
// SDL's instance id -> the open pad; slots are reused after an unplug. Window thread only.
std::map<SDL_JoystickID, Pad> g_pads;

int SlotOf(SDL_JoystickID id) {
  const auto it = g_pads.find(id);
  return it == g_pads.end() ? -1 : it->second.slot;
}

void OpenPad(int deviceIndex) {
  // SDL tells of the pads present at the start again, which are open already.
  if (g_pads.count(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;
  SDL_Joystick* j = SDL_JoystickOpen(deviceIndex);
  if (!j) return;
  for (int slot = 0; slot < JOYSTICK_SLOTS; ++slot) {
    bool used = false;
    for (const auto& [other, pad] : g_pads) used = used || pad.slot == slot;
    if (used) continue;
    g_pads[SDL_JoystickInstanceID(j)] = Pad{j, slot};
    SetJoystickAttached(slot, true);
    return;
  }
  SDL_JoystickClose(j);
}

void ClosePad(SDL_JoystickID id) {
  const auto it = g_pads.find(id);
  if (it == g_pads.end()) return;
  SetJoystickAttached(it->second.slot, false);
  SDL_JoystickClose(it->second.handle);
  g_pads.erase(it);
}

// A hat is read as the two axes, so pads whose cross is a hat steer like a stick.
void SetHat(int slot, Uint8 hat) {
  SetJoystickHat(slot, 0, (hat & SDL_HAT_LEFT) ? 0 : (hat & SDL_HAT_RIGHT) ? 65535 : JOY_CENTRE);
  SetJoystickHat(slot, 1, (hat & SDL_HAT_UP) ? 0 : (hat & SDL_HAT_DOWN) ? 65535 : JOY_CENTRE);
}

}  // namespace

void OpenPresentSdlJoysticks() {
  // A dialog shown where the game has not started the pads (a test of the dialogs alone).
  if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return;
  std::vector<SDL_JoystickID> gone;
  for (const auto& [id, pad] : g_pads)
    if (!SDL_JoystickGetAttached(pad.handle)) gone.push_back(id);
  for (SDL_JoystickID id : gone) ClosePad(id);
  for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPad(i);
}

void CloseSdlJoysticks() {
  while (!g_pads.empty()) ClosePad(g_pads.begin()->first);
}

void TakeSdlJoystickEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_JOYDEVICEADDED: OpenPad(e.jdevice.which); break;
    case SDL_JOYDEVICEREMOVED: ClosePad(e.jdevice.which); break;
    case SDL_JOYAXISMOTION: {
      const int slot = SlotOf(e.jaxis.which);
      if (slot >= 0 && e.jaxis.axis < 2)
        SetJoystickAxis(slot, e.jaxis.axis, static_cast<DWORD>(e.jaxis.value + SDL_AXIS_TO_JOY));
      break;
    }
    case SDL_JOYHATMOTION: {
      const int slot = SlotOf(e.jhat.which);
      if (slot >= 0 && e.jhat.hat == 0) SetHat(slot, e.jhat.value);
      break;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      const int slot = SlotOf(e.jbutton.which);
      if (slot >= 0) SetJoystickButton(slot, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
      break;
    }
    default: break;
  }
}

}  // namespace t4::platform
