/*
 * Checks cReplay, which records each frame's two input words as two independent run-length
 * streams, direction and buttons, each a list of values with a parallel list of run lengths, and
 * plays them back in order until Play returns non-zero. A record goes to disk either bare, through
 * SaveToFile and LoadFromFile, or as a replay file that also carries the stage, its settings and
 * the starting save data. Loading such a file must refuse damaged or newer files without touching
 * its targets. Default replay names, the report-log line for an unreadable replay, and the save
 * keys and load dialog are checked too; the keys and dialog reach a main window through messages.
 */
#include "persist/replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/report_log.h"
#include "data/stage.h"
#include "persist/save_data.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "support/le_writer.h"
#include "support/scoped_value.h"
#include "support/temp_dir.h"

namespace t4::test {
namespace {

using Frame = std::pair<int16_t, int16_t>;

// Feeds each frame to Record as a two-word array, direction first, then buttons; the stream
// assertions below rely on that order.
void RecordAll(cReplay& replay, const std::vector<Frame>& frames) {
  for (const Frame& f : frames) {
    const int16_t words[2] = {f.first, f.second};
    replay.Record(words);
  }
}

// Collects every frame Play yields while it returns 0; the first non-zero return ends the replay,
// and its words are not kept.
std::vector<Frame> PlayAll(cReplay& replay) {
  std::vector<Frame> frames;
  int16_t words[2] = {-1, -1};
  while (replay.Play(words) == 0) frames.emplace_back(words[0], words[1]);
  return frames;
}

TEST(ReplayTest, StreamsAreRunLengthCodedIndependently) {
  cReplay replay;
  int16_t words[2] = {9, 9};
  EXPECT_EQ(replay.Play(words), 1);  // empty: over at once, words untouched
  EXPECT_EQ(words[0], 9);

  // Worked example: directions 0, 0, 2 code as values {0, 2} with runs {2, 1}, while buttons 1, 1,
  // 1 code as the single value 1 with run 3, so the two streams change at different frames.
  const std::vector<Frame> frames = {{0, 1}, {0, 1}, {2, 1}};
  RecordAll(replay, frames);
  EXPECT_EQ(replay.m_DirValues, (cSafeVector<int16_t>{0, 2}));
  EXPECT_EQ(replay.m_DirRuns, (cSafeVector<int32_t>{2, 1}));
  EXPECT_EQ(replay.m_ButtonValues, (cSafeVector<int16_t>{1}));
  EXPECT_EQ(replay.m_ButtonRuns, (cSafeVector<int32_t>{3}));
  EXPECT_EQ(PlayAll(replay), frames);
  // Rewind puts both read positions back to the start and leaves the recorded streams as they are.
  replay.Rewind();
  EXPECT_EQ(PlayAll(replay), frames);  // a restart plays the same frames again
}

TEST(ReplayTest, LongAndAlternatingStreamsRoundTripThroughTheRecord) {
  // 70000 equal frames make one direction run longer than an int16 can count, then an extreme
  // value ends it; the alternating stream starts a new run on most frames instead.
  std::vector<Frame> longRun(70000, Frame{8, 0});
  longRun.emplace_back(int16_t{-32768}, int16_t{0x7F});
  std::vector<Frame> alternating;
  for (int i = 0; i < 3000; ++i)
    alternating.emplace_back(static_cast<int16_t>(i % 2), static_cast<int16_t>(i % 3 == 0));

  // Each stream goes through SaveToFile and LoadFromFile and must come back with its seed, its
  // runs and every frame.
  for (const auto& frames : {longRun, alternating}) {
    cReplay replay;
    replay.m_nSeed = 12345;
    RecordAll(replay, frames);
    TempDir dir;
    std::string path = (dir.Path() / "r.dat").string();
    ASSERT_EQ(replay.SaveToFile(path.c_str()), 1);
    cReplay loaded;
    ASSERT_EQ(loaded.LoadFromFile(path.c_str()), 1);
    EXPECT_EQ(loaded.m_nSeed, 12345);
    EXPECT_EQ(loaded.m_DirRuns, replay.m_DirRuns);
    EXPECT_EQ(PlayAll(loaded), frames);
  }
  cReplay replay;
  RecordAll(replay, longRun);
  EXPECT_EQ(replay.m_DirRuns.At(0), 70000);  // past the 16-bit range in one run
  // One value for the long run and one for the last frame: the 70000 frames were not split into
  // several runs.
  EXPECT_EQ(replay.m_DirValues.size(), 2u);
}

TEST(ReplayTest, AssignAndClear) {
  cReplay a;
  a.m_nSeed = 7;
  RecordAll(a, {{1, 2}, {3, 4}});
  int16_t words[2];
  // Playing one frame moves a's read positions, which Assign must not carry over to b.
  a.Play(words);
  a.m_nFileVersion = 781;
  cReplay b;
  b.Assign(a);
  EXPECT_EQ(b.m_nSeed, 7);
  EXPECT_EQ(b.m_nFileVersion, 781) << "the rules of the file it came from";
  EXPECT_EQ(b.m_nDirIndex, 0);  // positions are not copied
  EXPECT_EQ(PlayAll(b), (std::vector<Frame>{{1, 2}, {3, 4}}));
  // Clear empties the streams and resets the seed, the positions and the file version to those of
  // a new record.
  a.Clear();
  EXPECT_EQ(a.m_nSeed, 0);
  EXPECT_EQ(a.m_nFileVersion, DATA_VERSION);
  EXPECT_TRUE(a.m_DirValues.empty() && a.m_ButtonRuns.empty());
  EXPECT_EQ(a.m_nDirIndex, 0);
}

class ReplayFileTest : public ::testing::Test {
 protected:
  // A sized and normalized stage, so that the stage body of a replay file has the same form as a
  // loaded stage's.
  static cStage PlayableStage() {
    cStage stage;
    stage.m_nWidth = 20;
    stage.m_nHeight = 15;
    stage.Normalize();  // as a loaded stage is
    return stage;
  }
  std::string PathOf(const char* name) const { return (m_dir.Path() / name).string(); }

