/*
 * Tests how the option, boot and window records save to and load from their files, and how the
 * program's reader LoadUserRecord takes them. The fixture writes hand-made files in a temporary
 * folder, so tests can feed values and damage the program would never save itself. A file holds a
 * version, a count of int32 members, the members, a count of strings and the strings. Loads are
 * checked to keep defaults for a missing file, to correct out-of-range values, and to pull the
 * window onto the screen size set by SetWindowDataScreenSize. Through LoadUserRecord, a damaged or
 * newer file is taken not at all and gets one report-log line naming it. The screen size is state
 * shared between tests, which the fixture resets after each one.
 */
#include "persist/user_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/report_log.h"
#include "support/le_writer.h"
#include "support/temp_dir.h"

namespace t4::test {
namespace {

class UserRecordsTest : public ::testing::Test {
 protected:
  // Tests set the screen size that window loads are held to; putting it back to 0 by 0 keeps one
  // test's size from reaching the next.
  ~UserRecordsTest() override { SetWindowDataScreenSize(0, 0); }

  // Names a file in the temporary folder without creating it, so loading it meets a missing file.
  std::string PathOf(const char* name) const { return (m_dir.Path() / name).string(); }
  // A data file of version 902 whose body holds the given int32 members and strings.
  std::string Write(const char* name, const std::vector<int32_t>& members,
                    const std::vector<std::string>& strings = {}) {
    // For example, Write("Boot.dat", {5, 2}) lays out the int32s 902, 2, 5, 2 and then 0 for no
    // strings.
    LeWriter w;
    w.I32(902).I32(static_cast<int64_t>(members.size()));
    for (int32_t value : members) w.I32(value);
    w.I32(static_cast<int64_t>(strings.size()));
    for (const std::string& text : strings) w.Str(text);
    return m_dir.WriteFile(name, w.Bytes()).string();
  }

