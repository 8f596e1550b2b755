/*
 * Implements the command record of a flow: its byte, short and text members, up to three optional
 * sub-records (move, shot and condition list), a list of nested flows and a list of int32
 * parameters. Load reads these parts in a fixed order, upgrades older data, drops test-play flows
 * unless they are kept, and validates. Save validates, then writes in the same order. Copies clone
 * the optional records, and two static checks stop the build if a member is added outside the two
 * part structs. Validate and ValidatePaletteRefs reset references that fall outside the loaded
 * lists, then recurse into nested flows.
 */
#include "data/flow_command.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "data/data_refs.h"
#include "data/flow.h"
#include "data/flow_kinds.h"
#include "platform/language.h"

namespace {
// Member and string counts, then the move, shot, flow and parameter counts.
constexpr size_t MIN_COMMAND_BYTES = 24;
// Cap on a sword's summed duration in Validate.
constexpr int32_t SWORD_TIME_MAX = 9999;

// Reads the int32 presence flag of an optional record and loads the record when it is 1.
template <class T>
int LoadOptional(boost::shared_ptr<T>& pRecord, FILE* fp, void (*make)(boost::shared_ptr<T>&)) {
  int32_t flag = 0;
  // A failed read of the flag fails the whole optional record.
  if (!ReadInt32(fp, &flag)) return 0;
  if (flag == 0) {
    // Flag 0 means the command has no such record, and any record held before is dropped.
    pRecord.reset();
    return 1;
  }
  // Anything other than 0 or 1 marks the file as damaged.
  if (flag != 1) {
    FailDataRead(fp, t4::platform::InLineLanguage("フラグが不正です", "a flag is not valid"));
    return 0;
  }
  // An existing record is loaded over in place; make is called only when the pointer is empty.
  if (!pRecord) make(pRecord);
  return pRecord->Load(fp);
}

template <class T>
void SaveOptional(const boost::shared_ptr<T>& pRecord, FILE* fp) {
  // Written as 1 or 0, the only two flags LoadOptional accepts.
  WriteInt32(fp, pRecord ? 1 : 0);
  if (pRecord) pRecord->Save(fp);
}

template <class T>
boost::shared_ptr<T> Clone(const boost::shared_ptr<T>& pRecord) {
  // The new pointer owns its own T, and an empty pointer stays empty.
  return pRecord ? boost::shared_ptr<T>(new T(*pRecord)) : boost::shared_ptr<T>();
}

// cFlowCommand laid out from its parts alone. A member declared in cFlowCommand itself makes the
// class larger than this, and the build stops here: such a member would be left out of every copy.
struct FLOWCOMMANDPARTS : cRecord, FLOWCOMMANDFIELDS, FLOWCOMMANDRECORDS {};
static_assert(sizeof(cFlowCommand) == sizeof(FLOWCOMMANDPARTS),
              "cFlowCommand has a data member of its own: declare it in FLOWCOMMANDFIELDS (copied as it stands) "
              "or, for an optional record, in FLOWCOMMANDRECORDS (cloned)");

// Unsigned comparison: a negative index is outside the list too.
bool IsOutsideCount(int32_t index, int count) {
  // For example, index -1 becomes 4294967295 and is outside any count. A negative count is taken
  // as 0, so every index is outside it.
  return static_cast<uint32_t>(index) >= static_cast<uint32_t>(count < 0 ? 0 : count);
}
}  // namespace

cFlowCommand::cFlowCommand() {
  UseLayout(DATA_VERSION);
  Clear();
}

cFlowCommand::cFlowCommand(const cFlowCommand& src) : cRecord(src) { CopyFrom(src); }

cFlowCommand& cFlowCommand::operator=(const cFlowCommand& src) {
  if (this != &src) {
    cRecord::operator=(src);
    CopyFrom(src);
  }
  return *this;
}

cFlowCommand::~cFlowCommand() = default;

void cFlowCommand::CopyFrom(const cFlowCommand& src) {
  // All plain fields are assigned at once through the base. The three pointers are then replaced
  // by clones, so the copy shares no record with src.
  static_cast<FLOWCOMMANDFIELDS&>(*this) = src;
  // The size check counts the pointers, so a fourth record added to FLOWCOMMANDRECORDS stops the
  // build until it is cloned here.
  static_assert(sizeof(FLOWCOMMANDRECORDS) == 3 * sizeof(boost::shared_ptr<cEdMove>),
                "FLOWCOMMANDRECORDS has a record that is not cloned here");
  m_pMove = Clone(src.m_pMove);
  m_pShot = Clone(src.m_pShot);
  m_pConds = Clone(src.m_pConds);
}

void cFlowCommand::Register(int) {
  ClearMemberTables();
  AddMember1(&m_cCategory, 1);
  AddMember1(&m_cKind, 1);
  AddMember2(&m_sTime, 1);
  AddMember2(&m_sTimePerClone, 1);
  AddMember1(&m_cParallel, 1);
  AddMember2(&m_sSound, 1);
  AddMember1(&m_cSoundOnScreen, 1);
  AddMember2(&m_sAnime, 1);
  AddString(&m_strText);
}

