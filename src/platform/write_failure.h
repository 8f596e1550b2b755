// Why a file could not be written, in the player's language: a player whose save failed learns
// whether the folder is missing, the disk full or the file not theirs to write.
#pragma once

namespace t4::platform {

// The reason for errno `error` after a write, a rename or a create failed: in English the system's
// own text, in Japanese ours for the failures a player meets (a generic one with the number for
// the rest). In the language of the program's lines (platform/language.h). Allocates nothing, so
// that a save that failed for want of memory can still say so; the text of an unknown code lives
// in a buffer of the calling thread until its next call.
const char* WriteFailureReason(int error);
// The same in English or Japanese, for a text whose language is chosen apart from the lines'.
const char* WriteFailureReason(int error, bool english);

}  // namespace t4::platform
