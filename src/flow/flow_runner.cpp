// Building flow states and running a flow one sub-step at a time.
#include "flow/flow_runner.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <list>

#include "core/message_box.h"
#include "core/report_log.h"
#include "data/database.h"
#include "data/flow_kinds.h"
#include "data/stage_file.h"
#include "flow/cmd_dispatch.h"
#include "flow/cmd_params.h"
#include "persist/system_data.h"
#include "stage/chara_base.h"
#include "stage/game.h"
#include "stage/scene_play.h"
#include "flow/frame_steps.h"
#include "flow/operate.h"

namespace {

// Loops appear either as flow commands or as item commands, whose kinds are shifted down by
// ITEMCMD_KIND_OFFSET.
bool IsLoop(const cFlowCommand& cmd) {
  return (cmd.m_cCategory == CMDCAT_FLOW && cmd.m_cKind == CMD_LOOP) ||
         (cmd.m_cCategory == CMDCAT_ITEM && cmd.m_cKind == CMD_LOOP - ITEMCMD_KIND_OFFSET);
}

// Sub-steps per frame, used to divide speeds; a value of zero or less counts as 1.
double SubStepsReal() { return g_Stage.m_dSubSteps > 0 ? g_Stage.m_dSubSteps : 1.0; }

// A message that waits for its button: the next blocking command keeps the wait flag.
bool IsWaitingMessage(const cFlowCommand& cmd) {
  return cmd.GetFlowKind() == CMD_MESSAGE && cmd.m_Params.size() > MP_REMOVE && cmd.m_Params.At(MP_REMOVE) == 0 &&
         cmd.m_Params.At(MP_DURATION) == 0;
}

// Group 0 means no group. A flow in a group marks that group ended on the character and flags the
// end as pending.
void MarkGroupEnded(const cFlowState& state, cCharaBase* chara) {
  const int g = state.m_pFlow ? state.m_pFlow->m_cGroup : 0;
  if (g == 0 || !chara) return;
  chara->m_GroupEnded.At(g) = 1;
  chara->m_bGroupEndPending = 1;
}

// The serial tells this flow's animations apart from others, even after flow indices have shifted.
void RemoveAnimeOfFlow(cCharaBase& chara, int32_t serial) {
  chara.m_RunningAnimes.remove_if([serial](const RUNNINGANIME& a) { return a.m_nFlowSerial == serial; });
}

// Tenths of a second animation `anime` plays before its first held frame; -1 when it does not exist.
int64_t AnimeLeadTenths(int anime) {
  const auto& animes = g_Database.m_Animes;
  if (anime < 0 || anime >= static_cast<int>(animes.size())) return -1;
  // Sums the frame times up to the first end-flagged frame: times 3 and 4 before it give 7.
  int64_t sum = 0;
  for (const cAnimeFrameData& f : animes.At(anime).m_Frames) {
    if (f.m_nEndFlag) break;
    sum += f.m_nTime;
  }
  return sum;
}

int16_t ClampToInt16(int64_t v) {
  return static_cast<int16_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// The animations the flow's commands name, each timed to end when its command starts.
void BuildAnimeSchedule(cFlowState& state) {
  // Rebuilt from scratch from the commands' totals, so every command state must already have its
  // m_nTotal.
  state.m_AnimeSchedule.clear();
  const int n = FrameSubSteps();
  int64_t before = 0;  // sub-steps of the blocking commands before command i
  for (int i = 0; i < static_cast<int>(state.m_Commands.size()); ++i) {
    const cFlowCommandState& cs = state.m_Commands.At(i);
    const cFlowCommand& cmd = *cs.m_pCommand;
    const int anime = cmd.m_sAnime;
    // Only commands that name an animation and have either no move or a move whose m_cAnime is 2
    // are scheduled.
    const int64_t lead = anime != 0 && (!cmd.m_pMove || cmd.m_pMove->m_cAnime == 2) ? AnimeLeadTenths(anime) : -1;
    if (lead >= 0) {
      // Six frames per tenth, as in CommandTotal; countdown is the lead counted in sub-steps.
      const int64_t frames = lead * 6;
      int64_t countdown = frames * n;
      // Sword and jump commands never stretch a held frame.
      const int32_t holdFlag = cmd.GetFlowKind() == CMD_SWORD || cmd.GetFlowKind() == CMD_JUMP ? 0 : 1;
      const int16_t hold = ClampToInt16(int64_t{cmd.m_sTime} * 6);
      bool placed = false;
      // Walks back over the earlier blocking commands, skipping parallel ones, until their totals
      // cover the lead; the animation then starts that many sub-steps before command i. With one
      // sub-step, a lead of 2 tenths (12 frames) before a command at sub-step 30 starts at 18.
      // `before` includes every total subtracted here, so the start is never negative.
      for (int k = i - 1; k >= 0 && !placed; --k) {
        const cFlowCommandState& earlier = state.m_Commands.At(k);
        if (earlier.m_pCommand->m_cParallel == 1) continue;
        countdown -= earlier.m_nTotal;
        if (countdown <= 0) {
          const int32_t start = ClampToInt32(before - frames * n);
          state.m_AnimeSchedule.push_back(
              FLOWANIME{start, start, static_cast<int16_t>(anime), 0, ClampToInt16(frames), hold, holdFlag});
          placed = true;
        }
      }
      if (!placed) {
        // When too little time comes before the command, the animation starts at 0 and skips the
        // part that does not fit. For 12 frames with 5 sub-steps before, skip is 7 and 5 frames
        // are played; at i = 0 the whole lead is skipped.
        const int64_t skip = std::min(countdown / n, frames);
        state.m_AnimeSchedule.push_back(FLOWANIME{0, 0, static_cast<int16_t>(anime), ClampToInt16(skip),
                                                  ClampToInt16(frames - skip), hold, holdFlag});
      }
    }
    // Parallel commands do not move the timeline of the commands after them.
    if (cmd.m_cParallel != 1) before += cs.m_nTotal;
  }
}

void SetUpCommandState(cFlowCommandState& cs, cFlow& flow, cFlowCommand& cmd, cCharaBase& chara) {
  cs.m_pCommand = &cmd;
  cs.m_pFlow = &flow;
  cs.m_nTotal = CommandTotal(cmd, chara.m_nCloneValue, FrameSubSteps());
  if (cmd.m_pMove) {
    const cEdMove& m = *cmd.m_pMove;
    const double n = SubStepsReal();
    // Scaled by a tenth and divided over the sub-steps: speed 20, with no clone value and 2
    // sub-steps, gives 1.0 per sub-step.
    cs.m_dSpeed = (m.m_sSpeed + m.m_sSpeedPerClone * chara.m_nCloneValue) * 0.1 / n;
    // Only inertial moves get a maximum speed.
    if (m.m_cInertia) cs.m_dMaxSpeed = m.m_sMaxSpeed * 0.1 / n;
    cs.m_nMode = static_cast<int8_t>(m.m_cDir);
  }
  // InitCommand comes last, once the pointers, total and speeds are set.
  InitCommand(cs, chara);
}

}  // namespace

// Saves the scene's current character, flow and command, and the destructor puts them back, so a
// nested run leaves them as it found them. Without a scene it does nothing.
cFlowScope::cFlowScope() {
  if (!g_lpScenePlay) return;
  m_lpChara = g_lpScenePlay->m_lpCurrentChara;
  m_lpFlow = g_lpScenePlay->m_lpCurrentFlow;
  m_lpCommand = g_lpScenePlay->m_lpCurrentCommand;
}

cFlowScope::~cFlowScope() {
  if (!g_lpScenePlay) return;
  g_lpScenePlay->m_lpCurrentChara = m_lpChara;
  g_lpScenePlay->m_lpCurrentFlow = m_lpFlow;
  g_lpScenePlay->m_lpCurrentCommand = m_lpCommand;
}

cCharaBase* CurrentChara() { return g_lpScenePlay ? g_lpScenePlay->m_lpCurrentChara : nullptr; }
cFlowState* CurrentFlow() { return g_lpScenePlay ? g_lpScenePlay->m_lpCurrentFlow : nullptr; }
void SetCurrentChara(cCharaBase* chara) {
  if (g_lpScenePlay) g_lpScenePlay->m_lpCurrentChara = chara;
}
void SetCurrentFlow(cFlowState* flow) {
  if (g_lpScenePlay) g_lpScenePlay->m_lpCurrentFlow = flow;
}
void SetCurrentCommand(cFlowCommandState* command) {
  if (g_lpScenePlay) g_lpScenePlay->m_lpCurrentCommand = command;
}

// Clearing the running character also clears the current flow and command.
void SetRunningChara(cCharaBase* chara) {
  SetCurrentChara(chara);
  if (!chara) {
    SetCurrentFlow(nullptr);
    SetCurrentCommand(nullptr);
  }
}

int32_t CommandTotal(const cFlowCommand& cmd, int cloneValue, int subSteps) {
  // Time plus per-clone time in tenths, turned into sub-steps: 5 + 1 × 3 clones is 8 tenths, which
  // at 2 sub-steps gives 96, clamped to int32.
  const int64_t tenths = int64_t{cmd.m_sTime} + int64_t{cmd.m_sTimePerClone} * cloneValue;
  return ClampToInt32(tenths * subSteps * 6);
}

namespace {

using CMDLIST = std::list<cFlowCommand>;

// Expands the first loop at or after `at` (index `index` of a list of `count` commands); false
// when there is none. Afterwards `at` and `index` point at where the next loop may be. A list lets
// the copies go in without moving the commands behind them.
bool ExpandFirstLoop(CMDLIST& cmds, CMDLIST::iterator& at, int64_t& index, int64_t& count, bool& reported) {
  // Skips ahead to the next loop command, keeping `index` in step.
  while (at != cmds.end() && !IsLoop(*at)) {
    ++at;
    ++index;
  }
  if (at == cmds.end()) return false;
  const cFlowCommand& loop = *at;
  // Missing parameters count as 0, and the body is cut to the commands that follow the loop.
  const int64_t repeat = loop.m_Params.size() > LPP_REPEAT ? loop.m_Params.At(LPP_REPEAT) : 0;
  const int64_t body =
      std::min<int64_t>(loop.m_Params.size() > LPP_BODY ? loop.m_Params.At(LPP_BODY) : 0, count - index - 1);
  // A loop with no body or with a repeat of 1 or less is simply removed, so its body runs once.
  if (body > 0 && repeat > 1) {
    // Past MAX_EXPANDED_COMMANDS the loop is dropped unexpanded; the report is written only once
    // per expansion call.
    if (count + body * (repeat - 1) > MAX_EXPANDED_COMMANDS) {
      if (!reported)
        WriteReportLog("Loop too long: %d x %d commands, the body runs once", static_cast<int>(repeat),
                       static_cast<int>(body));
      reported = true;
    } else {
      auto first = std::next(at);
      auto last = std::next(first, static_cast<std::ptrdiff_t>(body));
      // The body is copied first, and each copy goes in after the original body, so the iterators
      // stay valid and no copy is copied again: [loop ×3 body 2, A, B, C] becomes [A, B, A, B, A,
      // B, C].
      const CMDLIST copy(first, last);
      for (int64_t r = 1; r < repeat; ++r) cmds.insert(last, copy.begin(), copy.end());
      count += body * (repeat - 1);
    }
  }
  // Erasing the loop leaves `at` on the body's first command at the same index, so later calls
  // expand loops nested in the body and its copies.
  at = cmds.erase(at);
  --count;
  return true;
}

void ExpandLoops(cSafeVector<cFlowCommand>& cmds, bool onlyFirst) {
  // Works on a list copy and writes back only when a loop was found.
  CMDLIST list(cmds.begin(), cmds.end());
  auto at = list.begin();
  int64_t index = 0;
  int64_t count = static_cast<int64_t>(list.size());
  bool reported = false;
  bool any = false;
  while ((!onlyFirst || !any) && ExpandFirstLoop(list, at, index, count, reported)) any = true;
  if (any) cmds.assign(list.begin(), list.end());
}

}  // namespace

// Returns 1 when a loop was present and the first one has been expanded.
int UnrollFirstLoop(cSafeVector<cFlowCommand>& cmds) {
  for (const cFlowCommand& c : cmds)
    if (IsLoop(c)) {
      ExpandLoops(cmds, true);
      return 1;
    }
  return 0;
}

void UnrollLoops(cSafeVector<cFlowCommand>& cmds) {
  // The scan first spares the list copy for a vector with no loops.
  for (const cFlowCommand& c : cmds)
    if (IsLoop(c)) return ExpandLoops(cmds, false);
}

// Mode 0 gives each flow a fresh state that points into `flows` itself, so that vector must stay
// in place while the states are in use. Any other mode inserts copies of the flows into the
// character's definitions, with blank states at the same indices.
int InsertFlows(cCharaBase& chara, cSafeVector<cFlow>& flows, int mode, int position) {
  const int count = static_cast<int>(flows.size());
  // Loops are unrolled in the source before any copying, so states and definitions both see the
  // expanded commands.
  for (cFlow& f : flows) UnrollLoops(f.m_Cmds);
  auto& defs = chara.m_Def.m_Flows;
  auto& states = chara.m_FlowStates;
  int first = 0;
  if (mode == 0) {
    states.assign(static_cast<size_t>(count), cFlowState());
  } else {
    const cSafeVector<cFlow> copies = flows;  // the source may be the character's own vector
    const int have = static_cast<int>(defs.size());
    // -1 or an index outside 0..size appends: with 3 definitions, position 5 inserts at 3.
    first = position != -1 && position >= 0 && position < have ? position : have;
    defs.insert(defs.begin() + first, copies.begin(), copies.end());
    states.insert(states.begin() + first, static_cast<size_t>(count), cFlowState());
  }
  cSafeVector<cFlow>& owned = mode == 0 ? flows : defs;
  for (int j = 0; j < count; ++j) {
    const int s = first + j;
    cFlowState& state = states.At(s);
    cFlow& flow = owned.At(s);
    state.m_nIndex = s;
    state.m_pFlow = &flow;
    // Serials only grow per character, so an animation stays tied to the one flow that started it.
    state.m_nSerial = chara.m_nNextFlowSerial++;
    state.m_KeyConds.clear();
    for (cKeyCond& k : flow.m_KeyConds) state.m_KeyConds.push_back(&k);
    state.m_Commands.assign(flow.m_Cmds.size(), cFlowCommandState());
    for (int i = 0; i < static_cast<int>(flow.m_Cmds.size()); ++i)
      SetUpCommandState(state.m_Commands.At(i), flow, flow.m_Cmds.At(i), chara);
    // A flow without key repeat starts with its key edge set.
    if (mode != 0) state.m_bKeyEdge = flow.m_cKeyRepeat == 0 ? 1 : 0;
  }
  // The insertion may have moved the definitions, so every state is pointed at its definition
  // again.
  if (mode != 0) RelinkFlows(chara);
  // Scheduling needs every command total, so it comes after the setup.
  for (int j = 0; j < count; ++j) BuildAnimeSchedule(states.At(first + j));
  return count;
}

// State i belongs to definition i. Extra states get no flow, and only as many key and command
// pointers are set as both sides have.
void RelinkFlows(cCharaBase& chara) {
  auto& defs = chara.m_Def.m_Flows;
  auto& states = chara.m_FlowStates;
  for (int i = 0; i < static_cast<int>(states.size()); ++i) {
    cFlowState& state = states.At(i);
    state.m_nIndex = i;
    if (i >= static_cast<int>(defs.size())) {
      state.m_pFlow = nullptr;
      continue;
    }
    cFlow& flow = defs.At(i);
    state.m_pFlow = &flow;
    const size_t keys = std::min(state.m_KeyConds.size(), flow.m_KeyConds.size());
    for (size_t k = 0; k < keys; ++k) state.m_KeyConds[k] = &flow.m_KeyConds[k];
    const size_t cmds = std::min(state.m_Commands.size(), flow.m_Cmds.size());
    for (size_t k = 0; k < cmds; ++k) {
      state.m_Commands[k].m_pCommand = &flow.m_Cmds[k];
      state.m_Commands[k].m_pFlow = &flow;
    }
  }
}

void RemoveFlow(cCharaBase& chara, int index) {
  cFlowState& state = chara.m_FlowStates.At(index);
  // Stopping first marks the group ended; the flow's animations are matched by its serial before
  // the state is erased.
  StopFlow(state, &chara);
  RemoveAnimeOfFlow(chara, state.m_nSerial);
  chara.m_FlowStates.erase(chara.m_FlowStates.begin() + index);
  // There can be fewer definitions than states.
  if (index < static_cast<int>(chara.m_Def.m_Flows.size()))
    chara.m_Def.m_Flows.erase(chara.m_Def.m_Flows.begin() + index);
  // The later states have moved down by one, so they are pointed at their definitions again.
  RelinkFlows(chara);
}

int RemoveFlowsById(cCharaBase& chara, int8_t id) {
  auto& states = chara.m_FlowStates;
  // Id 0 removes every flow and every running animation of the character, and returns 0.
  if (id == 0) {
    for (cFlowState& s : states) StopFlow(s, &chara);
    states.clear();
    chara.m_Def.m_Flows.clear();
    chara.m_RunningAnimes.clear();
    RelinkFlows(chara);
    return 0;
  }
  int first = -1;
  for (int i = 0; i < static_cast<int>(states.size());) {
    const cFlow* flow = states.At(i).m_pFlow;
    // A flow with id 0 never matches a non-zero id.
    if (flow && flow->m_cId != 0 && flow->m_cId == id) {
      if (first < 0) first = i;
      // The index is not advanced because the next flow has moved into it; the function returns
      // the first removed index, or -1.
      RemoveFlow(chara, i);
    } else {
      ++i;
    }
  }
  return first;
}

void RemoveFlaggedFlows(cCharaBase& chara) {
  for (int i = 0; i < static_cast<int>(chara.m_FlowStates.size());) {
    if (chara.m_FlowStates.At(i).m_bDelete)
      RemoveFlow(chara, i);
    else
      ++i;
  }
}

// Starts each animation whose scheduled start equals the frame counter of its running, unpaused
// flow, adding it at the front of the character's running animations.
void StartScheduledAnimes(cCharaBase& chara) {
  for (cFlowState& state : chara.m_FlowStates) {
    if (!state.m_bRunning || state.m_bPaused) continue;
    for (const FLOWANIME& e : state.m_AnimeSchedule) {
      if (e.nStart != state.m_nFrame) continue;
      if (e.sAnime < 0 || e.sAnime >= static_cast<int>(g_AnimeTable.size())) continue;
      RUNNINGANIME ra;
      ra.m_nAnime = e.sAnime;
      ra.m_bScheduled = 1;
      ra.m_nWait = e.sFrames;
      ra.m_nHold = e.sHold;
      ra.m_nFlowSerial = state.m_nSerial;
      ra.m_bPaused = 0;
      cSafeVector<ANIMEFRAMELIST> only;
      only.push_back(g_AnimeTable.At(e.sAnime));
      // The entry goes into the list first and its player is set up there.
      chara.m_RunningAnimes.push_front(ra);
      cAnime& player = chara.m_RunningAnimes.front().m_Anime;
      player.SetTable(only);
      player.Set(0, 1);
      // The part of the lead that did not fit before the flow started is made up by advancing the
      // tick.
      if (e.sSkip != 0) player.m_nTick += e.sSkip;
      // The first held frame is lengthened by hold - 1 frames: a command of 5 tenths (hold 30)
      // adds 29.
      if (e.sHold >= 2 && e.bHoldFlag == 1) {
        for (ANIMEFRAME& f : player.m_Table.At(0))
          if (f.nHold) {
            f.nFrames += e.sHold - 1;
            break;
          }
      }
    }
  }
}

namespace {

// Start of a run of the command: the full time, the work area cleared, pending arranges applied.
void ResetCommand(cFlowCommandState& cs) {
  // An arrange command leaves the pending arranges alone; any other command takes them all and
  // clears them, so they reach only the next command started.
  cs.m_nRemaining = cs.m_nTotal;
  cs.m_bDone = cs.m_nCount = cs.m_bBegun = 0;
  cs.m_dPhaseX = cs.m_dPhaseY = 0.0;
  if (!cs.m_pCommand || cs.m_pCommand->GetFlowKind() == CMD_ARRANGE) return;
  cFlowState* flow = CurrentFlow();
  if (!flow) return;
  ApplyFlowArranges(*cs.m_pCommand, CurrentChara(), flow);
  flow->m_Arranges.clear();
}

// One sub-step of the command on the running character; 1 when the command has finished.
int StepCommand(cFlowCommandState& cs) {
  // A command still counts down when there is no current character.
  SetCurrentCommand(&cs);
  if (cCharaBase* chara = CurrentChara()) ExecCommand(*chara, cs);
  // A total of 0 or 1 finishes on the first sub-step.
  if (cs.m_nRemaining > 1) {
    --cs.m_nRemaining;
    return 0;
  }
  cs.m_nRemaining = 0;
  return 1;
}

}  // namespace

void StartFlow(cFlowState& state, cCharaBase* owner) {
  state.m_bRunning = 1;
  // Remaining times are not touched here; StopFlow and HaltFlow zero them.
  state.m_nCurrent = state.m_nFrame = state.m_bMessageWait = 0;
  for (cFlowCommandState& cs : state.m_Commands) cs.m_bDone = 0;
  state.m_bStarted = 1;
  state.m_bRestarted = 1;
  if (!state.m_pFlow) return;
  const int g = state.m_pFlow->m_cGroup;
  // The marks go on the flow's owner, also when another character's command starts the flow.
  if (state.m_pFlow->m_cTrigger == TRIG_ALWAYS && g != 0 && owner) {
    owner->m_GroupRunning.At(g) = 1;
    owner->m_GroupStarted.At(g) = 1;
  }
  // Only flows triggered before the stage starts run here, and only when they have commands.
  if (state.m_Commands.empty() || state.m_pFlow->m_cTrigger != TRIG_BEFORE_STAGE_START) return;
  // Runs to its end at once, on its owner, leaving the scene's pointers as they were.
  {
    cFlowScope scope;
    SetCurrentChara(owner);
    SetCurrentFlow(&state);
    state.m_bAbort = 0;
    for (cFlowCommandState& cs : state.m_Commands) {
      const cFlowCommand& cmd = *cs.m_pCommand;
      // Only commands of kind CMD_FLOW_CONTROL or above with a non-zero parallel setting run; the
      // rest are skipped.
      if (cmd.m_cKind < CMD_FLOW_CONTROL || cmd.m_cParallel == 0) continue;
      ResetCommand(cs);
      // Such a command gets this one sub-step only, whatever its time says.
      if (!StepCommand(cs)) DebugErrorBoxf("使用時間0なので、ここにくることはあり得ないはず！");
      if (state.m_bAbort) break;
      cs.m_bDone = 1;
    }
  }
  // The flow ends at once, which also marks its group ended.
  StopFlow(state, owner);
}

// In one sub-step, runs every unfinished command from the first up to m_nCurrent; returns 1 when
// the last command is done.
int StepFlow(cFlowState& state) {
  SetCurrentFlow(&state);
  state.m_bAbort = 0;
  state.m_bRestarted = 0;
  const int last = static_cast<int>(state.m_Commands.size()) - 1;
  for (int i = 0; i <= state.m_nCurrent && i <= last; ++i) {
    cFlowCommandState& cs = state.m_Commands.At(i);
    if (cs.m_bDone) continue;
    const cFlowCommand& cmd = *cs.m_pCommand;
    const bool waitingMessage = IsWaitingMessage(cmd);
    // Remaining 0 means the command is starting a new run.
    if (cs.m_nRemaining == 0) {
      ResetCommand(cs);
      // A blocking command that is not a waiting message ends the message wait.
      if (!waitingMessage && cmd.m_cParallel == 0) state.m_bMessageWait = 0;
    }
    const int finished = StepCommand(cs);
    // A command that started its own flow again leaves the fresh run as the start made it.
    if (state.m_bRestarted) return 0;
    if (cmd.m_cParallel == 1) {
      if (finished) {
        cs.m_bDone = 1;
        // A parallel last command ends the flow when it finishes, even while earlier commands
        // still run.
        if (i == last) return 1;
      }
      // A parallel command at the frontier lets the next command start in the same sub-step: with
      // [P parallel, B], both run on the first sub-step.
      if (i == state.m_nCurrent) state.m_nCurrent++;
      if (state.m_bAbort) return 0;
    } else {
      if (finished) {
        cs.m_bDone = 1;
        if (waitingMessage) state.m_bMessageWait = 1;
        if (i == last) return 1;
        state.m_nCurrent++;
        // A finished blocking command hands over, and the next command starts on the next
        // sub-step.
        break;
      }
      if (state.m_bAbort) return 0;
    }
  }
  // A flow with no commands ends at once.
  if (last < 0 || state.m_Commands.At(last).m_bDone) return 1;
  // Scheduled animations are matched against this frame counter.
  state.m_nFrame++;
  return 0;
}

void StopFlow(cFlowState& state, cCharaBase* chara) {
  // A second stop does nothing, so the group is marked only once.
  if (!state.m_bRunning) return;
  state.m_bRunning = 0;
  state.m_Arranges.clear();
  // Remaining 0 makes every command reset when the flow next runs.
  for (cFlowCommandState& cs : state.m_Commands) cs.m_nRemaining = 0;
  MarkGroupEnded(state, chara);
  // The key edge is kept for always-triggered flows, or when the compatibility setting asks for
  // it.
  if (!g_SystemData.CompatKeepKeyEdge() && state.m_pFlow && state.m_pFlow->m_cTrigger != TRIG_ALWAYS)
    state.m_bKeyEdge = 0;
}

void HaltFlow(cFlowState& state, cCharaBase* chara) {
  // Halted is set even on a stopped flow. Unlike StopFlow, this leaves the flow running and keeps
  // its arranges.
  state.m_bHalted = 1;
  if (!state.m_bRunning) return;
  for (cFlowCommandState& cs : state.m_Commands) cs.m_nRemaining = 0;
  MarkGroupEnded(state, chara);
}
