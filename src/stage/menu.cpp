/*
 * Moves the menu cursor, which is kept as a stack of states, draws the window of enabled command
 * captions and plays the cursor sound. Push and Pop change m_States, then Relink points
 * m_lpCurrent at the top state and m_lpBelow at the one under it. Both pointers point into
 * m_States, so they must be renewed after every change to it. MoveGrid and MoveList read the
 * frame's direction bits from cInput and write the top state's row, column and screen position.
 */
#include "stage/menu.h"

#include <algorithm>

#include "audio/sound_effects.h"
#include "core/sjis_text.h"
#include "gfx/dd.h"
#include "gfx/font.h"
#include "stage/input.h"

void cMenuCursor::Relink() {
  const int n = static_cast<int>(m_States.size());
  // An empty stack makes both pointers null, but Reset and the constructor leave one state and Pop
  // never removes the last one.
  m_lpCurrent = n > 0 ? &m_States.At(n - 1) : nullptr;
  m_lpBelow = n > 1 ? &m_States.At(n - 2) : nullptr;
}

void cMenuCursor::Reset() {
  m_States.assign(1, MENUCURSORSTATE{});
  Relink();
}

void cMenuCursor::Push(int nMode) {
  MENUCURSORSTATE state;
  if (nMode == 1 && !m_States.empty()) state = m_States.back();
  m_States.push_back(state);
  Relink();
}

void cMenuCursor::Pop(int nMode) {
  // Pop keeps the bottom state, so m_lpCurrent is still valid after it returns.
  if (m_States.size() < 2) return;
  // The top state is copied before pop_back because mode 2 writes it into the state below once
  // that state is on top.
  const MENUCURSORSTATE removed = m_States.back();
  m_States.pop_back();
  Relink();
  if (nMode == 0)
    *m_lpCurrent = MENUCURSORSTATE{};
  else if (nMode == 2)
    *m_lpCurrent = removed;
}

void cMenuCursor::MoveGrid(const cInput& input, int x0, int y0, int dx, int dy, int nColumns, int nRows) {
  if (nColumns < 0 || nRows < 0) return;
  MENUCURSORSTATE& s = *m_lpCurrent;
  if (input.m_sDir & INPUT_LEFT)
    --s.nColumn;
  else if (input.m_sDir & INPUT_RIGHT)
    ++s.nColumn;
  if (input.m_sDir & INPUT_UP)
    --s.nRow;
  else if (input.m_sDir & INPUT_DOWN)
    ++s.nRow;
  // Moving past either end wraps around: with 3 rows, up from row 0 gives -1 and lands on row 2,
  // and down from row 2 gives 3 and lands on row 0.
  if (s.nRow < 0)
    s.nRow = nRows - 1;
  else if (s.nRow >= nRows)
    s.nRow = 0;
  if (s.nColumn < 0)
    s.nColumn = nColumns - 1;
  else if (s.nColumn >= nColumns)
    s.nColumn = 0;
  s.nX = x0 + dx * s.nColumn;
  s.nY = y0 + dy * s.nRow;
}

void cMenuCursor::MoveList(const cInput& input, int bVertical, int& nScroll, int nStart, int nStep, int nFixed,
                           int nVisible, int nCount, int bPaging) {
  MENUCURSORSTATE& s = *m_lpCurrent;
  // r stands for the row of a vertical list and the column of a horizontal one, and the up and
  // down bits move it in both cases.
  int32_t& r = bVertical ? s.nRow : s.nColumn;
  if (input.m_sDir & INPUT_UP) {
    // The window scrolls only when the cursor would leave it: with 5 rows visible and nScroll 3,
    // down from row 7 (offset 4) makes nScroll 4.
    if (r - nScroll < 1) --nScroll;
    --r;
  } else if (input.m_sDir & INPUT_DOWN) {
    if (r - nScroll >= nVisible - 1) ++nScroll;
    ++r;
  }
  // A page jump is one row short of a page, so the old edge row stays visible; on the last page
  // right jumps to the last entry, and on the first page left jumps to entry 0.
  if (bPaging) {
    if (input.m_sDir & INPUT_RIGHT) {
      if (nScroll == nCount - nVisible) {
        r = nCount - 1;
      } else {
        nScroll += nVisible - 1;
        r += nVisible - 1;
      }
    } else if (input.m_sDir & INPUT_LEFT) {
      if (nScroll == 0) {
        r = 0;
      } else {
        nScroll -= nVisible - 1;
        r -= nVisible - 1;
      }
    }
  }
  // The ends clamp here instead of wrapping, and the scroll is held between 0 and nCount -
  // nVisible, or at 0 when every entry fits.
  if (r > nCount - 1) r = nCount - 1;
  if (r < 0) r = 0;
  if (nScroll < 0)
    nScroll = 0;
  else if (nScroll > std::max(nCount - nVisible, 0))
    nScroll = std::max(nCount - nVisible, 0);
  if (bVertical) {
    // The position comes from the row's offset inside the window: with start 100, step 16, r 7 and
    // nScroll 4 it is 148.
    s.nY = nStart + nStep * (r - nScroll);
    s.nX = nFixed;
  } else {
    s.nX = nStart + nStep * (r - nScroll);
    s.nY = nFixed;
  }
}

namespace {

int LongestCaption(const cSafeVector<cCmd>& menu) {
  int longest = 0;
  for (const cCmd& cmd : menu)
    if (cmd.m_bEnabled) longest = std::max(longest, CountChars(cmd.m_strCaption.c_str()));
  return longest;
}

}  // namespace

int GetCmdWindowX(int x, const cSafeVector<cCmd>& menu) {
  const int longest = LongestCaption(menu);
  // The left edge is half the window width (longest + 1) * 16 to the left of x: 9 characters give
  // a width of 160 and a left edge of x - 80.
  return longest == 0 ? x : x - ((longest + 1) * 16) / 2;
}

void DrawCmdWindow(int x, int y, const cSafeVector<cCmd>& menu) {
  const int longest = LongestCaption(menu);
  if (longest == 0) return;
  const int count = cCmd::GetCmdCount(menu);
  g_Fonts[1].DrawBox(&BackBuffer, x, y, (longest + 1) * 16, count * 16);
  for (int j = 0; j < count; ++j)
    g_Fonts[1].Draw(&BackBuffer, x + 16, y + 16 * j, menu.At(cCmd::GetCmdNum(j, menu)).m_strCaption.c_str());
}

void PlayCursorSound(const cInput& input, int nAxes, int nSound) {
  // A sound number outside the list plays nothing; a diagonal press with both axes selected plays
  // the sound twice.
  if (nSound < 0 || nSound >= static_cast<int>(g_SoundList.size())) return;
  if ((nAxes & 1) && (input.m_sDir & (INPUT_LEFT | INPUT_RIGHT))) DS_Play(&g_SoundList.At(nSound), 0);
  if ((nAxes & 2) && (input.m_sDir & (INPUT_UP | INPUT_DOWN))) DS_Play(&g_SoundList.At(nSound), 0);
}