  TempDir m_dir;
};

TEST_F(ReplayFileTest, AReplayFileHoldsStageKeyStreamsAndSaveData) {
  cStage stage = PlayableStage();
  stage.m_nTimeLimit = 321;
  stage.m_nAutoScrollX = 1;
  cStage settings;
  // settings holds the stage's settings without its definition lists, so the loaded settings below
  // must come back with no character places.
  settings.CopySettingsFrom(stage);
  settings.ClearDefinitionLists();
  settings.m_nAutoScrollX = 0;  // a command changed the live stage; the file takes the settings
  cSaveData start;
  start.m_nLives = 4;
  start.m_CommonVars.At(1000) = 5;
  cReplay replay;
  replay.m_nSeed = 99;
  RecordAll(replay, {{1, 0}, {1, 0}, {4, 2}});
  ASSERT_EQ(replay.SaveReplayFile(PathOf("a.rpl4_902").c_str(), stage, settings, start), 1);

  cStage loadedStage, loadedSettings;
  // Preset so that the assertions show the load replaced this value rather than left it.
  loadedSettings.m_nTimeLimit = 1;
  cSaveData loadedSave;
  cReplay loaded;
  ASSERT_EQ(loaded.LoadReplayFile(PathOf("a.rpl4_902").c_str(), loadedStage, loadedSettings, loadedSave), 1);
  EXPECT_EQ(loaded.m_nSeed, 99);
  EXPECT_EQ(PlayAll(loaded), (std::vector<Frame>{{1, 0}, {1, 0}, {4, 2}}));
  EXPECT_EQ(loadedStage.m_nTimeLimit, 321);
  // The loaded stage takes auto scroll from the saved settings, not from the live stage's 1.
  EXPECT_EQ(loadedStage.m_nAutoScrollX, 0);
  // The stage's own definition lists still come from the stage body.
  EXPECT_EQ(loadedStage.m_CharaPlaces.size(), stage.m_CharaPlaces.size());
  EXPECT_EQ(loadedSettings.m_nTimeLimit, 321);
  EXPECT_TRUE(loadedSettings.m_CharaPlaces.empty());
  EXPECT_EQ(loadedSave.m_nLives, 4);
  EXPECT_EQ(loadedSave.CommonVar(1000), 5);

  // Saved again from what was loaded, the file is the same.
  ASSERT_EQ(loaded.SaveReplayFile(PathOf("b.rpl4_902").c_str(), loadedStage, loadedSettings, loadedSave), 1);
  // Byte-for-byte equality shows that a load followed by a save loses and changes nothing.
  EXPECT_TRUE(m_dir.ReadFile("b.rpl4_902") == m_dir.ReadFile("a.rpl4_902"));
}

// A game in a folder whose name the game's code page cannot spell, beside the folder that name
// would become, which leads to the player's: a replay is recorded in the game's folder, and one
// whose own name cannot be spelt either is watched by the stand-in the file selection shows.
TEST_F(ReplayFileTest, AReplayIsRecordedAndWatchedInAFolderOfAnyName) {
  // Builds a std::string from UTF-8 literals, since in C++20 a char8_t string does not convert to
  // std::string directly.
  const auto u8 = [](const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); };
  const std::filesystem::path game = m_dir.Path() / u8(u8"ゲーム〜体験版");
  std::filesystem::create_directories(game / "user_data" / "rpl4");
  std::filesystem::create_directories(m_dir.Path() / "player");
  // The look-alike name is a link to the player folder, so a save written through a lossy spelling
  // of the game folder would land in player and fail the emptiness check below.
  std::filesystem::create_directory_symlink(m_dir.Path() / "player", m_dir.Path() / u8(u8"ゲーム～体験版"));
  ScopedCurrentDir cwd(m_dir.Path());
  ASSERT_TRUE(t4::platform::HoldProjectFolder(t4::platform::SystemPath(game.string())));
  cStage stage = PlayableStage();
  cStage settings;
  settings.CopySettingsFrom(stage);
  cSaveData start;
  cReplay replay;
  replay.m_nSeed = 7;
  RecordAll(replay, {{1, 0}, {4, 2}});
  std::string name;
  SYSTEMTIME time{};
  time.wYear = 2026;
  // Only the year of time is set, so the month, day, hour and minute fields come out as 00 in the
  // file checked below.
  ASSERT_EQ(MakeReplayNameAt(name, "data\\stg4\\a.stg4_902", time), 1);
  EXPECT_EQ(replay.SaveReplayFile(name.c_str(), stage, settings, start), 1);
  EXPECT_TRUE(std::filesystem::exists(game / "user_data" / "rpl4" / "a__2026__00_00__00_00.rpl4_902"));
  // Nothing was written through the look-alike link.
  EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path() / "player"));

  std::filesystem::rename(game / "user_data" / "rpl4" / "a__2026__00_00__00_00.rpl4_902",
                          game / "user_data" / "rpl4" / u8(u8"Café〜.rpl4_902"));
  cStage loadedStage, loadedSettings;
  cSaveData loadedSave;
  cReplay loaded;
  // Each character the code page cannot spell is asked for as '?', as the file selection shows it,
  // and the load must still find the renamed file.
  const int watched = loaded.LoadReplayFile("user_data\\rpl4\\Caf??.rpl4_902", loadedStage, loadedSettings, loadedSave);
  // Released before the assertion, so that a failed load does not leave the project folder held
  // for later tests.
  t4::platform::ReleaseProjectFolder();
  ASSERT_EQ(watched, 1);
  EXPECT_EQ(loaded.m_nSeed, 7);
  EXPECT_EQ(PlayAll(loaded), (std::vector<Frame>{{1, 0}, {4, 2}}));
}

