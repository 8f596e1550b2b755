/*
 * Runs a modal dialog from a template description: DoModal builds a DialogModel, creates a message
 * window that carries this object, sends it WM_INITDIALOG, places it, then serves messages until
 * End sets m_bEnded. The model's commands and close come back as WM_COMMAND and WM_CLOSE on that
 * window, which pass through StaticProc, WindowProc, DialogProc and OnMessage, so subclasses see
 * them as ordinary messages. Subclasses attach their controls in OnInitDialog after the base call.
 * UpdateCtrls and UpdateData move values between the controls and their variables. The keyboard
 * hook is attached for the dialog's life and removed afterwards only if this dialog installed it.
 */
#include "app/dialog.h"

#include "app/dialog_ctrls.h"
#include "app/dialog_resources.h"
#include "app/main_window.h"
#include "core/message_box.h"
#include "platform/messages.h"
#include "platform/ui/dialog_host.h"
#include "platform/ui/dialog_model.h"

namespace ui = t4::platform::ui;

// An id with no description gets GetDialogResource's empty default template.
std::unique_ptr<ui::DialogModel> MakeDialogModel(int nResourceId) {
  const ui::DialogTemplate& tmpl = GetDialogResource(nResourceId);
  return std::make_unique<ui::DialogModel>(tmpl, ui::DialogBaseUnits(tmpl));
}

cDialog::cDialog() { m_bTemplate = 1; }

// DoModal clears m_hWnd after destroying its window, so this only destroys a window that is still
// alive.
cDialog::~cDialog() {
  m_Hook.Detach();
  if (m_hWnd) t4::platform::DestroyWindow(m_hWnd);
}

void cDialog::SetTemplate(int16_t sResourceId, cWnd* lpParent, void* lpRelated) {
  m_lpParent = lpParent;
  // A null parent makes the main window the owner.
  cWnd::SetTemplate(sResourceId, lpParent ? lpParent->m_hWnd : g_MainWindow.m_hWnd, lpRelated);
}

LRESULT cDialog::StaticProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Uses the object stored with the window; a message that comes with no object gets 0.
  auto* self = static_cast<cDialog*>(t4::platform::GetWindowUserData(hWnd));
  return self ? self->WindowProc(hWnd, msg, wParam, lParam) : 0;
}

LRESULT cDialog::DialogProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // OnMessage sees every message first; WM_DESTROY and WM_CLOSE then count as handled whatever it
  // returned.
  const int r = OnMessage(hWnd, msg, wParam, lParam);
  if (msg == WM_DESTROY) return TRUE;
  if (msg == WM_CLOSE) {
    // A close ends the dialog with result 0, the same as a cancel.
    End(0);
    return TRUE;
  }
  return r != 0 ? TRUE : FALSE;
}

int cDialog::OnMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) OnInitDialog(wParam, lParam);
  // The special key comes back as WM_KEYDOWN through a nested call, so it reaches the key loop
  // below.
  if (msg == WM_HOOK_SPECIAL_KEY) t4::platform::SendMessage(hWnd, WM_KEYDOWN, wParam, lParam);
  // Keys go to every control; a notification stops at the first control that returns nonzero.
  if (msg == WM_KEYDOWN)
    for (int i = 0; i < static_cast<int>(m_Ctrls.size()); ++i)
      m_Ctrls.At(i)->OnKey(static_cast<int>(wParam), lParam, false);
  if (msg == WM_NOTIFY)
    for (int i = 0; i < static_cast<int>(m_Ctrls.size()); ++i)
      if (m_Ctrls.At(i)->OnNotify(static_cast<int>(wParam), lParam) != 0) break;
  return cWnd::OnMessage(hWnd, msg, wParam, lParam);
}

int cDialog::OnInitDialog(WPARAM, LPARAM) {
  // Starts a fresh list for the controls a subclass attaches after this call.
  m_Ctrls.clear();
  // The window's messages already reach this object (the dialog window carries it), so no
  // second procedure is put in front of the dialog's own.
  RefreshStyle();
  Place();
  // A hook that cannot be attached only shows a box; the dialog still runs.
  if (!m_Hook.Attach(m_hWnd, 0)) ErrorBoxf("KeyboardHookに失敗!");
  // A zero width or height means no requested client size.
  if (m_RequestedClient.w != 0 && m_RequestedClient.h != 0) ResizeClient(m_RequestedClient.w, m_RequestedClient.h);
  return 0;
}

int cDialog::OnCommand(WPARAM wParam, LPARAM) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // Only the first control with the id is looked at; only edit controls react, EN_UPDATE calling
  // OnChange and EN_KILLFOCUS calling OnLeave.
  for (int i = 0; i < static_cast<int>(m_Ctrls.size()); ++i) {
    cCtrl* c = m_Ctrls.At(i);
    if (c->m_sId != id) continue;
    if (c->m_nKind == CTRL_EDIT) {
      if (code == ui::EN_UPDATE) c->OnChange();
      if (code == ui::EN_KILLFOCUS) c->OnLeave();
    }
    break;
  }
  return 0;
}

