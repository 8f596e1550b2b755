// Why a file named by the game could not be opened, in words for the failed load's line in the
// report log: an author whose game lost a file learns whether it is missing or unreadable.
#pragma once

namespace t4::platform {

// The reason for errno `error` after OpenFile (or FileExists) failed on a game name. "Not found"
// says what was looked for: every spelling a file name may have on the disk, case folded. In the
// language of the program's lines (platform/language.h).
const char* OpenFailureReason(int error);

}  // namespace t4::platform
