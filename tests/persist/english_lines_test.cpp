// The program's own lines about the player's files follow the game's English setting: a default
// FreeStage too long, a default data copy that fails, a folder that cannot be made, a replay that
// does not load or is not there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "core/report_log.h"
#include "data/stage.h"
#include "persist/default_data.h"
#include "persist/project_layout.h"
#include "persist/replay.h"
#include "persist/save_data.h"
#include "persist/system_data.h"
#include "persist/system_ini.h"
#include "platform/message_box.h"
#include "support/le_writer.h"
#include "support/line_language.h"
#include "support/temp_dir.h"

namespace {

// Each test runs in a fresh temporary folder made current, with the report log kept in a separate
// folder. Message boxes come from a scripted backend, so an act can queue the answer a question
// will get.
class PersistEnglishLines : public ::testing::Test {
 protected:
  t4::test::TempDir logDir;
  t4::test::TempDir dir;
  // Members are built in the order they are declared, so `dir` exists before `here` takes its
  // path, and `boxes` exists before `installedBoxes` installs it.
  t4::test::ScopedCurrentDir here{dir.Path()};
  t4::platform::ScriptedMessageBoxBackend boxes;
  t4::platform::ScopedMessageBoxBackend installedBoxes{boxes};
};

TEST_F(PersistEnglishLines, TheProgramsOwnLinesFollowTheLanguage) {
  struct Case {
    const char* what;
    std::function<void()> act;
    // Both `english` and `japanese` are pieces of the expected line, matched by search, so a case
    // can stop before the part of the line that varies, such as the reason in brackets.
    std::string english;  // found in the log
    std::string japanese;
  };
  const Case cases[] = {
      {"a default FreeStage longer than a path",
       [] {
         cSystemData data;
         // 300 characters is longer than a path can be, so applying the defaults logs that
         // FreeStage is ignored.
         data.m_IniKeys.At(INI_FREE_STAGE).m_strText = std::string(300, 's');
         cSystemIni ini;
         ApplyIniDefaults(ini, data.m_IniKeys);
       },
       "The default FreeStage is too long and is ignored\r\n", "FreeStage の初期値が長すぎるため無視しました\r\n"},
      {"a default folder that cannot be copied",
       [&] {
         std::filesystem::remove_all(dir.Path() / "data");
         dir.WriteFile("default/System.dat", "sys");
         mkfifo((dir.Path() / "default/pipe").c_str(), 0600);
         boxes.QueueAnswer(IDYES);
         EXPECT_EQ(CreateDefaultData(nullptr), 0);
       },
       "The default data could not be copied (", "デフォルトデータのコピーに失敗しました（"},
      {"a file where the data folder goes",
       [&] {
         std::filesystem::remove_all(dir.Path() / "data");
         // A plain file named data blocks every project folder below it, so at least one folder
         // fails to be made.
         dir.WriteFile("data", "x");
         EXPECT_GT(CreateProjectFolders(), 0);
       },
       "The folder \"data\\database\" could not be made (a link or a file is in the way)\r\n",
       "「data\\database」フォルダを作成できませんでした（途中にリンクかファイルがあります）\r\n"},
      {"a damaged replay",
       [&] {
         dir.WriteFile("bad.rpl4_902", t4::test::LeWriter().I32(DATA_VERSION).I32(1000).Bytes());
         cStage stage, settings;
         cSaveData save;
         cReplay replay;
         EXPECT_EQ(replay.LoadReplayFile("bad.rpl4_902", stage, settings, save), 0);
       },
       "The replay file bad.rpl4_902 could not be loaded\r\n",
       "リプレイファイル bad.rpl4_902 の読み込みに失敗しました！\r\n"},
      {"a replay that is not there",
       [] {
         cStage stage, settings;
         cSaveData save;
         cReplay replay;
         EXPECT_EQ(replay.LoadReplayFile("gone.rpl4_902", stage, settings, save), 0);
       },
       "The replay file gone.rpl4_902 could not be loaded (not found",
       "リプレイファイル gone.rpl4_902 の読み込みに失敗しました！（見つかりません"},
  };
  for (const Case& c : cases) {
    for (const bool english : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (english ? ", English" : ", Japanese"));
      // The log is started anew each round, so the check for the other language's line sees only
      // this round's output.
      ASSERT_TRUE(InitReportLog(t4::platform::SystemPath((logDir.Path() / "Report_Game.txt").string())));
      const t4::test::ScopedLineLanguage language(english);
      c.act();
      const std::string log = logDir.ReadFile("Report_Game.txt");
      EXPECT_NE(log.find(english ? c.english : c.japanese), std::string::npos) << log;
      // Checking that the other language's line is absent proves that a line is written in one
      // language only, not in both.
      EXPECT_EQ(log.find(english ? c.japanese : c.english), std::string::npos) << log;
    }
  }
}

}  // namespace
