// The stage loader where the system itself runs out of memory: the look-up of a numbered stage
// file and the read of a stage file's end marker failing with ENOMEM are memory run out (the way
// of every failed allocation: std::bad_alloc to the thread's guard, its box and the close), never
// a stage that is missing, damaged or older than it is. The program answers fstatat and fread
// itself for the whole program, so it is a program of its own.
#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/report_log.h"
#include "core/thread.h"
#include "platform/message_box.h"
#include "data/stage_test_util.h"
#include "support/failing_lookup.h"
#include "support/temp_dir.h"

namespace {

// The file (by its inode) whose reads past its header fail for want of memory; 0: none.
std::atomic<ino_t> g_readRunsOut{0};

}  // namespace

extern "C" size_t fread(void* dst, size_t size, size_t count, FILE* fp) {
  using Real = size_t (*)(void*, size_t, size_t, FILE*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fread"));
  const ino_t inode = g_readRunsOut.load();
  struct stat st {};
  if (inode != 0 && fstat(fileno(fp), &st) == 0 && st.st_ino == inode && std::ftell(fp) > 0) {
    // As a read the system refused: the stream's error set, errno saying why.
    fp->_flags |= _IO_ERR_SEEN;
    errno = ENOMEM;
    return 0;
  }
  return real(dst, size, count, fp);
}

namespace {

using namespace t4::test;

ino_t InodeOf(const std::filesystem::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class StageFileMemory : public ProjectDataTest {
 protected:
  void SetUp() override {
    ProjectDataTest::SetUp();
    g_Stage.SetDefault();
    ASSERT_EQ(InitReportLog(t4::platform::SystemPath((m_LogDir.Path() / "Report_Game.txt").string())), 1);
  }
  void TearDown() override {
    StopFailingLookups();
    g_readRunsOut.store(0);
    ProjectDataTest::TearDown();
  }

  t4::platform::ScriptedMessageBoxBackend m_Boxes;
  t4::platform::ScopedMessageBoxBackend m_InstalledBoxes{m_Boxes};
  TempDir m_Dir;
  ScopedCurrentDir m_Cwd{m_Dir.Path()};
  TempDir m_LogDir;
};

TEST_F(StageFileMemory, ALookUpOrAnEndMarkerReadThatRunsOutOfMemoryIsMemoryRunOut) {
  const std::string stage = StageFileImage(DATA_VERSION, {{14, 45}});
  const std::string older = StageFileImage(DATA_VERSION, {{14, 30}});
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // below the project folder
    const char* asked;                                       // the name the game gives
    int numbered;
    const char* lookUpFails;  // the file whose look-up runs out of memory
    const char* readFails;    // the file whose end marker's read does
  };
  const Case cases[] = {
      {"the numbered file's look-up",
       {{"data/stg4/a.stg4_010", stage}},
       "data\\stg4\\a.stg4",
       1,
       "a.stg4_010",
       nullptr},
      // An older version is no stand-in for the newest that could not be looked at.
      {"the newest numbered file's look-up, an older one beside it",
       {{"data/stg4/b.stg4_003", older}, {"data/stg4/b.stg4_010", stage}},
       "data\\stg4\\b.stg4",
       1,
       "b.stg4_010",
       nullptr},
      {"the end marker's read",
       {{"data/stg4/c.stg4_000", stage}},
       "data\\stg4\\c.stg4_000",
       0,
       nullptr,
       "data/stg4/c.stg4_000"},
      {"the end marker's read of a numbered file",
       {{"data/stg4/d.stg4_007", stage}},
       "data\\stg4\\d.stg4",
       1,
       nullptr,
       "data/stg4/d.stg4_007"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, bytes] : c.files) m_Dir.WriteFile(name, bytes);
    m_Boxes.Clear();
    const std::string logBefore = m_LogDir.ReadFile("Report_Game.txt");
    FailLookupsOf(c.lookUpFails);
    g_readRunsOut.store(c.readFails ? InodeOf(m_Dir.Path() / c.readFails) : 0);
    ASSERT_EQ(c.readFails != nullptr, g_readRunsOut.load() != 0);
    EXPECT_THROW(LoadStageInGame(c.asked, c.numbered, nullptr, nullptr), std::bad_alloc);
    StopFailingLookups();
    g_readRunsOut.store(0);
    // Nothing blames the stage: no box (the thread's guard shows the memory's), no line.
    EXPECT_TRUE(m_Boxes.Boxes().empty()) << m_Boxes.Boxes().front().text;
    EXPECT_EQ(m_LogDir.ReadFile("Report_Game.txt"), logBefore);
    EXPECT_EQ(thStageLoad.m_hThread, nullptr);
    // With memory, the newest file loads.
    ASSERT_EQ(LoadStageInGame(c.asked, c.numbered, nullptr, nullptr), 1);
    EXPECT_EQ(g_Stage.m_nFps, 45);
  }
}

}  // namespace
