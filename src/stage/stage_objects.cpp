/*
 * Holds the players' inputs and the menu cursor in storage built late by MakeStageObjects, which
 * s_stageObjectsBeforeMain also passes for running before main; the globals are references into
 * that storage.
 */
#include "stage/stage_objects.h"

#include "platform/late_object.h"
#include "stage/input.h"
#include "stage/menu.h"

namespace {

t4::platform::LateObject<cSafeVector<cInput>> s_input;
t4::platform::LateObject<cMenuCursor> s_menuCursor;

}  // namespace

// The reference names the raw bytes, so it exists from static initialisation but is usable only
// once Make has built the object.
cSafeVector<cInput>& g_Input = *reinterpret_cast<cSafeVector<cInput>*>(s_input.bytes);
cMenuCursor& g_MenuCursor = *reinterpret_cast<cMenuCursor*>(s_menuCursor.bytes);

void MakeStageObjects() {
  s_input.Make(1);
  s_menuCursor.Make();
}

namespace {
const t4::platform::MadeBeforeMain s_stageObjectsBeforeMain(&MakeStageObjects);
}  // namespace
