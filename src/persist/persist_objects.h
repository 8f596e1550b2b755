// The persistence layer's long-lived objects (system data, saves, replays, user records, story
// slots, ranking) are built by MakePersistObjects, not by the static initialisers: the program
// calls it at the start of main, where running out of memory can be told; every other program has
// them built before its main, as any static object.
#pragma once

// Builds them all once, in a fixed order; later calls do nothing.
void MakePersistObjects();
