// The long-lived data objects of the persistence layer, built by MakePersistObjects in the order
// written here: by the program at the start of its main, by every other program before its main.
// They are never destroyed. Each constructor only sets its own defaults: none reads another
// object, so nothing depends on the order in which the libraries' objects are built. The objects
// of the lower layer (common palette, database and its derived tables, the stage records, the
// player definition copy, the world map) are defined with their classes in the data library.
#include "persist/persist_objects.h"

#include "persist/ranking.h"
#include "persist/replay.h"
#include "persist/save_data.h"
#include "persist/story_slots.h"
#include "persist/system_data.h"
#include "persist/system_ini.h"
#include "persist/user_records.h"
#include "platform/late_object.h"

int32_t g_bFreeStageStart = 0;
std::atomic<int32_t> g_bFileRequestDone{0};
std::atomic<int32_t> g_bFileRequestOk{0};

namespace {

using t4::platform::LateObject;

LateObject<cSystemData> s_systemData;
LateObject<cSystemIni> s_systemIni;
LateObject<cReplay> s_replay;
LateObject<cReplay> s_replayLast;
LateObject<cSaveData> s_saveData;
LateObject<cSaveData> s_saveDataStart;
LateObject<cSaveData> s_saveDataPrev;
LateObject<cOptionData> s_optionData;
LateObject<cBootData> s_bootData;
LateObject<cWindowData> s_windowData;
LateObject<cSafeVector<cSlotInfo>> s_storySlots;
LateObject<cRanking> s_ranking;

}  // namespace

cSystemData& g_SystemData = *reinterpret_cast<cSystemData*>(s_systemData.bytes);
cSystemIni& g_SystemIni = *reinterpret_cast<cSystemIni*>(s_systemIni.bytes);
cReplay& g_Replay = *reinterpret_cast<cReplay*>(s_replay.bytes);
cReplay& g_ReplayLast = *reinterpret_cast<cReplay*>(s_replayLast.bytes);
cSaveData& g_SaveData = *reinterpret_cast<cSaveData*>(s_saveData.bytes);
cSaveData& g_SaveDataStart = *reinterpret_cast<cSaveData*>(s_saveDataStart.bytes);
cSaveData& g_SaveDataPrev = *reinterpret_cast<cSaveData*>(s_saveDataPrev.bytes);
cOptionData& g_OptionData = *reinterpret_cast<cOptionData*>(s_optionData.bytes);
cBootData& g_BootData = *reinterpret_cast<cBootData*>(s_bootData.bytes);
cWindowData& g_WindowData = *reinterpret_cast<cWindowData*>(s_windowData.bytes);
cSafeVector<cSlotInfo>& g_StorySlots = *reinterpret_cast<cSafeVector<cSlotInfo>*>(s_storySlots.bytes);
cRanking& g_Ranking = *reinterpret_cast<cRanking*>(s_ranking.bytes);

void MakePersistObjects() {
  s_systemData.Make();
  s_systemIni.Make();
  s_replay.Make();
  s_replayLast.Make();
  s_saveData.Make();
  s_saveDataStart.Make();
  s_saveDataPrev.Make();
  s_optionData.Make();
  s_bootData.Make();
  s_windowData.Make();
  s_storySlots.Make(STORY_SLOT_COUNT);
  s_ranking.Make();
}

namespace {
const t4::platform::MadeBeforeMain s_persistObjectsBeforeMain(&MakePersistObjects);
}  // namespace
