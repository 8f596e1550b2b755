// How the process ends once a close has done its saves: without tearing the libraries down. Their
// teardown can crash where memory has run out (the MIDI library's, recursing on its own failed
// allocation), and the static objects' destructors could wait for a lock that the thread ending
// the process holds (a library that calls exit() on the sound device's thread, inside the music's
// mix). Nothing of ours is left to write by then: the report log is written a whole line at a
// time, and the saves are written and put in place by the close.
#pragma once

// From now on an exit(), from main's return or from a library on any thread, ends the process
// with its status before the static objects made before main are destroyed and before the
// libraries' teardown (what is registered later, the exiting thread's thread_local destructors
// among it, still runs first). Called before any thread of ours starts.
void EndWithoutTeardownAtExit();

// Ends the process with `status`, without the static destructors or the libraries' teardown; what
// the standard streams still buffer is written first, where no other thread is writing to them.
[[noreturn]] void EndProcess(int status);
