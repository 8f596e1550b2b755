#include "platform/ui/dialog_host.h"

#include <atomic>
#include <new>

#include "platform/messages.h"
#include "platform/window/input_devices.h"

namespace t4::platform::ui {

namespace {

DialogHost* g_host = nullptr;
std::atomic<bool> g_closing{false};

DialogSnapshot Snap(const DialogModel& model) {
  DialogSnapshot s;
  s.resourceId = model.Template().resourceId;
  s.language = model.Template().language;
  s.caption = model.Caption();
  s.focus = model.Focus();
  s.window = model.WindowRect();
  s.cursorX = model.CursorX();
  s.cursorY = model.CursorY();
  s.clientX = model.ClientX();
  s.clientY = model.ClientY();
  s.controls = model.Controls();
  return s;
}

}  // namespace

const ControlState* DialogSnapshot::Find(int id) const {
  for (const ControlState& c : controls)
    if (c.tmpl.id == id) return &c;
  return nullptr;
}

void ScriptedDialogHost::RunModal(DialogModel& model, const std::function<bool()>& done,
                                  const std::function<void()>& serve) {
  if (done()) return;
  m_seen.push_back(Snap(model));
  while (!done() && !m_steps.empty()) {
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    step(model);
    if (serve) serve();
  }
  if (!done()) model.Key(VK_RETURN, true);
  if (serve) serve();
  if (!done()) model.RequestClose();
  if (serve) serve();
}

void ScriptedDialogHost::Key(int vk, bool shift) {
  Queue([vk, shift](DialogModel& m) {
    SetKeyDown(vk, true);
    m.Key(vk, true, shift);
    SetKeyDown(vk, false);
    m.Key(vk, false, shift);
  });
}

void ScriptedDialogHost::Type(std::string textSjis) {
  Queue([t = std::move(textSjis)](DialogModel& m) { m.TypeText(t); });
}

void ScriptedDialogHost::Compose(std::string textSjis) {
  Queue([t = std::move(textSjis)](DialogModel& m) { m.SetComposition(t); });
}

void ScriptedDialogHost::Click(int id) {
  Queue([id](DialogModel& m) {
    const ControlState* c = m.Find(id);
    if (!c) return;
    m.MouseDown(m.ClientX() + c->rect.x + c->rect.w / 2, m.ClientY() + c->rect.y + c->rect.h / 2, false);
  });
}

void ScriptedDialogHost::Close() {
  Queue([](DialogModel& m) { m.RequestClose(); });
}

bool RunModalServingMessages(DialogHost& host, DialogModel& model, const std::function<bool()>& done) {
  // A quit taken here is the loop's below: it goes back however this ends, memory run out in the
  // dialog's drawing or its messages included, or that loop would wait for it for ever.
  struct QuitHandedBack {
    int code = 0;
    bool taken = false;
    ~QuitHandedBack() {
      if (!taken) return;
      try {
        PostQuitMessage(code);
      } catch (const std::bad_alloc&) {
        // Only the wake-up ran out: the quit is posted before it, and this thread is not waiting.
      }
    }
  } quit;
  // Once: a dialog that does not end on its close is left to the close of the game.
  bool closed = false;
  auto closeWhenClosing = [&] {
    if (closed || !g_closing.load()) return;
    closed = true;
    model.RequestClose();
  };
  closeWhenClosing();
  if (done()) return true;
  host.RunModal(
      model, [&] { return quit.taken || done(); },
      [&] {
        MSG msg;
        while (!quit.taken && PeekMessage(&msg, PM_REMOVE)) {
          if (msg.message == WM_QUIT) {
            quit.code = static_cast<int>(msg.wParam);
            quit.taken = true;
          } else {
            DispatchMessage(&msg);
          }
        }
        closeWhenClosing();
      });
  return !quit.taken;
}

void SetClosingWithoutQuestion(bool closing) { g_closing.store(closing); }

void SetDialogHost(DialogHost* host) { g_host = host; }

DialogHost& GetDialogHost() {
  static ScriptedDialogHost unattended;
  return g_host ? *g_host : unattended;
}

}  // namespace t4::platform::ui
