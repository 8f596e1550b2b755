// The single-instance lock: one lock file per user (and per game name), held with flock() for the
// whole run. The running copy writes its process id into it once its window exists, so a second
// copy can ask it to close in order (CLOSE_REQUEST_SIGNAL, which the running copy treats as a
// close without the question) and take its place. A copy runs only while it holds the lock.
//
// The lock goes to a folder only this user can write to where there is one. In a folder every
// local user can write to (/tmp, the last resort), the lock is a plain file of this user with no
// other name, opened without following a link, and nothing is ever written through anything else;
// whatever another user put at its name there does not stop the start: the copy runs without the
// lock and says so. A second copy signals only a process that runs this same program file, or the
// file that had its path before the program was rebuilt or updated.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace t4::platform {

// How a second copy asks the running one to close in its place. Unlike an interrupt, the request
// sets no moment by which the close must be over: the copy that asked waits for it.
constexpr int CLOSE_REQUEST_SIGNAL = SIGUSR1;

class InstanceLock {
 public:
  // `name` names the lock (Shift-JIS or UTF-8); the file lives in `folder` when one is given, else
  // in $XDG_RUNTIME_DIR, else in the player's state folder ($XDG_STATE_HOME/tarnwick4, or
  // ~/.local/state/tarnwick4; made for the player alone), else in /tmp. A folder that cannot hold
  // the lock (a runtime folder of another user, after su or sudo -u; a runtime or state folder
  // others may write to, or one in a folder another user could take it away from, or reached
  // through another user's link, which that user could point elsewhere; not a folder; one that
  // refuses the file) gives way to the next one; a folder given gives way to `fallback`
  // when one is given with it. Folders keep the system's own spelling.
  explicit InstanceLock(const std::string& name, const SystemPath& folder = SystemPath(),
                        const SystemPath& fallback = SystemPath());
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when this copy holds the lock, or may run without it (Unguarded()); false when another
  // copy holds it ("already existed") or when the lock cannot be made (Unavailable()). A missing
  // lock folder is created first.
  bool TryAcquire();
  // Something not this user's lock stands at its name in a folder others may write to: this copy
  // runs without the lock, and Problem() says what stands there.
  bool Unguarded() const { return m_unguarded; }
  // The lock file could not be created, or what is at its path is not a plain file of this user
  // (a link, a pipe, another user's file) in a folder of this user's: start-up must not run
  // unguarded.
  bool Unavailable() const { return m_unavailable; }
  // Why the lock is unavailable, in a few words.
  const std::string& Problem() const { return m_problem; }
  // The first folder passed over (of any kind: a runtime folder, a state folder, a folder given),
  // empty while the lock lives in the first one; FellBackWhy() says why, in a few words.
  const std::string& FellBackFrom() const { return m_fellBackFrom; }
  const std::string& FellBackWhy() const { return m_fellBackWhy; }
  enum class Takeover {
    Taken,           // this copy holds the lock now
    CannotAsk,       // the holder may not be signalled (a copy run by another user)
    NotThisProgram,  // the process named in the lock is not a copy of this program: not asked
    Stopped,         // the holder is stopped (AskedProcessId() says whether it was asked first)
    NotClosed,       // the holder named no process in time, or did not end in time once asked
    TakenByAnother,  // the holder closed, but another copy took the lock first
    CalledOff,       // `calledOff` said so while this copy waited: it is to end instead
  };
  // Takes the lock in place of the copy that holds it. Waits up to `askWithinMs` real
  // milliseconds for a copy of this program that holds the lock and is named in it, and asks it
  // to close (once); from then on waits for that copy to end for as long as it runs, up to
  // `closeWithinMs`, and takes the lock. A stopped copy cannot close: it is not asked, and one
  // stopped after it was asked is waited for no longer. A lock that nobody holds any more (its
  // copy crashed) is simply taken. The wait ends as soon as `calledOff` (when given) is true: this
  // copy was itself asked to close meanwhile.
  Takeover TakeOver(int askWithinMs, int closeWithinMs, const std::function<bool()>& calledOff = nullptr);
  // The process the last TakeOver asked to close (0 when it asked none), and the one it found
  // named in the lock (0 when none).
  int AskedProcessId() const { return m_askedPid; }
  int NamedProcessId() const { return m_namedPid; }
  // The process id the running copy wrote (0 when none: it has no window yet).
  int RunningProcessId() const;
  // Writes this process's id (the window exists now). False when the file does not take it: a
  // second copy then cannot ask this one to close.
  bool PublishProcessId();
  void Release();
  bool Held() const { return m_held; }
  const std::string& Path() const { return m_path; }

 private:
  // Moves the lock on to the next folder, for the reason given.
  void FallBack(const std::string& why);

  struct Place {
    std::string folder;
    // System: the runtime folder, used as it stands; Private: the player's own, made for the player
    // alone; Given: made when missing.
    enum Kind { System, Private, Given } kind;
  };
  std::string m_file;
  std::vector<Place> m_places;
  size_t m_place = 0;
  std::string m_path;
  bool m_unguarded = false;
  std::string m_fellBackFrom;
  std::string m_fellBackWhy;
  int m_fd = -1;
  bool m_held = false;
  bool m_unavailable = false;
  std::string m_problem;
  int m_askedPid = 0;
  int m_namedPid = 0;
};

// Installs handling of the interrupts (SIGTERM, SIGINT, and SIGHUP unless it is ignored, as under
// nohup) and of CLOSE_REQUEST_SIGNAL that calls `onClose` from a watcher thread (never from the
// signal handler itself), once for each signal. Called once. The signals are blocked in the calling
// thread and in every thread it starts afterwards, and the watcher reads them; a thread started
// earlier that still lets them in passes them on to the watcher.
// A process still running `endWithinMs` real milliseconds after the first interrupt is ended by that
// signal, whatever holds its close up (a write to a pipe nobody reads, a box nobody answers): later
// signals do not put that moment off.
void InstallCloseSignalHandler(void (*onClose)(), int endWithinMs);
// From now on the interrupts end the process as they do without a handler, and a close request is
// ignored: the game has closed, and nothing of its take-down (a write included) may keep an
// interrupt waiting.
void EndOnCloseSignals();

}  // namespace t4::platform
