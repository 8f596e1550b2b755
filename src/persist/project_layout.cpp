#include "persist/project_layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/message_box.h"
#include "core/report_log.h"
#include "data/data_file.h"
#include "data/record.h"
#include "data/stage.h"
#include "persist/key_config_file.h"
#include "persist/ranking.h"
#include "persist/replay.h"
#include "persist/save_data.h"
#include "persist/system_ini.h"
#include "persist/user_records.h"
#include "platform/entry_match.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/text_codec.h"
#include "platform/write_failure.h"

const char* const g_Paths[PATH_COUNT] = {
    "data\\",
    "default\\",
    "data\\stg4\\old_ver\\",
    "data\\work\\",
    "e_data\\SheetSize.dat",
    "e_data\\EditConfig.dat",
    "data\\PrjOption.dat",
    "default\\PrjOption.dat",
    "data\\CommonPalette.cplt4",
    "default\\CommonPalette.cplt4",
    "data\\GValInfo.dat",
    "default\\GValInfo.dat",
    "data\\stg4\\Default.stg4_***",
    "default\\stg4\\Default.stg4_***",
    "data\\WorldMap.dat",
    "default\\WorldMap.dat",
    "data\\database\\AnimeSet.dat",
    "default\\database\\AnimeSet.dat",
    "data\\database\\Anime.dat",
    "default\\database\\Anime.dat",
    "data\\database\\Bmp_CharaExc.dat",
    "default\\database\\Bmp_CharaExc.dat",
    "data\\database\\SwordType.dat",
    "default\\database\\SwordType.dat",
    "data\\database\\Effect.dat",
    "default\\database\\Effect.dat",
    "data\\database\\CharaEffect.dat",
    "default\\database\\CharaEffect.dat",
    "data\\database\\ScrEffect.dat",
    "default\\database\\ScrEffect.dat",
    "data\\database\\Picture.dat",
    "default\\database\\Picture.dat",
    "data\\database\\Sound.dat",
    "default\\database\\Sound.dat",
    "data\\database\\Bgm.dat",
    "default\\database\\Bgm.dat",
    "data\\System.dat",
    "default\\System.dat",
    "data\\stg4\\c",
    "user_data\\story\\",
    "user_data\\challenge\\",
    "user_data\\free\\",
    "user_data\\story\\Story",
    "user_data\\challenge\\Challenge.dat",
    "user_data\\Option.dat",
    "user_data\\",
    "user_data\\KeyConfig.dat",
    "user_data\\Boot.dat",
    "user_data\\Window.dat",
};

const char* const g_FileExts[4] = {"cplt4", "stg4", "plt4", "rkg"};

const char* const g_ProjectFolders[PROJECT_FOLDER_COUNT + 1] = {
    "user_data",
    "user_data\\story",
    "user_data\\challenge",
    "user_data\\free",
    "user_data\\rpl4",
    "data",
    "data\\database",
    "data\\stg4",
    "data\\stg4\\old_ver",
    "data\\work",
    "data\\plt4",
    "bmp",
    "bmp\\back",
    "bmp\\chara_sp",
    "bmp\\effect",
    "bmp\\picture",
    "bmp\\sword",
    "bmp\\convert",
    "bmp\\plt",
    "bmp\\hbt",
    "wave",
    "bgm",
    "",
};

