// The file dialogs' list of a folder, read with each of its allocations failing in turn: it lists
// the folder whole or runs out of memory. A folder left unread for want of memory is never shown
// as a folder that cannot be read (an empty list, the replay dialog's answered by nothing chosen).
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#include "platform/ui/file_browser.h"
#include "support/failing_allocation.h"
#include "support/temp_dir.h"

namespace {

TEST(FileListSweep, AFolderReadOutOfMemoryIsMemoryRunOut) {
  t4::test::TempDir dir;
  t4::test::ScopedCurrentDir cd(dir.Path());
  dir.WriteFile("user_data/rpl4/a.rpl4_902", "x");
  dir.WriteFile("user_data/rpl4/b.rpl4_902", "x");
  std::vector<t4::platform::ui::BrowserEntry> whole;
  ASSERT_TRUE(t4::platform::ui::ListFolder("user_data\\rpl4", "*.rpl4_*", whole));
  ASSERT_EQ(whole.size(), 3u) << "the parent and the two replays";
  for (uint64_t after = 0;; ++after) {
    std::vector<t4::platform::ui::BrowserEntry> entries;
    entries.reserve(whole.size());
    bool listed = false;
    bool ranOut = false;
    t4::test::FailAllocationsHere(after, 1);
    try {
      listed = t4::platform::ui::ListFolder("user_data\\rpl4", "*.rpl4_*", entries);
    } catch (const std::bad_alloc&) {
      ranOut = true;
    }
    const uint64_t failed = t4::test::AllocationsFailed();
    t4::test::StopFailingAllocations();
    EXPECT_TRUE(ranOut || (listed && entries.size() == whole.size()))
        << "with allocation " << after + 1 << " failing the folder was listed as one that cannot be read";
    if (failed == 0) break;
  }
}

}  // namespace
