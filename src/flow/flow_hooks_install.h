// The flow code's side of the stage's hooks (stage/flow_hooks.h): a program that plays flows
// installs them once at start-up, before a stage is set up.
#pragma once

// Installs the flow code's entry points as the stage's hooks; calling it again changes nothing.
void InstallFlowHooks();
