// The display going away under a running game: the connection to the X server broken (the server
// or the desktop session ended, the connection killed) or the game's window destroyed by another
// program. Either is met inside some X call on the window thread, where the X library would end
// the process on the spot, with the game's threads still running and nothing saved.
#pragma once

#include <functional>
#include <string>

struct SDL_Window;

namespace t4::platform {

// Before the first X call of the process (any window, a message box's included): until the game's
// window is watched, a lost connection calls `onLoss` (it may only write the report log) with what
// happened and then ends the process with status 1. Nothing can be closed in order yet, and going
// on would leave the X and graphics libraries working on a dead connection, halfway through
// making a window. From this call on a write to a closed socket or pipe fails instead of ending
// the process (the broken-pipe signal is ignored, process-wide).
void EndOnDisplayLoss(void (*onLoss)(const char* what));

// Runs `setup`, the making of `window`'s renderer. The graphics library can meet a broken
// connection before the X library does and fault on a reply it never got: a fault in `setup` while
// the connection has hung up ends the process as a display lost during start-up does (above). Any
// other fault stays what it is. Returns what `setup` returns.
bool SetUpWindowGuarded(SDL_Window* window, const std::function<bool()>& setup);

// Window thread, once the game's window exists: from now on a lost display calls `onLoss` (once,
// on the window thread, from inside the X call that met it: it may only post messages and write
// the report log) with what happened, and the X calls after it fail quietly.
void WatchForDisplayLoss(SDL_Window* window, void (*onLoss)(const char* what));

// Window thread, once all that is left is to take the game's window down (nothing after it needs
// the display): a connection lost from now on ends the process at once with `status`. The X
// library's take-down waits for the server's answer in a loop that a dead connection never leaves.
void EndOnDisplayLossWhileTakingDown(int status);

// Whether the display or the game's window is gone: nothing can be shown any more, and no X call
// should be made.
bool DisplayLost();
// Whether it went because the connection's own library could not allocate: memory has run out, the
// display may well still be there. Set before `onLoss` is called.
bool DisplayLostForWantOfMemory();

// X errors that are not the game's concern (a GL driver's failed context, say) end nothing: they
// are noted. The first noted since the last call, as a short text ("X BadValue of request 150.3"),
// or empty when there was none. Not for the X library's handlers.
std::string TakeNotedXErrors();

// What an X protocol error means to the game, from its error code and the resource it names.
enum class XErrorVerdict {
  WindowGone,  // the watched window no longer exists: the display is lost for the game
  Ignore,      // harmless to the game, or one of the failures that follow a lost display
  Note,        // not the game's concern: noted, and nothing ends
};
XErrorVerdict JudgeXError(int errorCode, unsigned long resource, unsigned long watchedWindow, bool displayLost);

}  // namespace t4::platform