const char* const g_FontFaces[FONT_FACE_COUNT] = {
    "System",
    "Terminal",
    "FixedSys",
    "Roman",
    "Script",
    "Modern",
    "Small Fonts",
    "MS Serif",
    "WST_Czec",
    "WST_Engl",
    "WST_Fren",
    "WST_Germ",
    "WST_Ital",
    "WST_Span",
    "WST_Swed",
    "Courier",
    "MS Sans Serif",
    "Marlett",
    "Arial",
    "Arial CE",
    "Arial CYR",
    "Arial Greek",
    "Arial TUR",
    "Arial Baltic",
    "Courier New",
    "Courier New CE",
    "Courier New CYR",
    "Courier New Greek",
    "Courier New TUR",
    "Courier New Baltic",
    "Lucida Console",
    "Lucida Sans Unicode",
    "Times New Roman",
    "Times New Roman CE",
    "Times New Roman CYR",
    "Times New Roman Greek",
    "Times New Roman TUR",
    "Times New Roman Baltic",
    "Wingdings",
    "Symbol",
    "Verdana",
    "Arial Black",
    "Comic Sans MS",
    "Impact",
    "Georgia",
    "Franklin Gothic Medium",
    "Palatino Linotype",
    "Tahoma",
    "Trebuchet MS",
    "Webdings",
    "Estrangelo Edessa",
    "Gautami",
    "Latha",
    "Mangal",
    "MV Boli",
    "Raavi",
    "Shruti",
    "Tunga",
    "Sylfaen",
    "ＭＳ ゴシック",
    "ＭＳ Ｐゴシック",
    "MS UI Gothic",
    "ＭＳ 明朝",
    "ＭＳ Ｐ明朝",
    "Microsoft Sans Serif",
    "Gulim",
    "GulimChe",
    "Dotum",
    "DotumChe",
    "Batang",
    "BatangChe",
    "Gungsuh",
    "GungsuhChe",
    "SimSun",
    "NSimSun",
    "SimSun-PUA",
    "SimHei",
    "MingLiU",
    "PMingLiU",
    "Arial Narrow",
    "Book Antiqua",
    "Bookman Old Style",
    "Century",
    "Century Gothic",
    "Garamond",
    "MS Outlook",
    "HGｺﾞｼｯｸE",
    "HGPｺﾞｼｯｸE",
    "HGSｺﾞｼｯｸE",
    "HG丸ｺﾞｼｯｸM-PRO",
    "HG創英角ｺﾞｼｯｸUB",
    "HGP創英角ｺﾞｼｯｸUB",
    "HGS創英角ｺﾞｼｯｸUB",
    "HG創英角ﾎﾟｯﾌﾟ体",
    "HGP創英角ﾎﾟｯﾌﾟ体",
    "HGS創英角ﾎﾟｯﾌﾟ体",
    "HG正楷書体-PRO",
    "InMusicSym",
    "Kartika",
    "Vrinda",
    "メイリオ",
    "MT Extra",
    "HGｺﾞｼｯｸM",
    "HGPｺﾞｼｯｸM",
    "HGSｺﾞｼｯｸM",
    "HG行書体",
    "HGP行書体",
    "HGS行書体",
    "HG教科書体",
    "HGP教科書体",
    "HGS教科書体",
    "HG明朝B",
    "HGP明朝B",
    "HGS明朝B",
    "HG明朝E",
    "HGP明朝E",
    "HGS明朝E",
    "HG創英ﾌﾟﾚｾﾞﾝｽEB",
    "HGP創英ﾌﾟﾚｾﾞﾝｽEB",
    "HGS創英ﾌﾟﾚｾﾞﾝｽEB",
    "OCRB",
    "Sydnie",
    "",
};

const char* const g_ColourModeNames[3] = {"256色(8bit) カラーパレットあり", "1677万色(24bit) カラーパレットなし", ""};
const char* const g_DDColourDepthNames[4] = {"32bit(1677万色)", "16bit(32768色)", "8bit(256色)", ""};
const char* const g_D3DColourDepthNames[3] = {"32bit(1677万色)", "16bit(32768色)", ""};
const char* const g_SpeedOrCompatNames[3] = {"速度重視", "互換性重視", ""};
const char* const g_ColourNames[11] = {"なし", "白", "黒", "赤", "緑", "青", "黄", "赤紫", "青紫", "4色", ""};
const char* const g_CharaVarNames[9] = {"1 キャラ変数-1", "2 キャラ変数-2", "3 キャラ変数-3",
                                        "4 キャラ変数-4", "5 キャラ変数-5", "6 キャラ変数-6",
                                        "7 キャラ変数-7", "8 キャラ変数-8", ""};
const char* const g_CalcNames[8] = {"＝", "＋", "－", "×", "÷", "÷ X の余り", "X ％", ""};
const char* const g_CompareNames[9] = {"である", "でない",       "以上",         "以下", "より上",
                                       "より下", "の倍数である", "の倍数でない", ""};
const char* const g_CondOutcomeNames[3] = {"なら", "でないなら", ""};

