// The screenshot at the end of a run: a relative name is taken against the folder the command was
// started in, and the picture is written as every file the game writes: a link to a file or a
// second name at the name is replaced, never written through; a pipe or a folder there, or a link
// to one, is an error said at once, the link kept, and the program ends.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "program_runner.h"

namespace fs = std::filesystem;
using t4::test::ProgramRun;

namespace {

class ScreenshotRun : public ProgramRun {};

TEST_F(ScreenshotRun, ARelativeNameIsTheStartingFoldersAndNothingAtItIsWrittenThrough) {
  // The folder the command is typed in, and a file of the player's outside it.
  t4::test::TempDir start;
  t4::test::TempDir player;
  const std::string precious = "the player's own file, 31 bytes";
  const fs::path outside = player.WriteFile("precious.txt", precious);
  const fs::path shot = start.Path() / "shot.png";
  struct Case {
    const char* what;
    std::function<void()> plant;
    int status;
    const char* said;  // on stderr, after the name
  };
  const Case cases[] = {
      {"nothing", [] {}, 0, ""},
      {"a link to a file outside", [&] { fs::create_symlink(outside, shot); }, 0, ""},
      {"a second name of a file outside", [&] { fs::create_hard_link(outside, shot); }, 0, ""},
      // Nobody reads it: an open that waited for a reader would wait for ever.
      {"a pipe", [&] { ASSERT_EQ(mkfifo(shot.c_str(), 0600), 0); }, 1, ": a pipe or a device stands at that name"},
      {"a folder", [&] { fs::create_directory(shot); }, 1, ": a folder stands at that name"},
      // As /dev/stdout is when the output goes to a pipe: the link is the system's, and stays.
      {"a link to a pipe outside",
       [&] {
         ASSERT_EQ(mkfifo((player.Path() / "pipe").c_str(), 0600), 0);
         fs::create_symlink(player.Path() / "pipe", shot);
       },
       1, ": a pipe or a device stands at that name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(shot);
    fs::remove(player.Path() / "pipe");
    std::ofstream(outside, std::ios::trunc) << precious;
    c.plant();
    EXPECT_EQ(Run("--headless --frames 5 --screenshot shot.png", "env -C '" + start.Str() + "'"), c.status) << Stderr();
    EXPECT_EQ(t4::test::ReadFile(outside), precious);
    EXPECT_FALSE(fs::exists(fs::symlink_status(project.Path() / "shot.png"))) << "written in the game's folder";
    if (c.status == 0) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(shot)));
      EXPECT_EQ(t4::test::ReadFile(shot).substr(0, 4), "\x89PNG");
      EXPECT_EQ(Stderr(), "");
    } else {
      EXPECT_EQ(Stderr(), std::string("tarnwick4: no screenshot written to shot.png") + c.said + "\n");
      EXPECT_TRUE(fs::exists(fs::symlink_status(shot))) << "what stood at the name was removed";
    }
  }
}

}  // namespace
