// The display going away under a running game: the connection to the X server broken (the server
// or the desktop session ended, the connection killed) or the game's window destroyed by another
// program. Either is met inside some X call on the window thread, where the X library would end
// the process on the spot, with the game's threads still running and nothing saved.
#pragma once

struct SDL_Window;

namespace t4::platform {

// Window thread, once the game's window exists: from now on a lost display calls `onLoss` (once,
// on the window thread, from inside the X call that met it: it may only post messages and write
// the report log) with what happened, and the X calls after it fail quietly.
void WatchForDisplayLoss(SDL_Window* window, void (*onLoss)(const char* what));

// Whether the display or the game's window is gone: nothing can be shown any more, and no X call
// should be made.
bool DisplayLost();

}  // namespace t4::platform
