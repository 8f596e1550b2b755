// The main window's procedure: closing, activation, painting, the Escape key, the zoom sizes, and
// the requests of the game thread (dialogs, stage and replay files, sounds, music, device restore).
#pragma once

#include <atomic>
#include <cstdint>

#include "core/safe_containers.h"
#include "platform/scoped_backend.h"
#include "platform/win_types.h"

namespace t4::platform {
class WindowHost;
}
struct BGMDEF;

// The longest a close waits for the sound device to stop pulling the mix (real milliseconds).
constexpr int SOUND_STOP_WAIT_MS = 2000;

class cMainWnd {
 public:
  LRESULT WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT StaticWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

  void NotifyEditorStart();
  void NotifyEditorEnd(int nValue);
  // Moves the window so that its client area is 640k x 480k, kept inside the work area.
  void Zoom(int k);
  // Ends the worker threads (stage load, pause, ranking, game) and destroys the window: the end of
  // every close, and the whole close when the sound is held.
  void EndWorkersAndDestroy(HWND hWnd);

  HWND m_hWnd = nullptr;
  t4::platform::WindowHost* m_lpHost = nullptr;
  int32_t m_bZoomItems = 0;
  // A close was decided (confirmed, or not to be asked): a later close of the same run is not
  // asked again.
  int32_t m_bCloseConfirmed = 0;

 private:
  LRESULT OnClose(HWND hWnd, WPARAM wParam);
  void OnFileRequest(UINT msg, WPARAM wParam);
};

extern cMainWnd g_MainWindow;
// The host of g_MainWindow for the life of a scope; null: none.
void SetMainWindowHost(t4::platform::WindowHost* host);
using ScopedMainWindowHost = t4::platform::ScopedBackend<t4::platform::WindowHost, SetMainWindowHost>;
// Set just before thGame starts; the procedure saves the window placement only after it.
extern int32_t g_bGameThreadStarted;
// Set, from any thread, when a close is asked for from outside the game (an interrupt, a lost
// display), also before the window exists to take it.
extern std::atomic<int32_t> g_bCloseAsked;
// Whether a close has been asked for from outside or has begun (served inside a box or a load of
// the start-up): start-up goes no further, and the game thread is not started.
bool IsClosing();
// The music list of the music requests, made from Bgm.dat at start-up.
extern cSafeVector<BGMDEF> g_MusicList;

void SuspendWorkerThreads();
void ResumeWorkerThreads();
// The quit question; true for Yes.
bool ConfirmQuit(HWND hOwner, bool bEnglish);
// Reads the window's events into the main window's messages. Memory that runs out on the way (a
// message that cannot be queued) ends in the box and the close, as in the window procedure: the
// loop that called goes on and serves the close, while the game's threads still run.
void PumpWindowEvents(t4::platform::WindowHost& host, HWND hWnd) noexcept;
