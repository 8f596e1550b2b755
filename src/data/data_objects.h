// The data library's long-lived objects (the database, the stage records, the common palette, the
// world map, the command and shot tables) are built by MakeDataObjects, not by the static
// initialisers: the program calls it at the start of main, where running out of memory can be told;
// every other program has them built before its main, as any static object.
#pragma once

// Builds them all once, in a fixed order; later calls do nothing.
void MakeDataObjects();

// The tables' own makers, called by MakeDataObjects.
void MakeFlowKindTables();
void MakeShotParamTables();
