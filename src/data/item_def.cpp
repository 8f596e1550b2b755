/*
 * Keeps an item definition: registered members, a definition head, a condition list and a command
 * list. It also handles palette inheritance, which copies chosen field groups from a template
 * definition in the palette that m_cInheritKind names. Load reads record, head, conditions and
 * commands, upgrades the shot graphic by the file version, and only then applies inheritance and
 * validation, so inherited groups overwrite what the file held. Save validates first, so a written
 * file keeps only in-range references.
 */
#include "data/item_def.h"

#include <algorithm>

#include "data/database.h"
#include "data/def_head.h"
#include "data/palette.h"

cItemDef::cItemDef() {
  UseLayout(DATA_VERSION);
  SetDefault();
}

// The order of these calls is the stored order of the members, so reordering them changes the file
// layout. The version argument is ignored.
void cItemDef::Register(int) {
  ClearMemberTables();
  AddMember1(&m_cInheritKind, 1);
  AddMember2(&m_sInheritIndex, 1);
  AddMember1(&m_cCondMode, 1);
  AddMember1(&m_cCondLatch, 1);
  AddMember2(&m_sOffsetX, 1);
  AddMember2(&m_sOffsetY, 1);
  AddMember2(&m_sGraphicNo, 1);
  AddMember1(&m_cGraphicKind, 1);
  AddMember2(&m_sGraphicOffset, 1);
  AddMember1(&m_cSpareValue, 1);
  AddMember1(&m_cTransparent, 1);
  AddMember1(&m_cShowBadge, 1);
  AddMember2(&m_sBadgeNo, 1);
  // The notice is stored before the take mode.
  AddMember1(&m_cTakeNotice, 1);
  AddMember1(&m_cTakeMode, 1);
  AddMember1(&m_cSize, 1);
  AddMember2(&m_sTakeSound, 1);
  AddString(&m_Name);
}

void cItemDef::SetDefault() {
  UseLayout(DATA_VERSION);
  m_sBlockX = 0;
  m_sBlockY = 0;
  Clear();
  // One inherit flag per group, all off, so nothing is inherited by default.
  m_InheritFlags.assign(ITEM_INHERIT_GROUP_COUNT, 0);
  m_Conds.clear();
  m_Cmds.clear();
  // These defaults replace the zeros that Clear leaves.
  m_cGraphicKind = 2;
  m_cSpareValue = 6;
  m_cTakeNotice = 1;
  m_cSize = 1;
}

int cItemDef::Load(FILE* fp) {
  cRecord::Load(fp);
  LoadDefHead(fp, *this);
  LoadCondVector(m_Conds, fp);
  LoadFlowCommandVector(m_Cmds, fp);
  UpgradeShotGraphic(*this, g_nFileVersion);
  ApplyInheritance();
  ValidatePalette();
  // The results of the individual reads are ignored; only the file's read-failed state decides
  // between 1 and 0.
  return IsDataReadFailed(fp) ? 0 : 1;
}

void cItemDef::Save(FILE* fp) {
  ValidatePalette();
  cRecord::Save(fp);
  SaveDefHead(fp, *this);
  SaveCondVector(m_Conds, fp);
  SaveFlowCommandVector(m_Cmds, fp);
}

void cItemDef::ApplyInheritance() {
  // Each group the template supplies is handed to CopyGroup together with the template definition.
  ApplyPaletteTemplate(*this, GetPaletteItems(m_cInheritKind), ITEM_INHERIT_GROUP_COUNT,
                       [this](int group, const cItemDef& source) { CopyGroup(group, source); });
}

void cItemDef::CopyGroup(int group, const cItemDef& src) {
  switch (group) {
    case 0: m_Name = src.m_Name; break;
    case 1:
      m_Conds = src.m_Conds;
      m_cCondMode = src.m_cCondMode;
      m_cCondLatch = src.m_cCondLatch;
      break;
    case 2: m_sOffsetX = src.m_sOffsetX; break;
    case 3: m_sOffsetY = src.m_sOffsetY; break;
    case 4:
      m_cGraphicKind = src.m_cGraphicKind;
      m_sGraphicNo = src.m_sGraphicNo;
      m_sGraphicOffset = src.m_sGraphicOffset;
      break;
    case 5: m_cSpareValue = src.m_cSpareValue; break;
    case 6: m_cTransparent = src.m_cTransparent; break;
    case 7:
      m_cShowBadge = src.m_cShowBadge;
      m_sBadgeNo = src.m_sBadgeNo;
      break;
    case 8: m_cSize = src.m_cSize; break;
    case 9: m_cTakeMode = src.m_cTakeMode; break;
    case 10: m_cTakeNotice = src.m_cTakeNotice; break;
    case 11: m_sTakeSound = src.m_sTakeSound; break;
    // The command copy is deep: each cFlowCommand clones its move, shot and condition records.
    case 12: m_Cmds = src.m_Cmds; break;
    // Group numbers outside 0 to 12 copy nothing.
    default: break;
  }
}

void cItemDef::ValidatePalette() {
  ResetOutsideTemplate(*this, GetPaletteItems(m_cInheritKind));
  // A size of zero or below becomes 1.
  if (m_cSize <= 0) m_cSize = 1;
  if (IsOutsideList(m_sTakeSound, g_Database.m_Sounds.size())) m_sTakeSound = 0;
  for (cFlowCommand& cmd : m_Cmds) cmd.Validate();
}

// This is called by cPalette::Normalize right after ValidatePalette for the same item.
void cItemDef::ValidateCommands() {
  for (cFlowCommand& cmd : m_Cmds) cmd.ValidatePaletteRefs();
}
