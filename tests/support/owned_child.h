// Processes a test starts end with the test, whatever ends it: an interrupt from the terminal
// (SIGINT to the whole process group), a SIGTERM, or a kill of the test process alone. A program
// left behind would run on for ever, or stand for ever in a pipe that nobody reads any more.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace t4::test {

// For a child of the test process, right after the fork: the child is killed when the thread that
// forked it ends (a test's own thread, which lives as long as the test does), and exits at once
// when its parent is already gone. `parent` is getpid() taken before the fork. Calls only what a
// child of a process with several threads may call.
void EndWithParent(pid_t parent);

// Runs `command` with /bin/sh as std::system does, and returns its status as std::system does, or
// -1 when it has not ended within `seconds` (it is then killed). Unlike std::system, an interrupt
// ends the test and not just the shell, and the shell ends with the test. The processes the shell
// starts in turn end with the test only when they are the shell itself (exec) or when the command
// makes them end with it (setpriv --pdeathsig KILL).
int RunShell(const std::string& command, int seconds);

// Runs `body` in a child process of the test that ends with it, and returns the status the child
// exits with (what `body` returns), -signal when a signal ended it, or -1000 when it could not be
// started or had not ended within `seconds` (it is then killed). For a body that may end its
// process, or never return.
int StatusInChild(const std::function<int()>& body, int seconds);

}  // namespace t4::test