namespace {

// Whether the folder `dirFd` holds a game: `data` or `default` with a System.dat in it, which every
// game reads at its start (or copies from default at its first).
bool HoldsGame(int dirFd) {
  for (const char* folder : {"data", "default"}) {
    const std::optional<std::string> stored = t4::platform::FindStoredEntry(dirFd, folder);
    if (!stored) continue;
    const int sub = openat(dirFd, stored->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (sub < 0) continue;
    const bool game = t4::platform::FindStoredEntry(sub, "System.dat").has_value();
    close(sub);
    if (game) return true;
  }
  return false;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && t4::platform::EqualsIgnoringAsciiCase(text.substr(0, start.size()), start);
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && t4::platform::EqualsIgnoringAsciiCase(text.substr(text.size() - end.size()), end);
}

// What a file of user_data is by its name: which of the files the program keeps there, or none.
enum class SaveKind { NONE, OPTION, BOOT, WINDOW, KEY_CONFIG, SAVE_DATA, RANKING, REPLAY };

// The kind of `name`, a plain file of user_data's folder `folder` (empty: user_data itself): one
// of the files the program keeps there, or the temporary file an interrupted save of one leaves
// (`temporary`). Judged by the game's path for it, without regard to ASCII case, as the game finds
// its files.
SaveKind SaveKindOf(std::string_view folder, std::string_view name, bool& temporary) {
  using t4::platform::EqualsIgnoringAsciiCase;
  temporary = false;
  // A backslash would part the name in the game's path; no save has one.
  if (name.find('\\') != std::string_view::npos) return SaveKind::NONE;
  if (EndsWithIgnoringCase(name, ".tmp")) {
    name.remove_suffix(4);
    temporary = true;
  }
  std::string path = g_Paths[PATH_USER_DATA];
  if (!folder.empty()) path.append(folder).append("\\");
  path.append(name);
  const struct {
    int path;
    SaveKind kind;
  } named[] = {{PATH_OPTION, SaveKind::OPTION},
               {PATH_WINDOW, SaveKind::WINDOW},
               {PATH_BOOT, SaveKind::BOOT},
               {PATH_KEY_CONFIG, SaveKind::KEY_CONFIG},
               {PATH_CHALLENGE_RECORD, SaveKind::SAVE_DATA}};
  for (const auto& file : named)
    if (EqualsIgnoringAsciiCase(path, g_Paths[file.path])) return file.kind;
  // The rankings of each mode: a stage's name and the rankings' extension.
  const std::string ranking = std::string(".") + g_FileExts[EXT_RANKING];
  for (const int mode : {PATH_RANKING_STORY, PATH_RANKING_CHALLENGE, PATH_RANKING_FREE}) {
    const std::string_view modeFolder = g_Paths[mode];
    if (StartsWithIgnoringCase(path, modeFolder) && path.size() > modeFolder.size() + ranking.size() &&
        EndsWithIgnoringCase(path, ranking))
      return SaveKind::RANKING;
  }
  // A story slot: the slots' prefix, the slot's number and ".dat".
  const std::string_view slot = g_Paths[PATH_STORY_SLOT];
  if (StartsWithIgnoringCase(path, slot) && EndsWithIgnoringCase(path, ".dat")) {
    const std::string_view number = std::string_view(path).substr(slot.size(), path.size() - slot.size() - 4);
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos) return SaveKind::SAVE_DATA;
  }
  // A replay takes whatever name the player gives it in the save dialog.
  const std::string_view replays = REPLAY_FOLDER;
  return StartsWithIgnoringCase(path, replays) && path.size() > replays.size() ? SaveKind::REPLAY : SaveKind::NONE;
}

// The most bytes a file of the kind can hold: options, window placement and the start-up choice
// are one small record each, a story save or a ranking a few lists the game keeps short, a
// replay a whole stage with its input (a map of the biggest area with a plain block in every cell
// alone is 62 MiB; characters with their flows and named blocks add to it). A bigger file is none
// of the program's.
long LargestSave(SaveKind kind) {
  switch (kind) {
    case SaveKind::OPTION:
    case SaveKind::BOOT:
    case SaveKind::WINDOW: return 64L << 10;
    case SaveKind::KEY_CONFIG: return KEYCONFIG_FILE_SIZE;
    case SaveKind::SAVE_DATA:
    case SaveKind::RANKING: return 16L << 20;
    case SaveKind::REPLAY: return 256L << 20;
    default: return 0;
  }
}

// Whether the stream, after a data file's header, reads as a replay file: the stage, the replay's
// input and, from the version that keeps it, the save it started from.
bool ReadsReplay(FILE* fp) {
  cStage stage;
  cSaveData save;
  return cReplay().LoadParts(fp, stage, save);
}

// Whether the plain file `name` of the folder `dirFd`, of the kind `kind`, reads whole as one, as
// its loader reads it and ending where the loader ends (a name, or a save's first bytes, say
// nothing of what another program put there). A temporary file may be cut anywhere by the
// interrupted save: only the header it has is judged.
bool ReadsAsSave(int dirFd, const std::string& name, SaveKind kind, bool temporary) {
  const int fd = t4::platform::OpenPlainFileForReading(dirFd, name.c_str(), O_NOFOLLOW);
  FILE* fp = fd >= 0 ? fdopen(fd, "rb") : nullptr;
  if (!fp) {
    if (fd >= 0) close(fd);
    return false;
  }
  struct stat st {};
  bool reads = false;
  if (fstat(fileno(fp), &st) != 0 || st.st_size > LargestSave(kind)) {
    // Too big for the kind: not read at all.
  } else if (kind == SaveKind::KEY_CONFIG) {
    // The program never writes it: no temporary file of it is the program's either.
    uint8_t bytes[KEYCONFIG_FILE_SIZE] = {};
    cKeyConfig config;
    reads = !temporary && ReadKeyConfig(bytes, std::fread(bytes, 1, sizeof(bytes), fp), &config);
  } else if (temporary) {
    int32_t version = 0;
    const size_t got = std::fread(&version, 1, sizeof(version), fp);
    reads = got < sizeof(version) || static_cast<uint32_t>(version) <= static_cast<uint32_t>(g_nDataVersion);
  } else {
    // Each kind as its loader reads it, into records of its own.
    const auto record = [](auto made) { return [made](FILE* stream) mutable { return made.Load(stream) != 0; }; };
    std::function<bool(FILE*)> load;
    switch (kind) {
      case SaveKind::OPTION: load = record(cOptionData()); break;
      case SaveKind::BOOT: load = record(cBootData()); break;
      case SaveKind::WINDOW: load = record(cWindowData()); break;
      case SaveKind::SAVE_DATA: load = record(cSaveData()); break;
      case SaveKind::RANKING: load = record(cRanking()); break;
      case SaveKind::REPLAY: load = ReadsReplay; break;
      default: break;
    }
    reads = load && ReadsWholeDataFile(fp, LargestSave(kind), load);
  }
  CloseDataFile(fp);
  return reads;
}

// Whether `name`, a plain file of user_data's folder `folder` (empty: user_data itself) that
// stands in the folder `dirFd`, is one of the files the program writes there, or the temporary
// file an interrupted save of one leaves, by its name and by what it holds.
bool IsSaveFile(int dirFd, std::string_view folder, const std::string& name) {
  bool temporary = false;
  const SaveKind kind = SaveKindOf(folder, name, temporary);
  return kind != SaveKind::NONE && ReadsAsSave(dirFd, name, kind, temporary);
}

// Whether `name`, a plain file, is a note that a file browser leaves in any folder it has shown
// (view settings, thumbnails, the second half of a file copied from a Mac to another disk): the
// player's system's, found in a save folder that was copied around, and no name the program
// gives a file of its own.
bool IsFileBrowserNote(std::string_view name) {
  for (const std::string_view note : {".DS_Store", "Thumbs.db", "desktop.ini", ".directory"})
    if (t4::platform::EqualsIgnoringAsciiCase(name, note)) return true;
  return name.size() > 2 && name.starts_with("._");
}

// Whether the folder `dirFd`, which a user_data link reaches, may hold the saves: it is empty, or
// holds nothing but what the program itself makes in user_data: the folders start-up makes, with
// the story saves, the challenge record, rankings and replays in them, and the options, window
// placement, start-up choice and key configuration beside them (each file also as the temporary
// file an interrupted save leaves), and the notes file browsers leave in any of them. Anything
// else may be another program's, which a save would overwrite; a link is judged as what it is,
// not followed.
bool HoldsOnlySaves(int dirFd, std::string& stranger) {
  stranger.clear();
  const std::optional<std::vector<std::string>> names = t4::platform::NamesInFolder(dirFd);
  if (!names) return false;
  for (const std::string& name : *names) {
    struct stat st {};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      stranger = name;
      return false;
    }
    if (S_ISREG(st.st_mode) && (IsSaveFile(dirFd, {}, name) || IsFileBrowserNote(name))) continue;
    // One of the folders start-up makes in user_data.
    bool made = false;
    for (int i = 0; *g_ProjectFolders[i]; ++i) {
      const std::string_view folder = g_ProjectFolders[i];
      made = made || (StartsWithIgnoringCase(folder, g_Paths[PATH_USER_DATA]) &&
                      t4::platform::EqualsIgnoringAsciiCase(folder.substr(std::strlen(g_Paths[PATH_USER_DATA])), name));
    }
    if (!made || !S_ISDIR(st.st_mode)) {
      stranger = name;
      return false;
    }
    const int sub = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const std::optional<std::vector<std::string>> inner = sub >= 0 ? t4::platform::NamesInFolder(sub) : std::nullopt;
    bool saves = inner.has_value();
    for (size_t i = 0; saves && i < inner->size(); ++i) {
      const std::string& file = (*inner)[i];
      struct stat entry {};
      saves = fstatat(sub, file.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(entry.st_mode) &&
              (IsSaveFile(sub, name, file) || IsFileBrowserNote(file));
      if (!saves) stranger = name + "/" + file;
    }
    if (sub >= 0) close(sub);
    if (!saves) {
      if (stranger.empty()) stranger = name;
      return false;
    }
  }
  return true;
}

// Why a link's folder cannot be entered, in the language of the program's lines.
const char* UnreachableReason(int error) {
  using t4::platform::InLineLanguage;
  switch (error) {
    case EACCES:
    case EPERM: return InLineLanguage("入る権限がありません", "entering it is not permitted");
    case ELOOP: return InLineLanguage("リンクが多すぎるか、輪になっています", "too many links, or links in a loop");
    default: return t4::platform::WriteFailureReason(error);
  }
}

}  // namespace

