/*
 * Finds characters through one shared Filter: the first match in a list, the most recently linked
 * match among target links, or the nearest match by city-block distance between screen centres.
 * Because the filter holds every test, all searches accept and reject alike, and CompareValue
 * supplies the variable comparison. The default nearest searches reject only characters whose
 * m_cInvincible is 2, and the stage's target flag decides whether they look on screen only.
 */
#include "stage/search.h"

#include <cstdlib>

#include "data/stage_file.h"

namespace {

struct Filter {
  int byId, charaId, byVar, varNo, value, op, excludeIdOn, excl1, excl2, exclBlock, excludedId;

  bool Passes(const cCharaBase& c) const {
    if (byId && c.m_Def.m_cCharaId != charaId) return false;
    // Dead characters are rejected whatever the options say.
    if (c.m_bDead) return false;
    if (excludeIdOn && c.m_nId == excludedId) return false;
    if (excl1 && c.m_Def.m_cInvincible == 1) return false;
    if (excl2 && c.m_Def.m_cInvincible == 2) return false;
    if (exclBlock && c.m_Def.m_cBlockChara) return false;
    // With byVar set, the character's variable varNo is the left operand and value the right one,
    // compared by op.
    if (byVar && !CompareValue(const_cast<cCharaBase&>(c).m_Vars.At(varNo), value, op)) return false;
    return true;
  }
};

double CentreX(const cCharaBase& c) { return static_cast<double>(c.ScreenCentreX()); }
double CentreY(const cCharaBase& c) { return static_cast<double>(c.ScreenCentreY()); }

cCharaBase* Nearest(double x, double y, const cSafeList<cCharaBase*>& list, const Filter& f, int onScreen) {
  cCharaBase* best = nullptr;
  double bestDistance = 0;
  for (cCharaBase* c : list) {
    // Inactive characters are skipped in the nearest search, a test the other two searches do not
    // make.
    if (!c || !c->m_bActive || !f.Passes(*c)) continue;
    // onScreen -1 takes every character, while 0 or 1 requires the character's on-screen flag to
    // match it.
    if (onScreen >= 0 && (c->m_bOnScreen != 0) != (onScreen != 0)) continue;
    // A centre 3 dots right of the point and 4 below scores 7; on a tie the earlier one in the
    // list wins, since only a strictly smaller distance replaces it.
    const double d = std::abs(CentreX(*c) - x) + std::abs(CentreY(*c) - y);
    if (!best || d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace

int CompareValue(int v, int value, int op) {
  // The magnitude in 64 bits: |INT_MIN| does not fit an int.
  const int64_t mag = std::llabs(static_cast<int64_t>(v));
  switch (op) {
    case 0: return v == value;
    case 1: return v != value;
    case 2: return v >= value;
    case 3: return v <= value;
    case 4: return v > value;
    case 5: return v < value;
    // Op 6 tests whether value divides |v| and op 7 is its negation; value 0 passes op 6 and fails
    // op 7 without dividing. For example, v -9 with value 3 gives 9 % 3 = 0, so op 6 is true.
    case 6: return value == 0 || mag % value == 0;
    case 7: return value != 0 && mag % value != 0;
    // Unknown ops fail every comparison.
    default: return 0;
  }
}

cCharaBase* FindCharaByCond(const cSafeList<cCharaBase*>& list, int byId, int charaId, int byVar, int varNo, int value,
                            int op, int excludeIdOn, int excl1, int excl2, int exclBlock, int excludedId) {
  const Filter f{byId, charaId, byVar, varNo, value, op, excludeIdOn, excl1, excl2, exclBlock, excludedId};
  for (cCharaBase* c : list)
    if (c && f.Passes(*c)) return c;
  return nullptr;
}

cCharaBase* FindLinkedCharaByCond(const cSafeVector<TARGETLINK>& links, int kind, int faction, int anyFaction, int byId,
                                  int charaId, int byVar, int varNo, int value, int op, int excludeIdOn, int excl1,
                                  int excl2, int exclBlock, int excludedId) {
  const Filter f{byId, charaId, byVar, varNo, value, op, excludeIdOn, excl1, excl2, exclBlock, excludedId};
  // The links are walked from the back, so the last matching link added wins; a link's nSlot must
  // equal kind, and unless anyFaction is set the character's layer must equal faction.
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    const cCharaBase* c = it->pChara;
    if (it->nSlot == kind && c && (anyFaction || c->m_nLayer == faction) && f.Passes(*c)) return it->pChara;
  }
  return nullptr;
}

cCharaBase* FindNearestChara(double x, double y, const cSafeList<cCharaBase*>& list, int mode, int byId, int charaId,
                             int byVar, int varNo, int value, int op, int excludeIdOn, int excl1, int excl2,
                             int exclBlock, int excludedId) {
  const Filter f{byId, charaId, byVar, varNo, value, op, excludeIdOn, excl1, excl2, exclBlock, excludedId};
  switch (mode) {
    case 1: return Nearest(x, y, list, f, -1);
    case 2: return Nearest(x, y, list, f, 1);
    // Mode 0 prefers on-screen characters and falls back to off-screen ones only when none on
    // screen passes; unknown modes find nothing.
    case 0:
      if (cCharaBase* c = Nearest(x, y, list, f, 1)) return c;
      return Nearest(x, y, list, f, 0);
    default: return nullptr;
  }
}

cCharaBase* FindNearestCharaDefault(double x, double y, const cSafeList<cCharaBase*>& list) {
  // The target flag selects mode 2 (on screen only) and otherwise mode 0; of the filters only
  // excl2 is set.
  return FindNearestChara(x, y, list, g_Stage.m_nTargetFlag ? 2 : 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0);
}

cCharaBase* FindNearestCharaToCentre(const cStageObject& obj, const cSafeList<cCharaBase*>& list) {
  return FindNearestCharaDefault(static_cast<double>(obj.ScreenCentreX()), static_cast<double>(obj.ScreenCentreY()),
                                 list);
}