TEST_F(ReplayFileTest, ALoadedReplayKeepsTheVersionItsFileCarries) {
  cStage stage = PlayableStage();
  cStage settings;
  settings.CopySettingsFrom(stage);
  cSaveData start;
  cReplay replay;
  RecordAll(replay, {{1, 0}});
  ASSERT_EQ(replay.SaveReplayFile(PathOf("new").c_str(), stage, settings, start), 1);
  const std::string file = m_dir.ReadFile("new");
  // Patched in the header only: older versions than these also stored the stage differently.
  for (int32_t version : {DATA_VERSION, 895}) {
    SCOPED_TRACE(version);
    // Overwrites only the first four bytes, the version, and keeps the rest of the file as
    // written.
    m_dir.WriteFile("old", LeWriter().I32(version).Bytes() + file.substr(4));
    cStage target, targetSettings;
    cSaveData targetSave;
    cReplay loaded;
    ASSERT_EQ(loaded.LoadReplayFile(PathOf("old").c_str(), target, targetSettings, targetSave), 1);
    // The loaded record keeps the version that was read, not the current one.
    EXPECT_EQ(loaded.m_nFileVersion, version);
  }
}

TEST_F(ReplayFileTest, DamagedOrNewerFilesAreRefusedAndChangeNothing) {
  cStage stage = PlayableStage();
  cStage settings;
  settings.CopySettingsFrom(stage);
  cSaveData start;
  cReplay replay;
  RecordAll(replay, {{1, 0}, {2, 0}});
  ASSERT_EQ(replay.SaveReplayFile(PathOf("good").c_str(), stage, settings, start), 1);
  const std::string good = m_dir.ReadFile("good");
  {
    cStage target, targetSettings;
    cSaveData targetSave;
    // Confirms that the untouched file loads, so that each refusal below comes from its patch.
    ASSERT_EQ(cReplay().LoadReplayFile(PathOf("good").c_str(), target, targetSettings, targetSave), 1);
  }

  // The replay record sits between the stage body and the save data; find its direction runs.
  cReplay probe;
  RecordAll(probe, {{1, 0}, {2, 0}});
  LeWriter streams;
  streams.I32(1).I32(0).I32(0).I32(2).I16(1).I16(2).I32(1).I16(0).I32(2).I32(1).I32(1).I32(1).I32(2);
  const size_t at = good.find(streams.Bytes());
  ASSERT_NE(at, std::string::npos);
  // The last five int32s are the direction run count 2, its runs 1 and 1, the button run count 1
  // and its run 2; stepping back those 20 bytes lands on the direction run count.
  const size_t dirRuns = at + streams.Size() - 4 * 4 - 4;  // count of the direction runs

  // Copies the good file and overwrites bytes in place at an offset, keeping the file's length.
  auto patched = [&](size_t offset, const std::string& bytes) {
    std::string s = good;
    s.replace(offset, bytes.size(), bytes);
    return s;
  };
  // Offsets from dirRuns: +0 is the count, +4 the first run and +8 the second, so each case
  // damages exactly one field.
  const std::pair<const char*, std::string> cases[] = {
      {"newer", patched(0, LeWriter().I32(903).Bytes())},
      {"truncated", good.substr(0, good.size() - 7)},
      {"fewer runs than values", patched(dirRuns, LeWriter().I32(1).Bytes())},
      {"a run of 0", patched(dirRuns + 4, LeWriter().I32(0).Bytes())},
      {"a negative run", patched(dirRuns + 8, LeWriter().I32(-3).Bytes())},
      {"a huge count", patched(dirRuns, LeWriter().I32(0x7FFFFFFF).Bytes())},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    m_dir.WriteFile("bad", bytes);
    cStage target;
    target.m_nTimeLimit = 77;
    cStage targetSettings;
    cSaveData targetSave;
    targetSave.m_nLives = 6;
    cReplay loaded;
    loaded.m_nSeed = 5;
    // The preset seed, time limit and lives must survive: a refused load writes into none of its
    // targets.
    EXPECT_EQ(loaded.LoadReplayFile(PathOf("bad").c_str(), target, targetSettings, targetSave), 0);
    EXPECT_EQ(loaded.m_nSeed, 5);
    EXPECT_TRUE(loaded.m_DirValues.empty());
    EXPECT_EQ(target.m_nTimeLimit, 77);
    EXPECT_EQ(targetSave.m_nLives, 6);
  }
}

