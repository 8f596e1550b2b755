/*
 * Holds the storage for the long-lived data objects and exports references bound to that storage.
 * MakeDataObjects builds the two tables first and then each object, in declaration order.
 */
#include "data/data_objects.h"

#include "data/database.h"
#include "data/palette.h"
#include "data/stage_file.h"
#include "data/world_map.h"
#include "platform/late_object.h"

namespace {

using t4::platform::LateObject;

LateObject<cPalette> s_commonPalette;
LateObject<cDatabase> s_database;
LateObject<cStage> s_stage;
LateObject<cStage> s_stageSettings;
LateObject<cCharaDef> s_playerCharaDef;
LateObject<cWorldMap> s_worldMap;

}  // namespace

// Each reference is bound at static initialisation, but its storage holds no object until
// MakeDataObjects has made it.
cPalette& g_CommonPalette = *reinterpret_cast<cPalette*>(s_commonPalette.bytes);
cDatabase& g_Database = *reinterpret_cast<cDatabase*>(s_database.bytes);
cStage& g_Stage = *reinterpret_cast<cStage*>(s_stage.bytes);
cStage& g_StageSettings = *reinterpret_cast<cStage*>(s_stageSettings.bytes);
cCharaDef& g_PlayerCharaDef = *reinterpret_cast<cCharaDef*>(s_playerCharaDef.bytes);
cWorldMap& g_WorldMap = *reinterpret_cast<cWorldMap*>(s_worldMap.bytes);

void MakeDataObjects() {
  MakeFlowKindTables();
  MakeShotParamTables();
  s_commonPalette.Make();
  s_database.Make();
  s_stage.Make();
  s_stageSettings.Make();
  s_playerCharaDef.Make();
  s_worldMap.Make();
}

namespace {
// Has MakeDataObjects run before main.
const t4::platform::MadeBeforeMain s_dataObjectsBeforeMain(&MakeDataObjects);
}  // namespace
