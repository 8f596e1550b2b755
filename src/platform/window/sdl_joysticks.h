// The pads the program has open through SDL, each in a slot of the joystick table that the game
// reads. SDL's joysticks are the process's, and every loop that reads SDL's events runs on the
// window thread: the game's window and the dialogs over it (or in a window of their own) take a
// pad's events through these same functions, so a pad plugged in, woken or let go while a dialog
// is up is the game's pad too when the dialog ends.
#pragma once

union SDL_Event;

namespace t4::platform {

// Opens the pads present that are not open yet and lets go of those unplugged meanwhile (their
// news may have been dropped with SDL's queue).
void OpenPresentSdlJoysticks();
// Lets go of every pad (the joystick subsystem ends).
void CloseSdlJoysticks();
// A pad's event into the joystick table: plugged in (opened, given the first free slot), plugged
// out (let go, its slot free again), its stick, cross and buttons. Any other event is left alone.
void TakeSdlJoystickEvent(const SDL_Event& e);

}  // namespace t4::platform