// A replay carries its stage: one that cannot be read is named in the report log, with why when
// it cannot even be opened.
TEST_F(ReplayFileTest, AReplayThatCannotBeReadIsNamedInTheReportLog) {
  TempDir logDir;
  // Each case checks the log's last line, so the log is opened in a folder of its own.
  ASSERT_EQ(InitReportLog(platform::SystemPath((logDir.Path() / "Report_Game.txt").string())), 1);
  // A file that opens but carries a newer version; its log line names the file and adds no reason.
  m_dir.WriteFile("newer", LeWriter().I32(903).I32(0).Bytes());
  std::filesystem::create_directories(m_dir.Path() / "folder");
  const std::pair<const char*, std::string> cases[] = {
      {"missing",
       "（見つかりません。UTF-8 の NFC・NFD と Shift-JIS の名前を、英字の大文字小文字を区別せずに探しました）"},
      {"folder", "（通常のファイルではありません）"},
      {"newer", ""},
  };
  for (const auto& [name, why] : cases) {
    SCOPED_TRACE(name);
    cStage target, targetSettings;
    cSaveData targetSave;
    EXPECT_EQ(cReplay().LoadReplayFile(PathOf(name).c_str(), target, targetSettings, targetSave), 0);
    const std::string log = logDir.ReadFile("Report_Game.txt");
    // The line names the path as given and, only for the missing file and the folder, adds the
    // reason text.
    EXPECT_TRUE(log.ends_with("リプレイファイル " + PathOf(name) + " の読み込みに失敗しました！" + why + "\r\n"))
        << log;
  }
}