int CheckPlayerFolder() {
  using t4::platform::InLineLanguage;
  // Every write through the link is judged the same way from now on: the link may change while the
  // game runs.
  t4::platform::SetGameFolderTest(&HoldsGame);
  t4::platform::SetSaveFolderTest(&HoldsOnlySaves);
  const t4::platform::PlayerFolder folder = t4::platform::InspectPlayerFolder();
  // Without a folder there, every save would fail: the player learns it before playing.
  constexpr const char* NO_SAVES_JA = "セーブできないまま遊ぶことにならないよう、起動を中止します。\n";
  constexpr const char* NO_SAVES_EN = "The game does not start, so that no progress is played that cannot be saved.\n";
  std::string text;
  if (folder.notFolder) {
    FormatString(text,
                 InLineLanguage("「user_data」はフォルダではなく、ファイルです。\n%s"
                                "ファイル「user_data」を消してください。次の起動でフォルダが作られます。",
                                "\"user_data\" is a file, not a folder.\n%s"
                                "Remove the file \"user_data\"; the next start makes the folder."),
                 InLineLanguage(NO_SAVES_JA, NO_SAVES_EN));
    WriteReportLogAndDebugLog(text.c_str());
    OwnErrorBox(text.c_str());
    return 0;
  }
  // Where the player may not make files (another user's folder, or one without the right), every
  // save would fail too: the system's reason, and who can mend it.
  constexpr const char* MEND_JA =
      "そのフォルダの持ち主か権限を直して、ゲームを遊ぶユーザーが書き込めるようにしてください。";
  constexpr const char* MEND_EN =
      "Change the owner or the mode of that folder so that the user who plays the game may write in it.";
  if (!folder.link) {
    if (folder.notWritable == 0) return 1;
    const std::string path = t4::platform::Utf8ToCp932StandIn(folder.leadsTo);
    // Another user's folder is mended only by that user or root; moving it aside the player may
    // do alone, where the game's folder lets them.
    const char* aside = !folder.movable
                            ? ""
                            : InLineLanguage(
                                  "\nまたは、「user_data」の名前を（たとえば「user_data.old」に）変えてください。"
                                  "次の起動で新しい「user_data」が作られます。",
                                  "\nOr move it aside (rename \"user_data\" to \"user_data.old\", say): "
                                  "the next start makes a new one.");
    FormatString(text,
                 InLineLanguage("「user_data」フォルダ %s に書き込めません（%s）。\n%s%s%s",
                                "Nothing can be written in the \"user_data\" folder %s (%s).\n%s%s%s"),
                 path.c_str(), t4::platform::WriteFailureReason(folder.notWritable),
                 InLineLanguage(NO_SAVES_JA, NO_SAVES_EN), InLineLanguage(MEND_JA, MEND_EN), aside);
    WriteReportLogAndDebugLog(text.c_str());
    OwnErrorBox(text.c_str());
    return 0;
  }
  // The link's text is the system's: the log, which is Shift-JIS, shows a character Shift-JIS
  // cannot spell as '?'.
  const std::string target = t4::platform::Utf8ToCp932StandIn(folder.target);
  const std::string reached = t4::platform::Utf8ToCp932StandIn(folder.leadsTo);
  // A relative link is also named by the folder it reaches.
  if (reached.empty() || folder.leadsTo == folder.target)
    WriteReportLog(InLineLanguage("user_data は %s へのリンクです", "user_data is a link to %s"), target.c_str());
  else
    WriteReportLog(InLineLanguage("user_data は %s へのリンクです（%s）", "user_data is a link to %s (%s)"),
                   target.c_str(), reached.c_str());
  if (folder.inAnotherGame) {
    // The other game's folder that the link reaches or passes through.
    const std::string game = t4::platform::Utf8ToCp932StandIn(folder.anotherGame);
    const char* named = !game.empty() ? game.c_str() : !reached.empty() ? reached.c_str() : target.c_str();
    FormatString(text,
                 InLineLanguage("「user_data」のリンク先 %s はほかのゲームのフォルダです。\n"
                                "そのゲームのセーブを書き換えないよう、起動を中止します。\n"
                                "「user_data」を消すか、ほかのフォルダへのリンクにしてください。",
                                "The \"user_data\" link leads into %s, another game's folder.\n"
                                "The game does not start, so that the other game's saves are not overwritten.\n"
                                "Remove \"user_data\" or make it a link to another folder."),
                 named);
  } else if (folder.unreachable != 0) {
    const std::string names = t4::platform::Utf8ToCp932StandIn(folder.names);
    const char* named = !names.empty() ? names.c_str() : target.c_str();
    const char* no = InLineLanguage(NO_SAVES_JA, NO_SAVES_EN);
    if (folder.unreachable == ENOENT)
      FormatString(text,
                   InLineLanguage("「user_data」はフォルダ %s へのリンクですが、そのフォルダがありません。\n%s"
                                  "「user_data」を消すか、そのフォルダを作るか、そのフォルダのあるディスクを"
                                  "つないでください。",
                                  "\"user_data\" is a link to %s, a folder that does not exist.\n%s"
                                  "Remove \"user_data\", or make that folder or connect the disk that holds it."),
                   named, no);
    else if (folder.unreachable == ENOTDIR)
      FormatString(text,
                   InLineLanguage("「user_data」のリンク先 %s はフォルダではありません。\n%s"
                                  "「user_data」を消すか、フォルダへのリンクにしてください。",
                                  "\"user_data\" is a link to %s, which is not a folder.\n%s"
                                  "Remove \"user_data\" or make it a link to a folder."),
                   named, no);
    else if (folder.unreachable == EACCES || folder.unreachable == EPERM)
      FormatString(text,
                   InLineLanguage("「user_data」のリンク先 %s に入れません（%s）。\n%s"
                                  "そのフォルダとその上のフォルダの持ち主か権限を直して、ゲームを遊ぶユーザーが"
                                  "入れるようにするか、「user_data」を消すか、使えるフォルダへのリンクにしてください。",
                                  "\"user_data\" is a link to %s, which cannot be entered (%s).\n%s"
                                  "Change the owner or the mode of that folder and of the folders above it so that "
                                  "the user who plays the game may enter it, or remove \"user_data\" or make it a "
                                  "link to a folder the game may use."),
                   named, UnreachableReason(folder.unreachable), no);
    else
      FormatString(text,
                   InLineLanguage("「user_data」のリンク先 %s に入れません（%s）。\n%s"
                                  "「user_data」を消すか、使えるフォルダへのリンクにしてください。",
                                  "\"user_data\" is a link to %s, which cannot be entered (%s).\n%s"
                                  "Remove \"user_data\" or make it a link to a folder the game may use."),
                   named, UnreachableReason(folder.unreachable), no);
  } else if (folder.holdsOthers) {
    const char* named = !reached.empty() ? reached.c_str() : target.c_str();
    const std::string stranger = t4::platform::Utf8ToCp932StandIn(folder.stranger);
    if (stranger.empty())
      FormatString(text,
                   InLineLanguage("「user_data」のリンク先 %s の中を読めません。\n"
                                  "そのフォルダのファイルを書き換えないよう、起動を中止します。\n"
                                  "「user_data」を消すか、空のフォルダかこのゲームのセーブだけがあるフォルダへの"
                                  "リンクにしてください。",
                                  "The \"user_data\" link leads to %s, whose contents cannot be read.\n"
                                  "The game does not start, so that no file there is overwritten.\n"
                                  "Remove \"user_data\" or make it a link to an empty folder or to one that "
                                  "holds only this game's saves."),
                   named);
    else
      FormatString(text,
                   InLineLanguage("「user_data」のリンク先 %s には、このゲームのセーブではない %s があります。\n"
                                  "そのフォルダのファイルを書き換えないよう、起動を中止します。\n"
                                  "「user_data」を消すか、空のフォルダかこのゲームのセーブだけがあるフォルダへの"
                                  "リンクにしてください。",
                                  "The \"user_data\" link leads to %s, which holds %s, not one of this game's "
                                  "saves.\n"
                                  "The game does not start, so that no file there is overwritten.\n"
                                  "Remove \"user_data\" or make it a link to an empty folder or to one that "
                                  "holds only this game's saves."),
                   named, stranger.c_str());
  } else if (folder.notWritable != 0) {
    const char* named = !reached.empty() ? reached.c_str() : target.c_str();
    FormatString(text,
                 InLineLanguage("「user_data」のリンク先 %s に書き込めません（%s）。\n%s"
                                "そのフォルダの持ち主か権限を直して、ゲームを遊ぶユーザーが書き込めるようにするか、"
                                "「user_data」を消すか、使えるフォルダへのリンクにしてください。",
                                "\"user_data\" is a link to %s, where nothing can be written (%s).\n%s"
                                "Change the owner or the mode of that folder so that the user who plays the game "
                                "may write in it, or remove \"user_data\" or make it a link to a folder the game "
                                "may use."),
                 named, t4::platform::WriteFailureReason(folder.notWritable), InLineLanguage(NO_SAVES_JA, NO_SAVES_EN));
  } else {
    return 1;
  }
  WriteReportLogAndDebugLog(text.c_str());
  OwnErrorBox(text.c_str());
  return 0;
}

int CreateProjectFolders() {
  int nFailed = 0;
  for (int i = 0; *g_ProjectFolders[i]; ++i) {
    if (t4::platform::IsDirectory(g_ProjectFolders[i])) continue;
    if (t4::platform::CreateDirectory(g_ProjectFolders[i])) continue;
    ++nFailed;
    // A folder on the way that is a link (never written through) or a file.
    const bool blocked = errno == ENOTDIR || errno == ELOOP;
    const bool en = t4::platform::LinesInEnglish();
    WriteReportLog(en ? "The folder \"%s\" could not be made (%s)" : "「%s」フォルダを作成できませんでした（%s）",
                   g_ProjectFolders[i],
                   blocked ? (en ? "a link or a file is in the way" : "途中にリンクかファイルがあります")
                           : t4::platform::WriteFailureReason(errno));
  }
  return nFailed;
}
