// Why a file named by the game could not be opened, in words for the failed load's line in the
// report log: an author whose game lost a file learns whether it is missing or unreadable.
#pragma once

namespace t4::platform {

// The reason for errno `error` after OpenFile (or FileExists) failed on a game name. "Not found"
// says what was looked for: every spelling a file name may have on the disk, case folded. In the
// language of the program's lines (platform/language.h).
const char* OpenFailureReason(int error);

// An open or a read that failed for want of memory (the stream the C library makes for a file,
// the system's own) is memory run out, not a file the game lacks or a damaged one: for `error`
// ENOMEM this throws std::bad_alloc, which takes it where every failed allocation of the loader
// goes (the out-of-memory box and the close, or a sound's own line). Called with the errno of the
// failed open or read, before anything else can change it.
void ThrowIfOutOfMemory(int error);

}  // namespace t4::platform