cCtrl* cDialog::FindCtrl(int nId) {
  for (int i = 0; i < static_cast<int>(m_Ctrls.size()); ++i)
    if (m_Ctrls.At(i)->m_sId == nId) return m_Ctrls.At(i);
  return nullptr;
}

void cDialog::UpdateCtrls() {
  // m_bUpdating is 1 exactly while values are pushed into the controls.
  m_bUpdating = 1;
  for (int i = 0; i < static_cast<int>(m_Ctrls.size()); ++i) m_Ctrls.At(i)->ToCtrl();
  m_bUpdating = 0;
}

void cDialog::UpdateData() {
  for (int i = 0; i < static_cast<int>(m_Ctrls.size()); ++i) m_Ctrls.At(i)->FromCtrl();
}

// Clearing the list means later commands and UpdateData reach no control. Without a window, as at
// DoModal's start, only the result and the list are reset.
void cDialog::End(int nResult) {
  m_nResult = nResult;
  m_Ctrls.clear();
  if (m_hWnd) m_bEnded = true;
}

// Centred by default: a dialog 300 wide in a frame 640 wide would get x = 170.
void cDialog::PlaceInFrame() {
  const ui::Rect w = m_lpModel->WindowRect();
  int x = (ui::DialogHost::FRAME_W - w.w) / 2;
  int y = (ui::DialogHost::FRAME_H - w.h) / 2;
  if (m_nPlaceX != NO_PLACEMENT && m_nPlaceY != NO_PLACEMENT) {
    // The dialog is drawn in the game's screen: its place is taken relative to where the program
    // put its window (the screen's origin in full screen).
    const POINT main = MainWindowPosition();
    // An explicit place is given in screen coordinates, so the main window's position is taken
    // off.
    x = m_nX - main.x;
    y = m_nY - main.y;
  }
  m_lpModel->MoveTo(x, y);
  // KeepInside may shift the window, and the pointer below is shifted by the same amount.
  m_lpModel->KeepInside(ui::DialogHost::FRAME_W, ui::DialogHost::FRAME_H);
  if (m_nCursorX != NO_PLACEMENT && m_nCursorY != NO_PLACEMENT) {
    const POINT main = MainWindowPosition();
    // The pointer goes where it was meant to on the dialog, also when the dialog had to be
    // pulled back into the screen.
    const ui::Rect moved = m_lpModel->WindowRect();
    // Example: a pointer at x 414 with the main window at x 100 gives 314, and a shift of -20
    // makes it 294.
    m_lpModel->SetCursor(m_nCursorX - main.x + (moved.x - x), m_nCursorY - main.y + (moved.y - y));
  }
}

int cDialog::DoModal(int) {
  // A dialog that is already open is not run again and returns 0.
  if (m_hWnd) return 0;
  End(0);
  // The hook is removed at the end only if it was not already installed before.
  const bool bHookedBefore = IsKeyboardHooked();
  m_lpModel = MakeDialogModel(m_sResourceId);
  const ui::DialogTemplate& tmpl = m_lpModel->Template();
  m_dwStyle = WS_POPUP | DS_MODALFRAME | WS_DLGFRAME | (tmpl.hasCaption ? WS_CAPTION : 0);
  m_Client = INTRECT{0, 0, m_lpModel->ClientWidth(), m_lpModel->ClientHeight()};
  UpdateFrame();
  m_bEnded = false;
  m_nResult = 0;
  // The window carries this object, so StaticProc can reach it.
  HWND hWnd = t4::platform::CreateMessageWindow(&cDialog::StaticProc, this);
  m_hWnd = hWnd;
  // Commands and closes go through the window so they reach OnMessage and a subclass's OnCommand.
  m_lpModel->OnCommand(
      [hWnd](int id, int code) { t4::platform::SendMessage(hWnd, WM_COMMAND, MAKEWPARAM(id, code), 0); });
  m_lpModel->OnClose([hWnd] { t4::platform::SendMessage(hWnd, WM_CLOSE, 0, 0); });
  m_lpModel->SetKeyFilter(
      [this, hWnd](int vk, bool down) { return cHook::HookProc(hWnd, m_lpModel->IsComposing(), vk, down); });
  // Initialisation runs before PlaceInFrame, because Place in OnInitDialog sets the position that
  // PlaceInFrame reads. A dialog that calls End here leaves the loop below at once.
  t4::platform::SendMessage(hWnd, WM_INITDIALOG, 0, 0);
  PlaceInFrame();
  m_lpModel->EnsureFocus();
  // Serves messages until End sets m_bEnded.
  ui::RunModalServingMessages(ui::GetDialogHost(), *m_lpModel, [&] { return m_bEnded; });
  // The result is read before teardown clears the state.
  const int result = m_nResult;
  m_Hook.Detach();
  // m_hWnd is cleared before the window goes, so the destructor does not destroy it a second time.
  m_hWnd = nullptr;
  t4::platform::DestroyWindow(hWnd);
  m_lpModel.reset();
  // Drops any controls attached after End.
  m_Ctrls.clear();
  if (!bHookedBefore) UnhookKeyboard();
  return result;
}