void cFlowCommand::Clear() {
  // The optional records are dropped before the base Clear, and m_cSoundOnScreen is set to 1
  // afterwards.
  m_pMove.reset();
  m_pShot.reset();
  m_pConds.reset();
  cRecord::Clear();
  m_cSoundOnScreen = 1;
}

int cFlowCommand::GetFlowKind() const {
  if (m_cCategory == CMDCAT_FLOW) return m_cKind;
  // Item commands from kind 2 up map past ITEMCMD_KIND_OFFSET into the flow kind numbering. Item
  // kinds 0 and 1, and every other category, give -1.
  if (m_cCategory == CMDCAT_ITEM && m_cKind >= 2) return m_cKind + ITEMCMD_KIND_OFFSET;
  return -1;
}

int cFlowCommand::LoadParts(FILE* fp) {
  // Each step returns 0 at the first failure, so no later part is read from a stream that has gone
  // wrong.
  if (!cRecord::Load(fp)) return 0;
  if (!LoadOptional(m_pMove, fp, MakeEdMove)) return 0;
  if (!LoadOptional(m_pShot, fp, MakeEdShot)) return 0;
  // Condition lists exist from version 764 on; older files go straight to the nested flows.
  if (g_nFileVersion >= 764 && !LoadOptional(m_pConds, fp, MakeCondList)) return 0;
  // Nested flows go through LoadFlowVector, which refuses nesting past its depth limit.
  if (!LoadFlowVector(m_Flows, fp)) return 0;
  int32_t m = 0;
  // The parameter count is read with 4 bytes given as the size of one parameter.
  if (!ReadCount(fp, &m, sizeof(int32_t))) return 0;
  // When the read is only being judged, the parameter bytes are skipped and m_Params is left as it
  // was.
  if (m > 0 && IsDataReadJudged(fp)) return SkipData(fp, static_cast<size_t>(m) * sizeof(int32_t)) ? 1 : 0;
  // A count of 0 also leaves m_Params as it was; Validate later sizes it to the kind's count.
  if (m > 0) {
    m_Params.assign(static_cast<size_t>(m), 0);
    if (!ReadData(fp, m_Params.data(), m_Params.size() * sizeof(int32_t))) return 0;
  }
  return 1;
}

int cFlowCommand::Load(FILE* fp) {
  int ok = LoadParts(fp);
  // The upgrade and validation run even when LoadParts failed partway, on whatever was read.
  if (g_nFileVersion < DATA_VERSION) Upgrade(g_nFileVersion);
  if (!KeepTestPlayFlows()) RemoveTestPlayFlows(m_Flows);
  Validate();
  return ok;
}

void cFlowCommand::Save(FILE* fp) {
  Validate();
  cRecord::Save(fp);
  // Written in the order LoadParts reads, with the condition flag always present.
  SaveOptional(m_pMove, fp);
  SaveOptional(m_pShot, fp);
  SaveOptional(m_pConds, fp);
  SaveFlowVector(m_Flows, fp);
  WriteInt32(fp, static_cast<int32_t>(m_Params.size()));
  // The parameters follow their count as raw int32 bytes.
  WriteData(fp, m_Params.data(), m_Params.size() * sizeof(int32_t));
}

