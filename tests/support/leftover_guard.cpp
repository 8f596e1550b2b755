// What a test leaves behind in the process fails that test, whatever runs after it, and is put
// back as the test found it, so that the next test starts where it would have started alone: the
// current folder, the environment, the test thread's message queue (a quit posted by a window
// destroyed as the main window is), the message layer's shutdown, the installed back-ends. A
// suite run whole in any order then fails in the test that leaks, not in one that happens to come
// after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/audio/audio_output.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/raster/device.h"
#include "platform/text/rasterizer.h"
#include "platform/ui/dialog_host.h"

extern char** environ;

namespace t4::test {
namespace {

namespace tp = t4::platform;

std::map<std::string, std::string> Environment() {
  std::map<std::string, std::string> vars;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return vars;
}

std::filesystem::path CurrentDir() {
  std::error_code ec;
  return std::filesystem::current_path(ec);
}

// The process-wide back-ends a test installs for its own time (ScopedBackend): one still installed
// at its end points at what the test has destroyed.
struct Backends {
  void* messageBox = &tp::GetMessageBoxBackend();
  void* dialogHost = &tp::ui::GetDialogHost();
  void* rasterizer = &tp::text::GetRasterizer();
  void* audioOutput = &tp::GetAudioOutput();
  void* clock = &tp::GetClock();
  void* graphics = tp::raster::GetGraphicsSystem();
};

class LeftoverGuard final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    m_Dir = CurrentDir();
    m_Env = Environment();
    m_Backends = Backends();
  }

  // Runs before the result printer's end of the test (listeners end in reverse order), so a
  // failure added here is the test's own.
  void OnTestEnd(const ::testing::TestInfo&) override {
    const std::filesystem::path dir = CurrentDir();
    if (dir != m_Dir) {
      ADD_FAILURE() << "the test left the current folder at " << dir << " (it began in " << m_Dir << ")";
      std::error_code ec;
      std::filesystem::current_path(m_Dir, ec);
    }
    CheckEnvironment();
    CheckMessages();
    CheckBackends();
  }

  void CheckEnvironment() {
    const std::map<std::string, std::string> env = Environment();
    if (env == m_Env) return;
    std::string changed;
    for (const auto& [name, value] : env) {
      const auto was = m_Env.find(name);
      if (was == m_Env.end() || was->second != value) changed += " " + name;
      if (was == m_Env.end()) unsetenv(name.c_str());
    }
    for (const auto& [name, value] : m_Env) {
      const auto now = env.find(name);
      if (now == env.end()) changed += " " + name;
      if (now == env.end() || now->second != value) setenv(name.c_str(), value.c_str(), 1);
    }
    ADD_FAILURE() << "the test left environment variables changed:" << changed;
  }

  // A message still queued for the test's thread is taken by the next test's first message loop:
  // a quit there ends a load or a dialog of a test that has nothing to do with it, and a thread
  // message or one for a window still open is read as that test's own. A message for a window
  // since destroyed reaches no procedure and is only taken away.
  void CheckMessages() {
    std::string left;
    if (tp::IsShuttingDown()) left += " the message layer's shutdown;";
    std::map<std::string, int> messages;
    MSG msg{};
    while (tp::PeekMessage(&msg, PM_REMOVE)) {
      char what[64];
      if (msg.message == WM_QUIT)
        std::snprintf(what, sizeof what, "a quit");
      else if (!msg.hwnd || tp::IsWindow(msg.hwnd))
        std::snprintf(what, sizeof what, "message 0x%04X for %s", msg.message, msg.hwnd ? "a window" : "the thread");
      else
        continue;
      ++messages[what];
    }
    for (const auto& [what, count] : messages)
      left += " " + (count > 1 ? std::to_string(count) + " x " : std::string()) + what + " in the test thread's queue;";
    if (left.empty()) return;
    ADD_FAILURE() << "the test left" << left;
    if (tp::IsShuttingDown()) tp::ResetMessageLayerForTests();
  }

  void CheckBackends() {
    const Backends now;
    std::string left;
    if (now.messageBox != m_Backends.messageBox) left += " message boxes;";
    if (now.dialogHost != m_Backends.dialogHost) left += " dialog host;";
    if (now.rasterizer != m_Backends.rasterizer) left += " text rasterizer;";
    if (now.audioOutput != m_Backends.audioOutput) left += " audio output;";
    if (now.clock != m_Backends.clock) left += " clock;";
    if (now.graphics != m_Backends.graphics) left += " graphics system;";
    if (left.empty()) return;
    ADD_FAILURE() << "the test left a back-end of its own installed:" << left;
    tp::SetMessageBoxBackend(static_cast<tp::MessageBoxBackend*>(m_Backends.messageBox));
    tp::ui::SetDialogHost(static_cast<tp::ui::DialogHost*>(m_Backends.dialogHost));
    tp::text::SetRasterizer(static_cast<tp::text::Rasterizer*>(m_Backends.rasterizer));
    tp::SetAudioOutput(static_cast<tp::AudioOutput*>(m_Backends.audioOutput));
    tp::SetClock(static_cast<tp::Clock*>(m_Backends.clock));
    tp::raster::SetGraphicsSystem(static_cast<tp::raster::GraphicsSystem*>(m_Backends.graphics));
  }

  std::filesystem::path m_Dir;
  std::map<std::string, std::string> m_Env;
  Backends m_Backends;
};

}  // namespace
}  // namespace t4::test

// Every suite's main. The guard is added after the flags are read, which may replace the result
// printer (--gtest_brief): listeners end a test in the reverse order of their adding, so the guard
// ends it before the printer reports it, and what it finds is the test's own failure.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new t4::test::LeftoverGuard);
  return RUN_ALL_TESTS();
}