TEST_F(ReplayFileTest, DefaultNamesCarryTheTimeAndAreNumbered) {
  ScopedCurrentDir cwd(m_dir.Path());
  std::filesystem::create_directories(m_dir.Path() / "user_data" / "rpl4");
  SYSTEMTIME time;
  time.wYear = 2024;
  time.wMonth = 3;
  time.wDay = 9;
  time.wHour = 7;
  time.wMinute = 5;
  ScopedRestore<cSaveData> saveData(g_SaveData);
  g_SaveData.m_bVarSet = 1;
  g_SaveData.m_nVarIndex = 5;
  g_SaveData.m_nVarValue = 2;
  std::string name;
  // With m_bVarSet, the variable's index, padded to three digits, and its value join the stage
  // name, as in c005_2.
  EXPECT_EQ(MakeReplayNameAt(name, "data\\stg4\\Castle.", time), 1);
  // Relative to the project folder, whatever the folder's own name.
  EXPECT_EQ(name, "user_data\\rpl4\\Castle_c005_2__2024__03_09__07_05.rpl4_902");
  g_SaveData.m_bVarSet = 0;  // the plain stage name from here on

  EXPECT_EQ(MakeReplayNameAt(name, "Castle.", time), 1);
  // With the plain name and (2) both taken, numbering continues at (3).
  m_dir.WriteFile("user_data/rpl4/Castle__2024__03_09__07_05.rpl4_902", "x");
  m_dir.WriteFile("user_data/rpl4/Castle__2024__03_09__07_05 (2).rpl4_902", "x");
  EXPECT_EQ(MakeReplayNameAt(name, "Castle.", time), 1);
  EXPECT_EQ(name, "user_data\\rpl4\\Castle__2024__03_09__07_05 (3).rpl4_902");

  // No stage, or one whose name cannot make a path: no name is offered.
  EXPECT_EQ(MakeReplayNameAt(name, "", time), 1);
  EXPECT_EQ(name, "");
  // A 300-character stage name would make a path too long, so the name is left empty rather than
  // cut.
  EXPECT_EQ(MakeReplayNameAt(name, std::string(300, 'a').append(".").c_str(), time), 1);
  EXPECT_EQ(name, "");
}

