// A private X server for the tests that open real windows. The server picks a free display
// itself and names it once it accepts clients, so servers of tests running at the same time (here
// or in other build trees) never race for one number, and a number is never taken from a server
// that did not start. Should the test process die first, the server ends with the thread that
// started it.
#pragma once

#include <sys/types.h>

#include <string>

namespace t4::test {

class Xvfb {
 public:
  // One screen of `width` x `height` at 24 bits; Display() is empty when no server came up.
  Xvfb(int width, int height);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& Display() const { return m_display; }
  // Whether the server still runs, or how it ended or why none came up (for failure messages).
  std::string Status();
  // Kills the server at once, as a crash would, and waits until it has gone.
  void Kill();

 private:
  void Stop();

  pid_t m_pid = -1;
  bool m_bSlow = false;
  std::string m_failure;  // why no server was started at all
  int m_log = -1;         // the server's stderr
  std::string m_display;
};

}  // namespace t4::test
