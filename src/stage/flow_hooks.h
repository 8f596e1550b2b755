// What the stage needs of the flows: the run-time state of one flow and of one of its commands,
// and every entry point by which the stage reaches the flow code (building the states from a
// character's flows, stepping and stopping them, the key test of a flow, triggers, conditions and
// item commands). The stage declares them here as an interface that src/flow implements and
// installs at start-up, so the flow code sits above the stage, no stage file includes a flow
// header and the stage library links without the flows.
#pragma once

#include <cstdint>
#include <list>

#include "core/safe_containers.h"
#include "data/cond.h"
#include "data/flow.h"
#include "data/flow_command.h"
#include "data/flow_kinds.h"

class cBlock;
class cCharaBase;
class cHero;
class cInput;

struct FLOWPOINT {
  double dX = 0.0;
  double dY = 0.0;
};

class cFlowCommandState {
 public:
  cFlowCommand* m_pCommand = nullptr;
  int32_t m_bDone = 0;
  int32_t m_nTotal = 0;
  int32_t m_nRemaining = 0;
  int8_t m_nMode = 0;
  int32_t m_nOffsetX = 0;
  int32_t m_nOffsetY = 0;
  double m_dSpeed = 0.0;
  int32_t m_nAngle = 0;
  int32_t m_nRadius = 0;
  int32_t m_nStartAngle = 0;
  int32_t m_nEndAngle = 0;
  std::list<FLOWPOINT> m_History;
  double m_dVX = 0.0;
  double m_dVY = 0.0;
  int32_t m_nFaceTo = 0;
  int32_t m_nCount = 0;
  int32_t m_bBegun = 0;
  double m_dPhaseX = 0.0;
  double m_dPhaseY = 0.0;
  double m_dMaxSpeed = 0.0;
  int32_t m_nLastFacing = 0;
  // The flow that runs this command (its key conditions steer the hero's jump).
  const cFlow* m_pFlow = nullptr;

  // The jump's flags as the jump operation reads them; the jump command keeps them here. Ending
  // the jump leaves one sub-step, so the runner finishes the command in this one.
  int32_t& JumpedFlag() { return m_bBegun; }
  int32_t JumpRunning() const { return !m_bDone; }
  void EndJump() {
    m_bDone = 1;
    if (m_nRemaining > 1) m_nRemaining = 1;
  }
};

// A pending change of a command parameter: kind, parameter, operation, variable scope, number.
constexpr int ARRANGE_ENTRY_SIZE = 5;
using ARRANGEENTRY = cSafeVector<int32_t>;

// An animation a flow starts at a given sub-step so that it ends when its command starts.
struct FLOWANIME {
  int32_t nStart = 0;
  int32_t nStartAgain = 0;
  int16_t sAnime = 0;
  int16_t sSkip = 0;
  int16_t sFrames = 0;
  int16_t sHold = 0;
  int32_t bHoldFlag = 0;
};

class cFlowState {
 public:
  int32_t m_nIndex = 0;
  int32_t m_nSerial = 0;
  cFlow* m_pFlow = nullptr;
  int8_t m_bCondLatched = 0;
  cSafeVector<cKeyCond*> m_KeyConds;
  int32_t m_bKeyMatched = 0;
  int32_t m_bKeyEdge = 0;
  cSafeVector<cFlowCommandState> m_Commands;
  cSafeVector<FLOWANIME> m_AnimeSchedule;
  int32_t m_bRunning = 0;
  int32_t m_bPaused = 0;
  int32_t m_bHalted = 0;
  int32_t m_bDelete = 0;
  int32_t m_nCurrent = 0;
  int32_t m_nFrame = 0;
  int32_t m_nHeldKey = 0;
  int32_t m_bFired = 0;
  int32_t m_bStarted = 0;
  int32_t m_bMessageWait = 0;
  int32_t m_bAbort = 0;
  std::list<ARRANGEENTRY> m_Arranges;
  // Set by a start while the flow is being stepped: the step ends there, and the restarted run
  // begins with its first command in the next sub-step.
  int32_t m_bRestarted = 0;

  void Pause() { m_bPaused = 1; }
  void Resume() { m_bPaused = 0; }
};

// The flow code's entry points. The stage has none of its own: every program that plays a stage
// installs the flow code's before it sets one up.
class cFlowHooks {
 public:
  virtual ~cFlowHooks() = default;

  // Builds flow states from `flows`: mode 0 replaces all of the character's states (the flows
  // are its own definitions); mode 1 copies the flows into the character before `position` (-1
  // or past the end: appended). Returns the number of flows given.
  virtual int InsertFlows(cCharaBase& chara, cSafeVector<cFlow>& flows, int mode, int position) = 0;
  // Points each flow state of a copied character at that character's own flows.
  virtual void AssignFlowStates(cCharaBase& chara) = 0;
  // Drops the states flagged for removal.
  virtual void RemoveFlaggedFlows(cCharaBase& chara) = 0;
  // Starts the animations that flows scheduled for this sub-step.
  virtual void StartScheduledAnimes(cCharaBase& chara) = 0;
  // One sub-step of a running flow; 1 when the flow has ended.
  virtual int StepFlow(cFlowState& state) = 0;
  // Ends a flow's run (nothing when it does not run).
  virtual void StopFlow(cFlowState& state, cCharaBase& chara) = 0;
  // The last key condition of `flow` tested against `input`: 1 held, 0 not held, -1 when the
  // flow has no key conditions.
  virtual int CheckKeyCond(const cFlow* flow, const cInput* input) = 0;
  // The play scene's running character (null when no flow runs).
  virtual void SetRunningChara(cCharaBase* chara) = 0;
  // Runs the flow-changing item commands a hero collected.
  virtual void ExecPendingItemCommands(cCharaBase& chara, cSafeVector<cFlowCommand>& commands) = 0;
  // Fires a trigger on `chara` with the other character involved (may be null) and a flow ID (0:
  // every flow of the trigger qualifies).
  virtual void FireTriggerWith(cCharaBase& chara, int trigger, cCharaBase* other, int id) = 0;
  // Expands every loop command of `cmds`, outer first.
  virtual void UnrollLoops(cSafeVector<cFlowCommand>& cmds) = 0;
  // The holders' check of a condition list: an empty list holds; a latched list that once held
  // holds without being evaluated; a list that holds sets `latched`.
  virtual int CheckLatchedConds(const cSafeVector<cCond>& conds, int mode, int latchEnabled, int8_t& latched,
                                cCharaBase* chara) = 0;
  // A block's conditions, evaluated for the main hero; a cell of the map grid keeps its latch in
  // its state byte, any other block is not latched.
  virtual bool CheckMapCellCond(cBlock& block) = 0;
  // Runs an item command of a kind inside the item-command table on its taker; 0 to go on,
  // otherwise the value the run returns.
  virtual int ExecItemCmd(cCharaBase& chara, cFlowCommand& command) = 0;
  // Applies the entries the item commands queued on the hero, in queue order, the operands read
  // from the hero's variables.
  virtual void ApplyItemArranges(cFlowCommand& cmd, cHero& hero) = 0;
};

// Installs the flow code's entry points (null: none). The object must outlive its use.
void SetFlowHooks(cFlowHooks* hooks);
// The installed entry points; using them before any are installed fails an assertion.
cFlowHooks& FlowHooks();
