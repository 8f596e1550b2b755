// A game whose files have Japanese names plays the same whatever spelling the disk keeps: unpacked
// by unzip from an archive made on Japanese Windows (raw Shift-JIS names), unpacked by a decoder
// built on the JIS table, or stored decomposed (NFD). The demo gets Japanese names for its sound folder, some of its
// sounds, a song and its first stage, which System.ini starts at once; its picture after two seconds must be the one
// the demo shows with its own names, and no load may fail. Unpacked with the JIS table, its title must also show as
// with its own names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_runner.h"
#include "support/owned_child.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace fs = std::filesystem;

namespace {

// One name of the demo renamed: the game's spelling (this file's plain literals are Shift-JIS)
// and the decomposed UTF-8 one. Each applies wherever the name stands as a path component.
struct Rename {
  const char* from;
  const char* sjis;
  const char8_t* nfd;
};
const Rename RENAMES[] = {
    {"wave", "効果音", u8"効果音"},
    {"accept.wav", "ボタン音.wav", u8"ホ\u3099タン音.wav"},  // ten of the system sounds
    {"shot.wav", "ソード.wav", u8"ソート\u3099.wav"},        // ソ is 83 5C: a '\' as its second byte
    // Characters that a decoder built on the JIS table gives other code points.
    {"jump.wav", "ジャンプ－１.wav", u8"シ\u3099ャンフ\u309A\uFF0D１.wav"},
    {"cursor.wav", "カーソル∥.wav", u8"カーソル\u2225.wav"},
    {"title.mid", "ゲーム曲.mid", u8"ケ\u3099ーム曲.mid"},  // the first stage's song
    {"demo1-1.stg4_001", "ステージ～１.stg4_001", u8"ステーシ\u3099\uFF5E１.stg4_001"},
};

// The files that name sounds and songs: the system sounds, the database's sounds and songs.
const char* const REFERRING_FILES[] = {"data/System.dat", "data/database/Sound.dat", "data/database/Bgm.dat"};

// Texts of the report log's lines for a file that did not load.
const char* const FAILURE_TEXTS[] = {"の読み込みに失敗", "ファイルが開けません", "読み込み失敗", "LoadImage Err"};

enum class Spelling { Sjis, Nfd };

std::string Renamed(const std::string& component, Spelling spelling) {
  for (const Rename& r : RENAMES) {
    if (component == r.from) return spelling == Spelling::Sjis ? r.sjis : reinterpret_cast<const char*>(r.nfd);
  }
  return component;
}

// `path` ('/' or '\' between components, as `separator` says) with every component renamed.
std::string RenamedPath(const std::string& path, char separator, Spelling spelling) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    const size_t end = path.find(separator, pos);
    out += Renamed(path.substr(pos, end == std::string::npos ? std::string::npos : end - pos), spelling);
    if (end == std::string::npos) return out;
    out += separator;
    pos = end + 1;
  }
}

// A data-file string: int32 length + 1, the text and its NUL.
std::string StoredString(const std::string& text) {
  const auto n = static_cast<uint32_t>(text.size() + 1);
  std::string out{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF), static_cast<char>((n >> 16) & 0xFF),
                  static_cast<char>(n >> 24)};
  return out + text + '\0';
}

// A file or folder of the demo, by its own name ('/' between folders), with its contents as the
// renamed game has them.
struct DemoFile {
  std::string relative;
  std::string contents;
  bool folder = false;
};

class ArchiveNames : public t4::test::ProgramRun {
 protected:
  // The demo's files and folders, the references to renamed sounds and songs rewritten, and
  // System.ini starting the renamed stage.
  std::vector<DemoFile> RenamedDemo() {
    std::vector<fs::path> paths;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(project.Path())) paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> gameNames;  // the sound and song names the data files may hold
    for (const fs::path& p : paths) {
      const std::string relative = fs::relative(p, project.Path()).generic_string();
      if (relative.starts_with("wave/") || relative.starts_with("bgm/")) gameNames.push_back(relative);
    }
    std::vector<DemoFile> files;
    for (const fs::path& p : paths) {
      DemoFile file{fs::relative(p, project.Path()).generic_string(), "", fs::is_directory(p)};
      if (!file.folder) {
        file.contents = t4::test::ReadFile(p);
        if (std::find(std::begin(REFERRING_FILES), std::end(REFERRING_FILES), file.relative) !=
            std::end(REFERRING_FILES))
          RewriteReferences(file.contents, gameNames, file.relative);
        if (file.relative == "System.ini") file.contents = "FreeStage=data\\stg4\\ステージ～１.stg4\n" + file.contents;
      }
      files.push_back(std::move(file));
    }
    return files;
  }

  static void RewriteReferences(std::string& contents, const std::vector<std::string>& gameNames,
                                const std::string& file) {
    int rewritten = 0;
    for (std::string name : gameNames) {
      std::replace(name.begin(), name.end(), '/', '\\');
      const std::string from = StoredString(name);
      const std::string to = StoredString(RenamedPath(name, '\\', Spelling::Sjis));
      for (size_t at = contents.find(from); at != std::string::npos; at = contents.find(from, at + to.size())) {
        contents.replace(at, from.size(), to);
        ++rewritten;
      }
    }
    EXPECT_GT(rewritten, 0) << file;
  }

  void EmptyProject() {
    for (const fs::directory_entry& e : fs::directory_iterator(project.Path())) fs::remove_all(e.path());
  }

  // Runs the game in the project folder for `frames` frames (two seconds by default); its last
  // picture.
  std::string PlayedPicture(const char* what, int frames = 120) {
    SCOPED_TRACE(what);
    const fs::path shot = m_Shots.Path() / (std::string(what) + ".png");
    EXPECT_EQ(Run("--headless --frames " + std::to_string(frames) + " --screenshot '" + shot.string() + "'"), 0)
        << Stderr();
    const std::string log = Log();
    for (const char* text : FAILURE_TEXTS) EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;
    return t4::test::ReadFile(shot);
  }

  t4::test::TempDir m_Shots;
};

