#include "stage/flow_hooks.h"

#include <cassert>

namespace {

// Constant-initialised, so it is null before any dynamic initialisation runs.
constinit cFlowHooks* g_pFlowHooks = nullptr;

}  // namespace

void SetFlowHooks(cFlowHooks* hooks) { g_pFlowHooks = hooks; }

cFlowHooks& FlowHooks() {
  // A stage played without them would run no flow and still look like play, so a program that
  // forgot to install them stops here rather than play wrongly.
  assert(g_pFlowHooks && "the flow code installs the stage's flow hooks at start-up");
  return *g_pFlowHooks;
}
