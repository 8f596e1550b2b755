// The flat stage of the expression language: tokens, operands read up front, three folding passes.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/report_log.h"
#include "data/chara_def.h"
#include "flow/expression.h"
#include "flow/expression_eval.h"
#include "flow/operate.h"
#include "flow/status_position.h"
#include "flow/status_table.h"
#include "persist/save_data.h"
#include "persist/system_data.h"
#include "platform/language.h"

namespace {

// Operator spellings, indexed by the OP_ values; the empty string ends the table for FindName.
const char* const g_ExprOpNames[] = {"=", "+", "-", "*", "/", "%", ""};
// The folding pass of each operator: "*", "/" and "%" fold in pass 0, "+" and "-" in pass 1, and
// "=" last in pass 2, so "C1 = 2 + 3 * 4" stores 14.
const int g_ExprOpPass[] = {2, 1, 1, 0, 0, 0};
enum : int { OP_ASSIGN = 0, OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD };

// Object prefixes written before a "."; their indices are the OBJ_ values, so "tg1" to "tg4" are 2
// to 5, "pl" is 6 and "sys" is 7.
const char* const g_ExprObjNames[] = {"my", "tg", "tg1", "tg2", "tg3", "tg4", "pl", "sys", ""};
enum : int { OBJ_MY = 0, OBJ_TG, OBJ_TG1, OBJ_TG4 = OBJ_TG1 + 3, OBJ_PL, OBJ_SYS };

// A word starting with one of these letters is a numbered variable: "C" for the save data's common
// ones, "S" for the stage's own.
const char* const g_ExprVarPrefixes[] = {"C", "S", ""};
const char* const g_ExprSysStatusNames[] = {"time", "scrlx", "scrly", "score", "life", ""};
// A name's index is its ES_ value; from "cid" on, it also picks the name's kind at index minus
// ES_CID in g_ExprCharaKinds.
const char* const g_ExprCharaStatusNames[] = {"v1",    "v2",    "v3",    "v4",    "v5",   "v6",    "v7",    "v8",
                                              "hp",    "sp",    "mhp",   "msp",   "cid",  "x_rel", "x_abs", "x_scr",
                                              "y_rel", "y_abs", "y_scr", "z",     "mark", "sight", "power", "imp",
                                              "def",   "impd",  "stop",  "getsc", ""};
// Only the indices the code tests by name; the others are reached through ranges or the kind
// table.
enum : int {
  ES_V1 = 0,
  ES_V8 = 7,
  ES_HP = 8,
  ES_SP = 9,
  ES_MHP = 10,
  ES_MSP = 11,
  ES_CID = 12,
  ES_X_REL = 13,
  ES_X_SCR = 15,
  ES_Y_REL = 16,
  ES_Y_SCR = 18,
  ES_SIGHT = 21
};
// The status-table kind of each expression status from "cid" on.
const int g_ExprCharaKinds[] = {
    CSTAT_CHARA_ID, CSTAT_X,    CSTAT_X,     CSTAT_X,          CSTAT_Y,           CSTAT_Y,       CSTAT_Y,
    CSTAT_Z,        CSTAT_MARK, CSTAT_SIGHT, CSTAT_BODY_POWER, CSTAT_BODY_IMPACT, CSTAT_DEFENCE, CSTAT_IMPACT_RESIST,
    CSTAT_STOPPING, CSTAT_SCORE};

// A folded result keeps the default kind TK_CONSTANT, so it can never be assigned to.
enum : int { TK_CONSTANT = 0, TK_VARIABLE, TK_CHARA_STATUS, TK_SYSTEM_STATUS, TK_OPERATOR };

// One operand or operator. An operand's value is read when it is tokenized, so every fold uses the
// value from before this flat text's own assignments. nMin and nMax are the range that an
// assignment to it is clamped into.
struct cExprToken {
  int32_t nKind = TK_CONSTANT;
  int32_t nValue = 0;
  cStatusPlace place;  // where an assignment stores (null for constants, operators and positions)
  int32_t nMin = -999999;
  int32_t nMax = 999999;
  int32_t nIndex = 0;  // operator, character-status or system-status index
  cCharaBase* pOwner = nullptr;
};

// Index of `word` in a table ended by an empty string, or -1; the sentinel stops the loop before
// any compare, so an empty word is never found.
int FindName(const char* const* table, const std::string& word) {
  for (int i = 0; table[i][0]; ++i) {
    if (word == table[i]) return i;
  }
  return -1;
}

// Leading digits with an optional sign, like atoi, but saturating instead of overflowing.
int32_t ParseInt(const char* s) {
  while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
  // Reading stops at the first non-digit, so "12ab" gives 12 and "abc" gives 0.
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  int64_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    value = value * 10 + (*s - '0');
    // The magnitude is held at 2^31 so the negation below can still reach INT32_MIN and the 64-bit
    // value never overflows: "-99999999999" gives INT32_MIN and "99999999999" gives INT32_MAX.
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

// Keeps the low 32 bits, as 32-bit two's-complement arithmetic would: 2147483647 + 1 gives
// -2147483648.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

std::string Format(const char* format, ...) T4_PRINTF(1, 2);
std::string Format(const char* format, ...) {
  // Longer messages are cut to fit the buffer.
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  return message;
}

// Stores an assigned value (already clamped to the token's range) and lets the stage follow.
void AssignToken(cFlowStage& stage, cCharaBase* e, const cExprToken& t, int32_t j) {
  // Variables and system statuses are written straight through their place; a system status then
  // lets the stage follow the change.
  if (t.nKind != TK_CHARA_STATUS) {
    WriteStatusPlace(t.place, j);
    if (t.nKind == TK_SYSTEM_STATUS) AfterSystemStatusChange(stage, t.nIndex);
    return;
  }
  const int st = t.nIndex;
  cCharaBase* c = t.pOwner;
  // Positions have no place. "x_rel", "x_abs" and "x_scr" pass modes 0, 1 and 2 to SetStatusX, and
  // the y names do the same below.
  if (st >= ES_X_REL && st <= ES_X_SCR) {
    SetStatusX(stage, j, c, st - ES_X_REL);
    return;
  }
  if (st >= ES_Y_REL && st <= ES_Y_SCR) {
    // A project compatibility setting decides which point of the character a y value refers to.
    const int point = g_SystemData.CompatExprYCentre() ? Y_POINT_CENTRE : Y_POINT_FOOT_WHEN_WALKING;
    SetStatusY(stage, j, c, st - ES_Y_REL, point);
    return;
  }
  WriteStatusPlace(t.place, j);
  switch (st) {
    case ES_HP:
      // Only another character at under 1 HP requests a check; the running character's own HP is
      // left as written.
      if (c != e && stage.Hp(c) < 1) stage.RequestHpCheck();
      break;
    // A new maximum holds the current value between 1 and itself: setting "mhp" to 50 on a
    // character with 80 HP leaves 50.
    case ES_MHP: ClampValue(&stage.Hp(c), 1, j); break;
    case ES_MSP: ClampValue(&stage.Sp(c), 1, j); break;
    case ES_SIGHT:
      // Sight is applied only to characters of side 0, at HBL_DOTS dots per unit.
      if (stage.Side(c) == 0) stage.SetSightRadius(c, j * HBL_DOTS);
      break;
    default: break;
  }
}

}  // namespace

int32_t cCodeEval::EvalFlat(const std::string& text) {
  std::vector<cExprToken> tokens;
  std::string w;
  int obj = OBJ_MY;
  bool bJustPushed = false;
  // The index runs one past the end, so a final '\0' ends the last word as a blank would.
  for (size_t i = 0; i <= text.size(); ++i) {
    const char ch = i < text.size() ? text[i] : '\0';
    if (ch != ' ' && ch != '\0') {
      // A "." ends an object prefix such as "tg2.", which applies only to the next word because
      // the object is reset after each token.
      if (ch != '.') {
        w += ch;
        continue;
      }
      int found = FindName(g_ExprObjNames, w);
      if (found >= 0)
        obj = found;
      else if (!bJustPushed)
        return Fail(Format("オブジェクト \"%s.\" が認識できません！", w.c_str()));
      // An unknown prefix after a completed token is dropped and the object stays.
      w.clear();
      bJustPushed = false;
      continue;
    }
    // A run of blanks produces no empty tokens.
    if (w.empty()) continue;

    cExprToken token;
    // Operators match only a whole word, so "-5" is a negative constant and only "- 5" subtracts.
    if (int op = FindName(g_ExprOpNames, w); op >= 0) {
      token.nKind = TK_OPERATOR;
      token.nIndex = op;
    } else {
      // "my" is the running character, "tg" and "tg1" are both target slot 0, "tg2" to "tg4" are
      // slots 1 to 3, "pl" is the hero, and "sys" is none. The owner is resolved for every
      // operand, so "tg.C1" fails on an empty target even though the variable is not the target's.
      cCharaBase* owner = nullptr;
      if (obj == OBJ_MY)
        owner = m_pChara;
      else if (obj >= OBJ_TG && obj <= OBJ_TG4) {
        owner = m_pChara ? m_stage.Target(m_pChara, obj == OBJ_TG ? 0 : obj - OBJ_TG1) : nullptr;
        if (!owner) return Fail();  // an empty target slot fails without a message
      } else if (obj == OBJ_PL) {
        owner = m_stage.Hero();
        if (!owner) return Fail();
      }
      // Any word whose first letter is "C" or "S" counts as a variable numbered by the digits
      // after it: "C12" is common variable 12, and a bare "C" is variable 0.
      if (FindName(g_ExprVarPrefixes, w.substr(0, 1)) >= 0) {
        cSafeVector<int32_t>& vars = w[0] == 'C' ? g_SaveData.m_CommonVars : m_stage.StageVars();
        int32_t n = ParseInt(w.c_str() + 1);
        if (n < 0 || n >= static_cast<int32_t>(vars.size()))
          return Fail(Format(t4::platform::LinesInEnglish() ? "Variable %s is out of range!" : "変数 %s は範囲外です！",
                             w.c_str()));
        token.nKind = TK_VARIABLE;
        token.place = {&vars.At(n), STATUS_WIDTH_INT};
        token.nValue = vars.At(n);
      } else if (int st = FindName(g_ExprCharaStatusNames, w); st >= 0) {
        if (!owner)
          return Fail(Format(t4::platform::LinesInEnglish() ? "sys has no character status %s!"
                                                            : "sys にキャラクターのステータス %s はありません！",
                             w.c_str()));
        token.nKind = TK_CHARA_STATUS;
        token.nIndex = st;
        token.pOwner = owner;
        // v1 to v8 are CSTAT_VAR, "hp" to "msp" are CSTAT_HP plus 0 to 3, and the rest come from
        // the table: "z" (19) reads g_ExprCharaKinds[7], which is CSTAT_Z.
        int kind = st <= ES_V8 ? CSTAT_VAR : (st <= ES_MSP ? CSTAT_HP + (st - ES_HP) : g_ExprCharaKinds[st - ES_CID]);
        const cStatusLimits& range = g_CharaStatusTable[kind].expr;
        token.nMin = range.nMin;
        token.nMax = range.nMax;
        // HP and SP are capped by the owner's definition maximum instead of the table's.
        if (st == ES_HP) token.nMax = m_stage.Def(owner).m_nMaxHp;
        if (st == ES_SP) token.nMax = m_stage.Def(owner).m_nMaxSp;
        if (kind == CSTAT_X || kind == CSTAT_Y) {
          int mode = kind == CSTAT_X ? st - ES_X_REL : st - ES_Y_REL;
          // Positions are read relative to the running character and get no place; assignment goes
          // through SetStatusX or SetStatusY.
          int ok = kind == CSTAT_X ? GetStatusX(m_stage, &token.nValue, owner, mode, m_pChara)
                                   : GetStatusY(m_stage, &token.nValue, owner, mode, 0, m_pChara);
          if (!ok) return Fail();
        } else {
          // v1 is variable 1, so "v8" needs the owner's variables to have at least nine entries.
          int var = st - ES_V1 + 1;
          if (kind == CSTAT_VAR && (var >= static_cast<int>(m_stage.Vars(owner).size())))
            return Fail(Format(
                t4::platform::LinesInEnglish() ? "Variable %s is out of range!" : "変数 %s は範囲外です！", w.c_str()));
          token.place = CharaStatusPlace(m_stage, owner, kind, var);
          token.nValue = ReadStatusPlace(token.place);
        }
      } else if (int sys = FindName(g_ExprSysStatusNames, w); sys >= 0) {
        token.nKind = TK_SYSTEM_STATUS;
        token.nIndex = sys;
        token.place = {SystemStatusPlace(m_stage, sys), STATUS_WIDTH_INT};
        token.nValue = ReadSystemStatusOperand(m_stage, sys, false);
        token.nMin = g_SystemStatusTable[sys].limits.nMin;
        token.nMax = g_SystemStatusTable[sys].limits.nMax;
        // Unlimited lives stay unlimited whatever is assigned.
        if (sys == SSTAT_LIVES && g_SaveData.m_nLives == LIVES_INFINITE) token.nMin = token.nMax = LIVES_INFINITE;
      } else {
        // Anything else is a constant; an unrecognised word such as "abc" reads as 0.
        token.nValue = ParseInt(w.c_str());
      }
    }
    // An operator token keeps the value 0: folded as the operand of a neighbouring operator, it
    // counts as 0.
    tokens.push_back(token);
    w.clear();
    obj = OBJ_MY;
    bJustPushed = true;
  }

  // An empty text has the value 0.
  int32_t result = tokens.empty() ? 0 : tokens.back().nValue;
  const bool bOldFold = g_SystemData.CompatExprFold() != 0;
  // Each pass keeps folding the leftmost operator of its pass until none is left, so "10 - 3 - 2"
  // is (10 - 3) - 2 = 5.
  for (int pass = 0; pass < 3; ++pass) {
    for (;;) {
      size_t i = 0;
      while (i < tokens.size() && !(tokens[i].nKind == TK_OPERATOR && g_ExprOpPass[tokens[i].nIndex] == pass)) ++i;
      if (i == tokens.size()) break;
      const int op = tokens[i].nIndex;
      // The neighbours are whatever tokens stand there, operators included.
      const bool bLeft = i > 0;
      const bool bRight = i + 1 < tokens.size();
      // The left side must be a variable or a status. A folded result is a constant, so "C1 + 1 =
      // 5" fails here.
      if (op == OP_ASSIGN && (!bLeft || tokens[i - 1].nKind == TK_CONSTANT || tokens[i - 1].nKind == TK_OPERATOR))
        return Fail("代入先が不正です！");
      // A missing neighbour is reported and ends the run instead of reading outside the tokens.
      if (!bLeft || !bRight)
        return Fail(
            Format(t4::platform::LinesInEnglish() ? "Operator %s lacks an operand!" : "演算子 %s の項がありません！",
                   g_ExprOpNames[op]));
      cExprToken& left = tokens[i - 1];
      const int32_t a = left.nValue;
      const int32_t b = tokens[i + 1].nValue;
      int32_t j = 0;
      switch (op) {
        case OP_ADD: j = Wrap(int64_t{a} + b); break;
        case OP_SUB: j = Wrap(int64_t{a} - b); break;
        case OP_MUL: j = Wrap(int64_t{a} * b); break;
        case OP_DIV:
        case OP_MOD:
          // A zero divisor is refused for both division and remainder; the message shows the whole
          // flat text.
          if (b == 0) return Fail(Format("0除算が行われました！(%s)", text.c_str()));
          // In 64 bits INT_MIN / -1 is an ordinary quotient that wraps back to INT_MIN.
          j = Wrap(op == OP_DIV ? int64_t{a} / b : int64_t{a} % b);
          break;
        default:
          // An assignment stores the right operand's value clamped to the left's range, and the
          // fold yields that clamped value: "C1 = 2000000" stores and yields 999999 under the
          // default range.
          j = b;
          ClampValue(&j, left.nMin, left.nMax);
          AssignToken(m_stage, m_pChara, left, j);
          break;
      }
      cExprToken folded;
      folded.nValue = j;
      // Old projects fold only the left operand and the operator; the right one stays behind.
      tokens.erase(tokens.begin() + static_cast<long>(i) - 1,
                   tokens.begin() + static_cast<long>(i) + (bOldFold ? 1 : 2));
      // With the old fold, "2 * 3 + 4" leaves [6, 3, +, 4] after pass 0 and [6, 7, 4] after pass
      // 1, giving 7; the current fold gives 10.
      tokens.insert(tokens.begin() + static_cast<long>(i) - 1, folded);
      // The result is the value of the last fold, not of whatever tokens remain.
      result = j;
    }
  }
  return result;
}