TEST_F(ArchiveNames, AGameUnpackedFromAShiftJisArchiveOrStoredDecomposedPlaysAsWithItsOwnNames) {
  const std::vector<DemoFile> files = RenamedDemo();

  // The demo as it is: its title after half a second (the system sounds and the title's pictures
  // loaded), then its first stage started by its own name.
  const std::string systemIni = Read("System.ini");
  const std::string title = PlayedPicture("title with own names", 30);
  ASSERT_FALSE(title.empty());
  project.WriteFile("System.ini", "FreeStage=data\\stg4\\demo1-1.stg4\n" + systemIni);
  const std::string picture = PlayedPicture("own names");
  ASSERT_FALSE(picture.empty());

  std::vector<t4::test::ZipEntry> entries;
  for (const DemoFile& f : files)
    entries.push_back({RenamedPath(f.relative, '/', Spelling::Sjis) + (f.folder ? "/" : ""), f.contents});
  const fs::path archive = m_Shots.WriteFile("game.zip", t4::test::MakeZip(entries));
  EmptyProject();
  ASSERT_EQ(t4::test::RunShell("exec unzip -q '" + archive.string() + "' -d '" + project.Str() + "'", 60), 0);
  // unzip kept the bytes: the stage is there by the name the game writes.
  ASSERT_TRUE(fs::exists(project.Path() / "data/stg4/ステージ～１.stg4_001"));
  EXPECT_TRUE(PlayedPicture("unpacked") == picture) << "the picture differs";

  // Python's shift_jis codec decodes with the JIS table: ～ becomes U+301C, － U+2212, ∥ U+2016.
  EmptyProject();
  ASSERT_EQ(t4::test::RunShell("exec python3 -m zipfile --metadata-encoding shift_jis -e '" + archive.string() + "' '" +
                                   project.Str() + "'",
                               60),
            0);
  ASSERT_TRUE(fs::exists(project.Path() / reinterpret_cast<const char*>(u8"data/stg4/ステージ\u301C１.stg4_001")));
  EXPECT_TRUE(PlayedPicture("unpacked with the JIS table") == picture) << "the picture differs";
  project.WriteFile("System.ini", systemIni);
  EXPECT_TRUE(PlayedPicture("title unpacked with the JIS table", 30) == title) << "the title differs";

  EmptyProject();
  for (const DemoFile& f : files) {
    const std::string name = RenamedPath(f.relative, '/', Spelling::Nfd);
    if (f.folder)
      fs::create_directories(project.Path() / name);
    else
      project.WriteFile(name, f.contents);
  }
  EXPECT_TRUE(PlayedPicture("decomposed") == picture) << "the picture differs";
}

// A file that matches none of the spellings is named in its line as the game wrote it, with why.
TEST_F(ArchiveNames, AFileThatIsNotThereOrNotAFileSaysWhyInItsLine) {
  const std::string notFound =
      "見つかりません。UTF-8 の NFC・NFD と Shift-JIS の名前を、英字の大文字小文字を区別せずに探しました";
  fs::remove(project.Path() / "wave/jump.wav");
  fs::remove(project.Path() / "wave/coin.wav");
  fs::create_directories(project.Path() / "wave/coin.wav");
  fs::remove(project.Path() / "bgm/title.mid");
  project.WriteFile("System.ini", "FreeStage=data\\stg4\\ステージ９.stg4\n" + Read("System.ini"));
  ASSERT_EQ(Run("--headless --frames 60"), 0) << Stderr();
  const std::string log = Log();
  for (const std::string& line : {
           "「data\\stg4\\ステージ９.stg4」の読み込みに失敗しました！（" + notFound + "）",
           "wave\\jump.wav の読み込みに失敗しました！（" + notFound + "）",
           std::string("wave\\coin.wav の読み込みに失敗しました！（通常のファイルではありません）"),
           "Midi bgm\\title.mid Create ファイルが開けません（" + notFound + "）",
       })
    EXPECT_NE(log.find("\r\n" + line + "\r\n"), std::string::npos) << line << "\n" << log;
}

}  // namespace
