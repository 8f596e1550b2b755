// The music manager observed through recording back-ends: slot kinds, the back-end chosen for
// each request, once and looped plays, stop, release and set-up, scene and stage requests.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>

#include "audio/music_request.h"
#include "core/report_log.h"
#include "recording_bgm_backend.h"
#include "support/temp_dir.h"

namespace {

using Calls = std::vector<std::string>;

// Each test gets a temp folder holding its own report log, private copies of the slot tables, and
// the recording back-ends. Because m_bgm is declared last, it is destroyed before m_script and
// m_dir.
class BgmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The report log lives in the temp folder, so the tests that read Report_Game.txt see only
    // their own lines.
    ASSERT_TRUE(InitReportLog(t4::platform::SystemPath((m_dir.Path() / "Report_Game.txt").string())));
    // The manager writes into these copies, never into the global tables. A slot left untouched
    // keeps its starting entry, as "bgm\\Stage.ogg" shows in the SetFile cases.
    std::memcpy(m_ogg, g_BgmOggSlots, sizeof(m_ogg));
    std::memcpy(m_midi, g_BgmMidiSlots, sizeof(m_midi));
    t4::test::InstallRecordingBackends(m_bgm, m_script);
  }
  // Init, then forget the calls it made.
  void Start() {
    // Init passes its final argument on as ggs.Init, so false is recorded as "ggs.Init 0" and MIDI
    // stays with the built-in back-end, as WithoutOggMidiStillPlaysAndOggRequestsFail records.
    m_bgm.Init(1, m_ogg, m_midi, BGM_SLOT_COUNT, false);
    m_script.calls.clear();
  }
  // std::exchange hands back the calls so far and leaves the record empty, so each check sees only
  // what happened since the previous take.
  Calls TakeCalls() { return std::exchange(m_script.calls, {}); }

  t4::test::TempDir m_dir;
  BGMOGGSLOT m_ogg[BGM_SLOT_COUNT];
  BGMMIDISLOT m_midi[BGM_SLOT_COUNT];
  t4::test::BgmScript m_script;
  cBgm m_bgm;
};

