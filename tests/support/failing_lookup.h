// Makes the system's look-up of a named file fail for want of memory (fstatat answering ENOMEM), as
// the kernel answers when it cannot allocate for the look-up. Linking this answers fstatat for the
// whole program: it goes only into a test program of its own.
#pragma once

namespace t4::test {

// From now on the look-up of every path whose last part is `fileName` fails with ENOMEM, on every
// thread; an empty name fails none.
void FailLookupsOf(const char* fileName);
void StopFailingLookups();

}  // namespace t4::test