// A main window on the test thread that answers the replay requests.
class ReplayKeyTest : public ::testing::Test {
 protected:
  // The message layer is reset and a fresh window made for each test, so the message list and both
  // global replays start empty.
  void SetUp() override {
    t4::platform::ResetMessageLayerForTests();
    s_received.clear();
    g_hWnd = t4::platform::CreateMessageWindow(&ReplayKeyTest::MainProc, nullptr);
    g_Replay.Clear();
    g_ReplayLast.Clear();
  }
  void TearDown() override {
    g_hWnd = nullptr;
    t4::platform::ResetMessageLayerForTests();
    g_Replay.Clear();
    g_ReplayLast.Clear();
  }

  static LRESULT MainProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    s_received.push_back(MSG{hWnd, msg, wParam, lParam});
    // Load and save requests are answered at once as done and accepted, so the code waiting on
    // these flags returns.
    if (msg == WM_LOAD_REPLAY || msg == WM_SAVE_REPLAY) {
      g_bFileRequestOk = 1;
      g_bFileRequestDone = 1;
    }
    return 0;
  }
  // Returns the messages so far as (message, wParam) pairs and forgets them, so each check sees
  // only what the last call sent.
  static std::vector<std::pair<UINT, WPARAM>> Received() {
    std::vector<std::pair<UINT, WPARAM>> out;
    for (const MSG& m : s_received) out.emplace_back(m.message, m.wParam);
    s_received.clear();
    return out;
  }

  static inline std::vector<MSG> s_received;
  // The cooldown starts at 0 in each test and is put back afterwards.
  ScopedValue<int> m_cooldown{g_nReplayKeyCooldown, 0};
};

TEST_F(ReplayKeyTest, AnEmptyRecordIsRefusedWithASoundOnceEverySixtyFrames) {
  int sounds = 0;
  // 121 frames span three 60-frame periods: a refusal sound, WM_USER+5 with 3, is expected only at
  // frames 0, 60 and 120.
  for (int frame = 0; frame < 121; ++frame) {
    EXPECT_EQ(SaveReplayKey(false, true, false), 0);
    for (const auto& [msg, arg] : Received()) {
      EXPECT_EQ(msg, WM_USER + 5u);
      EXPECT_EQ(arg, 3u);
      EXPECT_TRUE(frame == 0 || frame == 60 || frame == 120) << frame;
      ++sounds;
    }
  }
  EXPECT_EQ(sounds, 3);
}

TEST_F(ReplayKeyTest, F1SavesTheCurrentPlayAndF2ThePreviousOne) {
  RecordAll(g_Replay, {{1, 0}});
  RecordAll(g_ReplayLast, {{2, 0}});
  // With no replay playing, a true second argument saves g_Replay (wParam 0) and a false one saves
  // g_ReplayLast (wParam 1); each save request follows a WM_USER+5 message with 1.
  EXPECT_EQ(SaveReplayKey(false, true, true), 1);
  EXPECT_EQ(Received(), (std::vector<std::pair<UINT, WPARAM>>{{WM_USER + 5, 1}, {WM_SAVE_REPLAY, 0}}));
  EXPECT_EQ(SaveReplayKey(false, false, true), 1);
  EXPECT_EQ(Received(), (std::vector<std::pair<UINT, WPARAM>>{{WM_USER + 5, 1}, {WM_SAVE_REPLAY, 1}}));
  EXPECT_EQ(SaveReplayKey(true, true, false), 0);  // while a replay plays
  EXPECT_TRUE(Received().empty());
}

TEST_F(ReplayKeyTest, TheReplayDialogRequestEndsEvenDuringShutdown) {
  g_bFileRequestOk = 0;
  EXPECT_EQ(OpenReplayDialog(), 1);
  EXPECT_EQ(Received(), (std::vector<std::pair<UINT, WPARAM>>{{WM_LOAD_REPLAY, 0}}));
  g_bFileRequestOk = 0;
  // Once shutdown has begun, sends fail, so OpenReplayDialog must return 0 rather than wait for
  // the done flag.
  t4::platform::BeginShutdown();
  EXPECT_EQ(OpenReplayDialog(), 0);  // the refused send never completes; the wait must not hang
}

}  // namespace
}  // namespace t4::test