TEST_F(BgmTest, SetFileTakesTheKindFromTheExtension) {
  struct Case {
    const char* file;
    bool result;
    int kind;
    const char* ogg;  // the slots afterwards
    int oggVolume;
    const char* midi;
    int midiVolume;
  };
  // Only lower-case or all upper-case extensions are recognised. ".MID" is stored lower-cased in
  // the MIDI slot, while ".OGG" is kept as given. For a recognised kind the other table keeps its
  // starting entry with volume 0. ".Ogg" and ".wav" fail, yet the file and volume 70 land in both
  // tables. A name without an extension empties both slots and sets their volumes to 0.
  const Case cases[] = {
      {"bgm\\a.MID", true, BGMKIND_MIDI, "bgm\\Stage.ogg", 0, "bgm\\a.mid", 70},
      {"bgm\\a.mid", true, BGMKIND_MIDI, "bgm\\Stage.ogg", 0, "bgm\\a.mid", 70},
      {"bgm\\a.ogg", true, BGMKIND_OGG, "bgm\\a.ogg", 70, "bgm\\Stage.mid", 0},
      {"bgm\\a.OGG", true, BGMKIND_OGG, "bgm\\a.OGG", 70, "bgm\\Stage.mid", 0},
      {"bgm\\a.Ogg", false, BGMKIND_UNKNOWN, "bgm\\a.Ogg", 70, "bgm\\a.Ogg", 70},
      {"bgm\\a.wav", false, BGMKIND_UNKNOWN, "bgm\\a.wav", 70, "bgm\\a.wav", 70},
      {"bgm\\a", false, BGMKIND_UNKNOWN, "", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The previous case wrote into these tables, so they are reset before Init sees them.
    std::memcpy(m_ogg, g_BgmOggSlots, sizeof(m_ogg));
    std::memcpy(m_midi, g_BgmMidiSlots, sizeof(m_midi));
    Start();
    EXPECT_EQ(m_bgm.SetFile(BGM_SLOT_STAGE, c.file, 70), c.result);
    EXPECT_EQ(m_bgm.GetSlotKind(BGM_SLOT_STAGE), c.kind);
    EXPECT_STREQ(m_ogg[BGM_SLOT_STAGE].szFile, c.ogg);
    EXPECT_EQ(m_ogg[BGM_SLOT_STAGE].nVolume, c.oggVolume);
    EXPECT_STREQ(m_midi[BGM_SLOT_STAGE].szFile, c.midi);
    EXPECT_EQ(m_midi[BGM_SLOT_STAGE].nVolume, c.midiVolume);
    // SetFile alone never talks to a back-end.
    EXPECT_TRUE(TakeCalls().empty());
  }
}

TEST_F(BgmTest, PlayUsesTheBackEndOfTheSlotsKindAndLeavesTheOtherSilent) {
  struct Case {
    const char* file;
    std::set<std::string> ogg;  // what each back-end starts
    std::set<std::string> midi;
    bool pauseMidi;
    bool result;
    Calls calls;
  };
  const Case cases[] = {
      {"x.ogg", {"x.ogg"}, {}, false, true, {"ogg.Play 0 x.ogg 1 80", "midi.StopAll 0"}},
      {"x.mid", {}, {"x.mid"}, false, true, {"midi.Play 0 x.mid 1", "ogg.Stop"}},
      {"x.MID", {}, {"x.mid"}, false, true, {"midi.Play 0 x.mid 1", "ogg.Stop"}},
      // Unknown kinds try Ogg first (pausing MIDI when asked), then MIDI.
      {"x.Ogg", {"x.Ogg"}, {}, true, true, {"ogg.Play 0 x.Ogg 1 80", "midi.StopAll 1"}},
      {"x.wav", {}, {"x.wav"}, false, true, {"ogg.Play 0 x.wav 1 80", "midi.Play 0 x.wav 1", "ogg.Stop"}},
      // Nothing starts: both back-ends are stopped and no slot is current.
      {"x.ogg", {}, {}, false, false, {"ogg.Play 0 x.ogg 1 80", "ogg.Stop", "midi.StopAll 0"}},
      {"x.mid", {}, {}, false, false, {"midi.Play 0 x.mid 1", "ogg.Stop", "midi.StopAll 0"}},
      {"x", {}, {}, false, false, {"ogg.Play 0  1 0", "midi.Play 0  1", "ogg.Stop", "midi.StopAll 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Start();
    // These are the files the recording back-ends will start. Any other file fails, which drives
    // the cases where nothing starts.
    m_script.oggFiles = c.ogg;
    m_script.midiFiles = c.midi;
    m_bgm.SetFile(BGM_SLOT_STAGE, c.file, 80);
    EXPECT_EQ(m_bgm.Play(0, BGM_SLOT_STAGE, true, c.pauseMidi, true), c.result);
    EXPECT_EQ(TakeCalls(), c.calls);
    // A failed request leaves no slot current, reported as -1.
    EXPECT_EQ(m_bgm.GetCurrentSlot(), c.result ? BGM_SLOT_STAGE : -1);
  }
}

TEST_F(BgmTest, RepeatedRequestRestartsOnlyWhenForced) {
  Start();
  m_script.oggFiles = {"t.ogg"};
  m_bgm.SetFile(BGM_SLOT_TITLE, "t.ogg", 100);
  // Loop is false here, which the recorded ogg.Play shows as 0.
  EXPECT_TRUE(m_bgm.Play(0, BGM_SLOT_TITLE, false, false, true));
  TakeCalls();
  // The same slot is already playing and the last argument is false, so the request succeeds
  // without touching any back-end.
  EXPECT_TRUE(m_bgm.Play(0, BGM_SLOT_TITLE, false, false, false));
  EXPECT_TRUE(TakeCalls().empty());
  // Forcing the restart replays the song and silences MIDI again.
  EXPECT_TRUE(m_bgm.Play(0, BGM_SLOT_TITLE, false, false, true));
  EXPECT_EQ(TakeCalls(), (Calls{"ogg.Play 0 t.ogg 0 100", "midi.StopAll 0"}));
  m_bgm.Stop();
  // Stop silences MIDI first and then Ogg.
  EXPECT_EQ(TakeCalls(), (Calls{"midi.StopAll 0", "ogg.Stop"}));
}

TEST_F(BgmTest, MidiGoesToTheOutsideLibraryWhenItStarts) {
  struct Case {
    bool ggs;
    Calls init;
    Calls play;
    Calls release;
  };
  // When ggs.Init succeeds, the built-in MIDI back-end is neither cleared nor given channels.
  // Playback goes to ggs.Play with the slot's volume 60, and Release releases it after Ogg. When
  // ggs.Init fails, MIDI is cleared and set up as usual.
  const Case cases[] = {
      {true,
       {"ggs.Init 1", "ogg.Init", "ogg.SetChannels 1"},
       {"ggs.Play 0 s.mid 1 60", "ogg.Stop"},
       {"ogg.Release", "ggs.Release"}},
      {false,
       {"ggs.Init 1", "midi.Clear", "ogg.Init", "midi.SetChannels 1", "ogg.SetChannels 1"},
       {"midi.Play 0 s.mid 1", "ogg.Stop"},
       {"ogg.Release", "midi.Clear"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ggs);
    m_script.ggsInitOk = c.ggs;
    m_script.midiFiles = {"s.mid"};
    EXPECT_TRUE(m_bgm.Init(1, m_ogg, m_midi, BGM_SLOT_COUNT, true));
    EXPECT_EQ(TakeCalls(), c.init);
    m_bgm.SetFile(BGM_SLOT_STAGE, "s.mid", 60);
    EXPECT_TRUE(m_bgm.Play(0, BGM_SLOT_STAGE, true, false, true));
    EXPECT_EQ(TakeCalls(), c.play);
    m_bgm.Release();
    EXPECT_EQ(TakeCalls(), c.release);
    // Release leaves the manager uninitialised whichever MIDI route was taken.
    EXPECT_FALSE(m_bgm.IsInitialised());
  }
}

TEST_F(BgmTest, WithoutOggMidiStillPlaysAndOggRequestsFail) {
  m_script.oggInitOk = false;
  m_script.oggFiles = {"t.ogg"};
  m_script.midiFiles = {"s.mid"};
  // Init reports failure when Ogg cannot start, yet MIDI is still cleared and given its channels.
  EXPECT_FALSE(m_bgm.Init(1, m_ogg, m_midi, BGM_SLOT_COUNT, false));
  EXPECT_EQ(TakeCalls(), (Calls{"ggs.Init 0", "midi.Clear", "ogg.Init", "midi.SetChannels 1"}));
  // After a failed Init every slot kind reads as unknown.
  for (int slot = 0; slot < BGM_SLOT_COUNT; ++slot) EXPECT_EQ(m_bgm.GetSlotKind(slot), BGMKIND_UNKNOWN);

  m_bgm.SetFile(BGM_SLOT_STAGE, "s.mid", 100);
  EXPECT_TRUE(m_bgm.Play(0, BGM_SLOT_STAGE, true, false, true));
  // No ogg.Stop follows, since Ogg never started.
  EXPECT_EQ(TakeCalls(), (Calls{"midi.Play 0 s.mid 1"}));

  m_bgm.SetFile(BGM_SLOT_TITLE, "t.ogg", 100);
  EXPECT_FALSE(m_bgm.Play(0, BGM_SLOT_TITLE, true, false, true));
  // The Ogg request fails, and only MIDI is stopped.
  EXPECT_EQ(TakeCalls(), (Calls{"midi.StopAll 0"}));
  m_bgm.Release();
  EXPECT_EQ(TakeCalls(), (Calls{"ogg.Release", "midi.Clear"}));
}

TEST_F(BgmTest, ReleasedManagerIgnoresRequestsAndCanBeSetUpAgain) {
  // Before any Init, requests report success but reach no back-end.
  EXPECT_TRUE(m_bgm.SetFile(BGM_SLOT_TITLE, "t.ogg", 100));
  EXPECT_TRUE(m_bgm.Play(0, BGM_SLOT_TITLE, true, false, true));
  m_bgm.Stop();
  m_bgm.Release();
  EXPECT_TRUE(TakeCalls().empty());
  // The options scene switches the music off and on again.
  for (int i = 0; i < 2; ++i) {
    Start();
    m_bgm.Release();
    // Release is recorded once per set-up. The second pass shows Init works again after a Release.
    EXPECT_EQ(TakeCalls(), (Calls{"ogg.Release", "midi.Clear"}));
    m_bgm.Stop();
    // Stop after Release records nothing.
    EXPECT_TRUE(TakeCalls().empty());
  }
}

TEST_F(BgmTest, SlotOutsideTheTablesIsLoggedAndNothingIsWritten) {
  Start();
  BGMOGGSLOT before[BGM_SLOT_COUNT];
  std::memcpy(before, m_ogg, sizeof(before));
  // BGM_SLOT_COUNT is one past the last slot, so it is out of range just like -1 below.
  EXPECT_FALSE(m_bgm.SetFile(BGM_SLOT_COUNT, "x.ogg", 100));
  EXPECT_FALSE(m_bgm.Play(0, -1, true, false, true));
  EXPECT_EQ(std::memcmp(before, m_ogg, sizeof(before)), 0);
  EXPECT_TRUE(TakeCalls().empty());
  std::string log = m_dir.ReadFile("Report_Game.txt");
  EXPECT_NE(log.find("err V[5] ( 5 , 4 )"), std::string::npos);
  EXPECT_NE(log.find("err V[-1] ( 5 , 4 )"), std::string::npos);
}

TEST_F(BgmTest, SceneAndStageRequestsPlayStopAndLoop) {
  // Entry 0 names no file, so a request for number 0 stops the music.
  const cSafeVector<BGMDEF> music = {{"", 100}, {"bgm\\t.ogg", 90}, {"bgm\\s.mid", 60}};
  struct Case {
    int slot;
    int number;
    bool loop;
    Calls calls;
  };
  // Slot 7 is outside the slot range and produces no back-end calls at all. The option case passes
  // loop false, which shows as 0 in midi.Play.
  const Case cases[] = {
      {BGM_SLOT_TITLE, 1, true, {"ogg.Play 0 bgm\\t.ogg 1 90", "midi.StopAll 0"}},
      {BGM_SLOT_OPTION, 2, false, {"midi.Play 0 bgm\\s.mid 0", "ogg.Stop"}},
      {BGM_SLOT_WORLDMAP, 0, true, {"midi.StopAll 0", "ogg.Stop"}},
      {BGM_SLOT_STAGE, 2, true, {"midi.Play 0 bgm\\s.mid 1", "ogg.Stop"}},
      {BGM_SLOT_STAGE, 0, true, {"midi.StopAll 0", "ogg.Stop"}},
      {7, 1, true, {}},
      // A number outside the list uses entry 0 (no file): nothing plays.
      {BGM_SLOT_CHALLENGE, 9, true, {"ogg.Play 0  1 0", "midi.Play 0  1", "ogg.Stop", "midi.StopAll 0"}},
  };
  m_script.oggFiles = {"bgm\\t.ogg"};
  m_script.midiFiles = {"bgm\\s.mid"};
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slot << "/" << c.number);
    PlayMusicRequest(m_bgm, music, c.slot, c.number, c.loop);
    EXPECT_EQ(TakeCalls(), c.calls);
  }
  // The stage slot takes the file even when the number stops the music.
  EXPECT_EQ(m_bgm.GetSlotKind(BGM_SLOT_STAGE), BGMKIND_UNKNOWN);
  // The out-of-range number 9 is logged.
  EXPECT_NE(m_dir.ReadFile("Report_Game.txt").find("err V[9] ( 3 ,"), std::string::npos);
}

TEST_F(BgmTest, OperationsFromTwoThreadsNeverOverlap) {
  m_script.midiFiles = {"s.mid"};
  Start();
  // One thread keeps releasing and setting up the manager while the main thread sets, plays and
  // stops. Results of single calls are not checked, since the interleaving varies from run to run.
  std::thread options([&] {
    for (int i = 0; i < 300; ++i) {
      m_bgm.Release();
      m_bgm.Init(1, m_ogg, m_midi, BGM_SLOT_COUNT, false);
    }
  });
  for (int i = 0; i < 300; ++i) {
    m_bgm.SetFile(BGM_SLOT_STAGE, "s.mid", 100);
    m_bgm.Play(0, BGM_SLOT_STAGE, true, false, true);
    m_bgm.Stop();
  }
  options.join();
  // The script's overlapped flag must still be false once both loops finish.
  EXPECT_FALSE(m_script.overlapped);
}

}  // namespace
