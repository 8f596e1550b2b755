// What the program does when memory runs out, on whatever thread: memory set aside at the start is
// given back first, then one line, one box ("メモリが不足しています！", or "Out of memory: the game
// closes." captioned "Error" while the program's lines are English) and an orderly close. The
// line, the handing of the box to the window thread and the close's request allocate nothing, so
// they cannot fail for want of memory. The box itself allocates (its text, the box drawn over the
// last frame), and so do the close's saves: that is what the memory given back is for. A box that
// cannot have even that is not shown, and the close comes all the same.
#pragma once

// Sets the memory aside (once, at the start, on the window thread). The box and the close take what
// they need from it. The box of another thread that runs out is shown by this thread, whose
// message loops serve it, since the thread that ran out may be unable to allocate anything.
void ReserveMemoryForClose();
// Gives the memory set aside back, writes the line and shows the box, once per run: a second
// failure, on this thread or another, while the box is up or after it, shows nothing. True for the
// call that showed the box, which returns once it has been answered (or the program has begun to
// end). A call that throws nothing: a box that fails is a box not shown. The line names the thread
// `lpThread` (a thread that could not be made), else the calling thread.
bool TellOutOfMemory(const char* lpThread = nullptr) noexcept;
// TellOutOfMemory, then, from the call that showed the box, a close without the quit question:
// the thread that ran out may be gone, and a game left running without it could not go on.
// (OutOfMemoryClose in message_box.h is this.)
void CloseForWantOfMemory(const char* lpThread = nullptr) noexcept;
// For a library's handler on the window thread (the X library's, when xcb could not allocate),
// which may neither allocate nor wait: the memory set aside given back and the line written now,
// as TellOutOfMemory does; the box and then the close are handed to this thread's own messages,
// served once the handler has returned (where the message cannot be posted without memory, by the
// next ServeOutOfMemoryBox). False when memory had run out and been told already.
bool TellOutOfMemoryFromHandler() noexcept;
// Shows the box that another thread has handed over to the window thread and waits for, if any:
// for a loop of the window thread that waits for another thread without serving its messages.
void ServeOutOfMemoryBox() noexcept;

// Whether memory has run out in this run (its line written, its box shown or on its way).
bool HasRunOutOfMemory() noexcept;

// Test support: the next failure shows its box again.
void ResetOutOfMemoryForTests();
