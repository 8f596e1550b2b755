// Where a project keeps its files: the relative paths of the data files, the file-name
// extensions, the folder tree made at start-up and the name tables that go with them. Every path
// is a Windows-style Shift-JIS path relative to the project folder (the current folder).
#pragma once

// Indexes into g_Paths of the entries the runtime opens.
constexpr int PATH_DATA = 0;
constexpr int PATH_DEFAULT = 1;
constexpr int PATH_COMMON_PALETTE = 8;
constexpr int PATH_WORLD_MAP = 14;
constexpr int PATH_DATABASE_FIRST = 16;  // ten database files, every second entry up to 34
constexpr int PATH_DATABASE_COUNT = 10;
constexpr int PATH_SYSTEM_DATA = 36;
constexpr int PATH_CHALLENGE_STAGE = 38;
constexpr int PATH_RANKING_STORY = 39;
constexpr int PATH_RANKING_CHALLENGE = 40;
constexpr int PATH_RANKING_FREE = 41;
constexpr int PATH_STORY_SLOT = 42;
constexpr int PATH_CHALLENGE_RECORD = 43;
constexpr int PATH_OPTION = 44;
constexpr int PATH_USER_DATA = 45;
constexpr int PATH_KEY_CONFIG = 46;
constexpr int PATH_BOOT = 47;
constexpr int PATH_WINDOW = 48;
constexpr int PATH_COUNT = 49;

// Entries 2 to 7, 9 to 13, 15, the default\ twins and 45 serve the editor, which shares the table.
extern const char* const g_Paths[PATH_COUNT];

constexpr int EXT_COMMON_PALETTE = 0;
constexpr int EXT_STAGE = 1;
constexpr int EXT_PALETTE = 2;
constexpr int EXT_RANKING = 3;
extern const char* const g_FileExts[4];

// Where replays are kept: the save dialog opens there and offers a name made there from the stage's
// and the time.
constexpr const char* REPLAY_FOLDER = "user_data\\rpl4\\";

// The folders made at start-up, in order; the list ends with an empty entry.
constexpr int PROJECT_FOLDER_COUNT = 22;
extern const char* const g_ProjectFolders[PROJECT_FOLDER_COUNT + 1];

// System.dat's font face number indexes this table; entry 122 is empty.
constexpr int FONT_FACE_COUNT = 123;
constexpr int FONT_FACE_DEFAULT = 60;
extern const char* const g_FontFaces[FONT_FACE_COUNT];

// Display names of setting values; each table ends with an empty entry.
extern const char* const g_ColourModeNames[3];
extern const char* const g_DDColourDepthNames[4];
extern const char* const g_D3DColourDepthNames[3];
extern const char* const g_SpeedOrCompatNames[3];
extern const char* const g_ColourNames[11];
extern const char* const g_CharaVarNames[9];
extern const char* const g_CalcNames[8];
extern const char* const g_CompareNames[9];
extern const char* const g_CondOutcomeNames[3];

// Names in the report log where a `user_data` link leads. One that leads into, or on its way passes
// through, another game's folder (one that holds `data` or `default` with a System.dat in it, or
// lies below such a folder), where nothing is written (an archive may bring such a link), is
// refused with the reason in the report log and an error box (English with English=1): 0, and the
// start goes no further, so that neither game's saves are mixed with the other's and the player
// learns it before playing. 1 otherwise. From this call on, every write through the link is judged
// the same way. A `user_data` that can hold no saves is refused the same way, so that no progress
// is played that cannot be saved: a file (an archive's link, unpacked where links are not kept),
// or a link that reaches no folder (one that leads nowhere on this machine, or to a file).
int CheckPlayerFolder();
// Makes every folder of g_ProjectFolders that is missing (existing ones stay as they are).
// Returns the number of folders that could not be made, each named in the report log.
int CreateProjectFolders();
