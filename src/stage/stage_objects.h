// The stage library's long-lived objects (the players' inputs, the menu cursor) are built by
// MakeStageObjects, not by the static initialisers: the program calls it at the start of main,
// where running out of memory can be told; every other program has them built before its main.
#pragma once

// Builds them all once; later calls do nothing.
void MakeStageObjects();
