/*
 * Menu command records hold an enabled flag and a caption, with helpers that count and index only
 * the enabled commands.
 */
#include "persist/menu_command.h"

#include "core/message_box.h"

cCmd::cCmd() : cCmd(1, "") {}

cCmd::cCmd(int32_t bEnabled, const char* caption) {
  UseLayout(DATA_VERSION);
  Clear();
  m_bEnabled = bEnabled;
  m_strCaption = caption;
}

void cCmd::Register(int) {
  ClearMemberTables();
  AddMember4(&m_bEnabled, 1);
  AddString(&m_strCaption);
}

int cCmd::GetCmdCount(const cSafeVector<cCmd>& menu) {
  int count = 0;
  for (const cCmd& cmd : menu) {
    if (cmd.m_bEnabled) ++count;
  }
  return count;
}

int cCmd::GetCmdNum(int n, const cSafeVector<cCmd>& menu) {
  int shown = 0;
  for (int i = 0; i < static_cast<int>(menu.size()); ++i) {
    if (!menu.At(i).m_bEnabled) continue;
    // Maps the nth enabled command to its menu index; for example, flags 1, 0, 1 with n = 1 give
    // 2.
    if (shown == n) return i;
    ++shown;
  }
  DebugErrorBoxf("cCmd::GetCmdNum 番号が不正です！");
  return 0;
}