  TempDir m_dir;
};

TEST_F(UserRecordsTest, FreshRunDefaults) {
  cOptionData option;
  cBootData boot;
  // Neither file exists yet, so each load returns 0 and the constructors' defaults stand.
  EXPECT_EQ(option.LoadFromFile(PathOf("Option.dat").c_str()), 0);
  EXPECT_EQ(boot.LoadFromFile(PathOf("Boot.dat").c_str()), 0);
  EXPECT_EQ(option.m_bBgm, 1);
  EXPECT_EQ(option.m_nSoundVolume, 7);
  EXPECT_EQ(option.m_nRankingMode, 0);
  EXPECT_EQ(option.m_strFixedRankingName, "aaa");
  EXPECT_EQ(boot.m_nDrawMode, cBootData::DRAW_MODE_DIRECT3D);
  EXPECT_EQ(boot.m_bNoBootDialog, 0);
}

TEST_F(UserRecordsTest, RecordsRoundTripThroughTheirFiles) {
  // Large enough that the 1280 by 960 window at 100, 50 lies on the screen, so loading keeps it as
  // saved.
  SetWindowDataScreenSize(1920, 1080);
  cOptionData option;
  option.m_nColourVariation = 23;
  option.m_bBgm = 0;
  option.m_nSoundVolume = 10;
  option.m_nRankingMode = 3;
  // Full-width letters check that a multibyte name survives the round trip.
  option.m_strFixedRankingName = "ＡＢ";
  cBootData boot;
  boot.m_nDrawMode = cBootData::DRAW_MODE_DIRECTDRAW;
  boot.m_bNoBootDialog = 1;
  cWindowData window;
  window.Set(100, 50, 1280, 960, 1);
  ASSERT_EQ(option.SaveToFile(PathOf("Option.dat").c_str()), 1);
  ASSERT_EQ(boot.SaveToFile(PathOf("Boot.dat").c_str()), 1);
  ASSERT_EQ(window.SaveToFile(PathOf("Window.dat").c_str()), 1);
  // Saved through a temporary file that is renamed into place.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), std::filesystem::directory_iterator()), 3);

  cOptionData option2;
  cBootData boot2;
  cWindowData window2;
  ASSERT_EQ(option2.LoadFromFile(PathOf("Option.dat").c_str()), 1);
  ASSERT_EQ(boot2.LoadFromFile(PathOf("Boot.dat").c_str()), 1);
  ASSERT_EQ(window2.LoadFromFile(PathOf("Window.dat").c_str()), 1);
  EXPECT_EQ(option2.m_nColourVariation, 23);
  EXPECT_EQ(option2.m_bBgm, 0);
  EXPECT_EQ(option2.m_nSoundVolume, 10);
  EXPECT_EQ(option2.m_nRankingMode, 3);
  EXPECT_EQ(option2.m_strFixedRankingName, "ＡＢ");
  EXPECT_EQ(boot2.m_nDrawMode, cBootData::DRAW_MODE_DIRECTDRAW);
  EXPECT_EQ(boot2.m_bNoBootDialog, 1);
  EXPECT_EQ(
      (std::vector<int32_t>{window2.m_nX, window2.m_nY, window2.m_nWidth, window2.m_nHeight, window2.m_bMaximised}),
      (std::vector<int32_t>{100, 50, 1280, 960, 1}));
}

TEST_F(UserRecordsTest, OutOfRangeValuesAreCorrectedOnLoad) {
  cOptionData option;
  // Out of range: back to the defaults (variation 0, volume 7, ranking mode 0); music on or off.
  ASSERT_EQ(option.LoadFromFile(Write("Option.dat", {99, 5, -3, 7}, {"abc"}).c_str()), 1);
  EXPECT_EQ(
      (std::vector<int32_t>{option.m_nColourVariation, option.m_bBgm, option.m_nSoundVolume, option.m_nRankingMode}),
      (std::vector<int32_t>{0, 1, 7, 0}));
  ASSERT_EQ(option.LoadFromFile(Write("Option.dat", {23, 0, 10, 3}, {"abc"}).c_str()), 1);
  EXPECT_EQ(
      (std::vector<int32_t>{option.m_nColourVariation, option.m_bBgm, option.m_nSoundVolume, option.m_nRankingMode}),
      (std::vector<int32_t>{23, 0, 10, 3}));
  EXPECT_EQ(option.m_strFixedRankingName, "abc");

  cBootData boot;
  // Draw mode 5 is put back to Direct3D, while 2 for the no-dialog flag comes back as 1.
  ASSERT_EQ(boot.LoadFromFile(Write("Boot.dat", {5, 2}).c_str()), 1);
  EXPECT_EQ(boot.m_nDrawMode, cBootData::DRAW_MODE_DIRECT3D);
  EXPECT_EQ(boot.m_bNoBootDialog, 1);

  SetWindowDataScreenSize(1024, 768);
  cWindowData window;
  // Traced: x -50 rises to 0, y 5000 falls to the screen height 768, width -7 rises to MIN_WIDTH
  // and height 99999 falls to 768.
  ASSERT_EQ(window.LoadFromFile(Write("Window.dat", {-50, 5000, -7, 99999, 0}).c_str()), 1);
  EXPECT_EQ((std::vector<int32_t>{window.m_nX, window.m_nY, window.m_nWidth, window.m_nHeight}),
            (std::vector<int32_t>{0, 768, cWindowData::MIN_WIDTH, 768}));
}

// The program reads its settings files through LoadUserRecord: a good file gives every value, and
// each record's own checks on load still run (the window is pulled back onto the screen).
TEST_F(UserRecordsTest, TheProgramsReaderTakesEveryValueOfAGoodFile) {
  SetWindowDataScreenSize(1024, 768);
  cOptionData option;
  cBootData boot;
  cWindowData window;
  ASSERT_TRUE(LoadUserRecord(option, Write("Option.dat", {23, 0, 10, 3}, {"abc"}).c_str()));
  ASSERT_TRUE(LoadUserRecord(boot, Write("Boot.dat", {cBootData::DRAW_MODE_DIRECTDRAW, 1}).c_str()));
  // 700 by 500 fits the 1024 by 768 screen and is kept; only x and y move, to 0 and 768.
  ASSERT_TRUE(LoadUserRecord(window, Write("Window.dat", {-50, 5000, 700, 500, 1}).c_str()));
  EXPECT_EQ(
      (std::vector<int32_t>{option.m_nColourVariation, option.m_bBgm, option.m_nSoundVolume, option.m_nRankingMode}),
      (std::vector<int32_t>{23, 0, 10, 3}));
  EXPECT_EQ(option.m_strFixedRankingName, "abc");
  EXPECT_EQ((std::vector<int32_t>{boot.m_nDrawMode, boot.m_bNoBootDialog}),
            (std::vector<int32_t>{cBootData::DRAW_MODE_DIRECTDRAW, 1}));
  EXPECT_EQ((std::vector<int32_t>{window.m_nX, window.m_nY, window.m_nWidth, window.m_nHeight, window.m_bMaximised}),
            (std::vector<int32_t>{0, 768, 700, 500, 1}));
}

TEST_F(UserRecordsTest, DamagedFileKeepsUsableValues) {
  // The file ends inside the volume.
  cOptionData option;
  // Version 902 and a count of 4, then members 0 and 1, then only two of the volume's four bytes.
  std::string path = m_dir.WriteFile("Option.dat", LeWriter().I32(902).I32(4).I32(0).I32(1).I16(500).Bytes()).string();
  EXPECT_EQ(option.LoadFromFile(path.c_str()), 0);
  // Only the range is checked, not which value the volume holds after the failed read.
  EXPECT_LE(option.m_nSoundVolume, cOptionData::SOUND_VOLUME_MAX);
  EXPECT_GE(option.m_nSoundVolume, 0);
}

// A player's file that cannot be used is taken in full or not at all, and says so in one line
// naming it; a missing one is a first start and says nothing.
TEST_F(UserRecordsTest, AnUnusableSettingsFileLeavesEveryDefaultAndGetsOneLine) {
  ASSERT_TRUE(InitReportLog(t4::platform::SystemPath(PathOf("Report_Game.txt"))));
  // Sixty-four bytes from a generator with a fixed seed, so the file is the same on every run.
  std::string random(64, '\0');
  uint32_t state = 7;
  for (char& c : random) c = static_cast<char>((state = state * 214013u + 2531011u) >> 16);
  // In-range members unlike the defaults, so any of them taken from a refused file would show in
  // the checks below.
  const LeWriter body = LeWriter().I32(4).I32(5).I32(0).I32(3).I32(2).I32(1).Str("xyz");
  const std::string whole = LeWriter().I32(902).Append(body).Bytes();
  const std::string refused =
      "は壊れているか、実行ファイル(.exe)より上位のバージョンのファイルのため、初期設定を使います";
  const std::string cut = "の読み込みに失敗しました！（";  // the reader says what it found and where
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    std::string said;   // what the one line says after the file's name
  };
  // cutInString drops the last two bytes of "xyz"; cutInInts keeps 14 bytes: the version, the
  // count, the member 5 and half of the member 0.
  const Case cases[] = {
      {"random", random, refused},
      {"newer", LeWriter().I32(903).Append(body).Bytes(), refused},
      {"cutInString", whole.substr(0, whole.size() - 2), cut},
      {"cutInInts", whole.substr(0, 14), cut},
      {"missing", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf(c.name);
    // The missing case writes nothing, so its path stays absent.
    if (!c.bytes.empty()) m_dir.WriteFile(c.name, c.bytes);
    // Every case shares one log, so only what this load appends is compared.
    const std::string before = m_dir.ReadFile("Report_Game.txt");
    cOptionData option;
    EXPECT_FALSE(LoadUserRecord(option, path.c_str()));
    EXPECT_EQ(
        (std::vector<int32_t>{option.m_nColourVariation, option.m_bBgm, option.m_nSoundVolume, option.m_nRankingMode}),
        (std::vector<int32_t>{0, 1, 7, 0}));
    EXPECT_EQ(option.m_strFixedRankingName, "aaa");
    const std::string log = m_dir.ReadFile("Report_Game.txt");
    ASSERT_EQ(log.substr(0, before.size()), before);
    const std::string added = log.substr(before.size());
    if (c.said.empty()) {
      EXPECT_EQ(added, "");
    } else {
      // rfind at position 0 is a prefix test: the new text must start with the path, a space and
      // the expected words.
      EXPECT_EQ(added.rfind(path + " " + c.said, 0), 0u) << added;
      EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
    }
  }
  // Boot.dat and Window.dat are read the same way.
  cBootData boot;
  cWindowData window;
  // Set beforehand, so the check below proves that a refused file changes none of these values.
  window.Set(10, 20, 640, 480, 0);
  const std::string bootPath =
      m_dir.WriteFile("Boot.dat", LeWriter().I32(903).I32(2).I32(0).I32(1).I32(0).Bytes()).string();
  // Ten bytes end inside the first member, so Window.dat is cut short.
  const std::string windowPath = m_dir.WriteFile("Window.dat", whole.substr(0, 10)).string();
  const std::string before = m_dir.ReadFile("Report_Game.txt");
  EXPECT_FALSE(LoadUserRecord(boot, bootPath.c_str()));
  EXPECT_FALSE(LoadUserRecord(window, windowPath.c_str()));
  EXPECT_EQ((std::vector<int32_t>{boot.m_nDrawMode, boot.m_bNoBootDialog}),
            (std::vector<int32_t>{cBootData::DRAW_MODE_DIRECT3D, 0}));
  EXPECT_EQ((std::vector<int32_t>{window.m_nX, window.m_nY, window.m_nWidth, window.m_nHeight}),
            (std::vector<int32_t>{10, 20, 640, 480}));
  const std::string added = m_dir.ReadFile("Report_Game.txt").substr(before.size());
  // Boot is loaded first, so its line opens the new text; the window's line comes somewhere after
  // it.
  EXPECT_EQ(added.find(bootPath + " " + refused), 0u) << added;
  EXPECT_NE(added.find(windowPath + " " + cut), std::string::npos) << added;
  EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 2) << added;
}

}  // namespace
}  // namespace t4::test