void cFlowCommand::Validate() {
  if (IsOutsideDatabase(DBLIST_ANIME, m_sAnime)) m_sAnime = 0;
  if (IsOutsideDatabase(DBLIST_SOUND, m_sSound)) m_sSound = 0;

  // An unknown kind keeps its parameters: nothing says how many it has.
  int count = GetCmdParamCount(m_cCategory, m_cKind);
  // Known kinds get exactly their count: extra parameters are cut and missing ones are added as 0.
  if (count >= 0) m_Params.resize(static_cast<size_t>(count), 0);

  // Resets one parameter only if the list is long enough to hold it.
  auto checkParam = [this](int index, int list, int32_t reset) {
    if (static_cast<int>(m_Params.size()) > index && IsOutsideDatabase(list, m_Params.At(index)))
      m_Params.At(index) = reset;
  };
  switch (GetFlowKind()) {
    case CMD_SWORD: {
      const cDataRefs* refs = GetDataRefs();
      // Without a shot record or the data references, the sword is neither checked nor retimed.
      if (!m_pShot || !refs) break;
      if (IsOutsideDatabase(DBLIST_SWORDTYPE, m_pShot->m_cMoveType)) m_pShot->m_cMoveType = 0;
      // The sword lasts as long as its entries together; summed wide so huge durations cannot wrap.
      int64_t total = 0;
      int type = m_pShot->m_cMoveType;
      int entries = refs->GetSwordEntryCount(type);
      for (int i = 0; i < entries; ++i) {
        // Capped at every step. For example, entries of 5000 and 6000 give 9999, not 11000.
        total = std::min<int64_t>(total + refs->GetSwordEntryDuration(type, i), SWORD_TIME_MAX);
      }
      // Negative durations come only from damaged files; they saturate rather than wrap.
      m_sTime = static_cast<int16_t>(std::max<int64_t>(total, std::numeric_limits<int16_t>::min()));
      break;
    }
    case CMD_CHANGE_GRAPHIC:
      // Only an extra character graphic is checked against the exclusive bitmap list; one outside
      // it becomes 1.
      if (m_Params.size() > CGP_GRAPHIC && m_Params.At(CGP_KIND) == CGP_KIND_CHARA_EXTRA &&
          IsOutsideDatabase(DBLIST_CHARAEXC, m_Params.At(CGP_GRAPHIC)))
        m_Params.At(CGP_GRAPHIC) = 1;
      break;
    // Animation sets fall back to 0, and the other database numbers fall back to 1.
    case CMD_CHANGE_ANIMESET: checkParam(ASP_SET, DBLIST_ANIMESET, 0); break;
    case CMD_PLAY_ANIME: checkParam(PAP_ANIME, DBLIST_ANIME, 1); break;
    case CMD_EFFECT: checkParam(EP_NUMBER, DBLIST_EFFECT, 1); break;
    case CMD_CHARA_EFFECT: checkParam(REP_NUMBER, DBLIST_CHARAEFFECT, 1); break;
    case CMD_SCREEN_EFFECT: checkParam(REP_NUMBER, DBLIST_SCREFFECT, 1); break;
    case CMD_PICTURE: checkParam(PP_NUMBER, DBLIST_PICTURE, 1); break;
    case CMD_SOUND: checkParam(SNDP_NUMBER, DBLIST_SOUND, 1); break;
    case CMD_BGM: checkParam(MUSP_NUMBER, DBLIST_BGM, 1); break;
    default: break;
  }

  // Nested flows validate their own commands in turn.
  for (cFlow& flow : m_Flows) flow.Validate();
}

void cFlowCommand::ValidatePaletteRefs() {
  const cDataRefs* refs = GetDataRefs();
  if (refs) {
    // A palette that is not loaded (count -1) is not checked.
    auto outside = [refs](int palette, int list, int32_t index) {
      int count = refs->GetPaletteCount(palette, list);
      return count >= 0 && IsOutsideCount(index, count);
    };
    int kind = GetFlowKind();
    if ((kind == CMD_SHOT || kind == CMD_SWORD) && m_pShot) {
      // Item kind 1 is the common palette and 2 the stage palette. Any other value means no item,
      // and nothing is checked.
      int palette = m_pShot->m_cItemKind == 1 ? PALETTE_COMMON : m_pShot->m_cItemKind == 2 ? PALETTE_STAGE : -1;
      if (palette >= 0 && outside(palette, PALLIST_ITEM, m_pShot->m_sItem)) {
        // An item outside its palette removes the item altogether, kind and index.
        m_pShot->m_cItemKind = 0;
        m_pShot->m_sItem = 0;
      }
    } else if (kind >= CMD_SUMMON_BLOCK && kind <= CMD_SUMMON_ITEM && m_pShot) {
      // Block summons check the block list and character summons the character list; any other
      // kind in the range checks items.
      int list = kind == CMD_SUMMON_BLOCK ? PALLIST_BLOCK : kind == CMD_SUMMON_CHARA ? PALLIST_CHARA : PALLIST_ITEM;
      int8_t palette = m_pShot->m_cSummonPalette;
      // Only the common and stage palettes are checked. An index outside the chosen list becomes
      // 1.
      if ((palette == PALETTE_COMMON || palette == PALETTE_STAGE) && outside(palette, list, m_pShot->m_sSummonIndex))
        m_pShot->m_sSummonIndex = 1;
    } else if (kind == CMD_GET_ITEM && m_Params.size() > GIP_ITEM) {
      int32_t palette = m_Params.At(GIP_PALETTE);
      if ((palette == PALETTE_COMMON || palette == PALETTE_STAGE) &&
          outside(palette, PALLIST_ITEM, m_Params.At(GIP_ITEM)))
        m_Params.At(GIP_ITEM) = 1;
    }
  }
  // Nested flows are visited even when no data references are available.
  for (cFlow& flow : m_Flows) flow.ValidatePaletteRefs();
}

int LoadFlowCommandVector(cSafeVector<cFlowCommand>& cmds, FILE* fp) {
  // Each element starts as a fresh command, and MIN_COMMAND_BYTES is passed as the smallest body
  // one command can take.
  return LoadRecordVector(cmds, fp, cFlowCommand(), MIN_COMMAND_BYTES);
}

void SaveFlowCommandVector(cSafeVector<cFlowCommand>& cmds, FILE* fp) { SaveRecordVector(cmds, fp); }
