// The refusal of a user_data folder the player may not write offers moving it aside only where the
// player may: the game's folder may be written by them and, where it is sticky, is theirs or the
// user_data is. A cure offered where it cannot be taken would leave the player stuck. Judged in a
// process of its own playing as another user than root (where the tests run as root), so that
// another user's folders can be made.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "persist/project_layout.h"
#include "platform/message_box.h"
#include "support/line_language.h"
#include "support/temp_dir.h"

namespace t4::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t NOBODY = 65534;

// What the start said: the refusal with the move aside offered, the refusal without it, or none.
enum class Said { ASIDE = 0, REFUSED = 1, STARTED = 2, NOT_PLAYED = 3 };

// CheckPlayerFolder in the game folder `game`, in a process of its own, as `player`.
Said CheckAs(uid_t player, const fs::path& game) {
  const pid_t child = fork();
  if (child == 0) {
    const bool root = geteuid() == 0;
    if (root && (setgroups(0, nullptr) != 0 || setresgid(player, player, player) != 0 ||
                 setresuid(player, player, player) != 0))
      _exit(static_cast<int>(Said::NOT_PLAYED));
    if (chdir(game.c_str()) != 0) _exit(static_cast<int>(Said::NOT_PLAYED));
    t4::platform::ScriptedMessageBoxBackend boxes;
    t4::platform::ScopedMessageBoxBackend installedBoxes(boxes);
    const ScopedLineLanguage english(true);
    if (CheckPlayerFolder() == 1) _exit(static_cast<int>(Said::STARTED));
    const bool aside = boxes.Boxes().size() == 1 && boxes.Boxes()[0].text.find("user_data.old") != std::string::npos;
    _exit(static_cast<int>(aside ? Said::ASIDE : Said::REFUSED));
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return Said::NOT_PLAYED;
  return static_cast<Said>(WEXITSTATUS(status));
}

TEST(PlayerFolderAside, MovingAsideIsOfferedWhereThePlayerMayRenameTheFolder) {
  const bool root = geteuid() == 0;
  const uid_t player = root ? NOBODY : geteuid();
  TempDir dir;
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  constexpr fs::perms READ_ONLY = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  constexpr fs::perms SHARED = fs::perms::all | fs::perms::sticky_bit;  // as /tmp is
  struct Case {
    const char* what;
    uid_t gameOwner;
    fs::perms gameMode;
    uid_t playerFolderOwner;
    fs::perms playerFolderMode;
    Said said;
  };
  const Case cases[] = {
      {"the player's read-only user_data in their game folder", player, fs::perms::owner_all | READ_ONLY, player,
       READ_ONLY, Said::ASIDE},
      {"the player's read-only user_data in their read-only game folder", player, READ_ONLY, player, READ_ONLY,
       Said::REFUSED},
      {"another user's user_data in the player's game folder", player, fs::perms::owner_all | READ_ONLY, 0,
       fs::perms::owner_all | READ_ONLY, Said::ASIDE},
      {"another user's user_data in another user's shared sticky folder", 0, SHARED, 0,
       fs::perms::owner_all | READ_ONLY, Said::REFUSED},
      {"the player's read-only user_data in another user's shared sticky folder", 0, SHARED, player, READ_ONLY,
       Said::ASIDE},
  };
  int played = 0;
  for (const Case& c : cases) {
    // Another user's folders are made only by root.
    if (!root && (c.gameOwner != player || c.playerFolderOwner != player)) continue;
    SCOPED_TRACE(c.what);
    const fs::path game = dir.Path() / "game";
    const fs::path saves = game / "user_data";
    fs::create_directories(saves);
    ASSERT_EQ(chown(game.c_str(), c.gameOwner, c.gameOwner), 0);
    ASSERT_EQ(chown(saves.c_str(), c.playerFolderOwner, c.playerFolderOwner), 0);
    fs::permissions(saves, c.playerFolderMode);
    fs::permissions(game, c.gameMode);
    EXPECT_EQ(static_cast<int>(CheckAs(player, game)), static_cast<int>(c.said))
        << "0: aside offered, 1: refused without it, 2: not refused, 3: not played";
    fs::permissions(game, fs::perms::owner_all);
    fs::permissions(saves, fs::perms::owner_all);
    fs::remove_all(game);
    ++played;
  }
  EXPECT_GE(played, 2);
}

}  // namespace
}  // namespace t4::test
