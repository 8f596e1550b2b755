// Makes the system refuse to make the threads of one name, as it does when memory has run out (the
// new thread's stack cannot be mapped). Linking this replaces pthread_create for the whole program
// (it forwards to the C library's own): it goes only into a test program of its own. A thread is
// known by the name our thread starts give it (t4::platform::ThreadBeingStarted).
#pragma once

namespace t4::test {

// From now on, every start of a thread named `thread` fails with `error` (ENOMEM, EAGAIN, ...).
void FailThreadStarts(const char* thread, int error);
// Threads start again.
void StopFailingThreadStarts();
// How many starts were refused since the last FailThreadStarts.
unsigned ThreadStartsRefused();

}  // namespace t4::test
