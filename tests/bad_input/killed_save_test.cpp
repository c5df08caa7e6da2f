// The settings save under a real kill: the child is a fork of this process,
// killed with SIGKILL (see tests/killed_save.h).

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "settings/settings_file.h"
#include "tests/killed_save.h"
#include "tests/run_process.h"
#include "tests/temp_dir.h"

namespace zelbrin::test_support {
namespace {

constexpr int kKills = 200;
// Kills fall anywhere in the first few saves of each child, a save being
// two flushes to disk of a few milliseconds each.
constexpr int kLongestWaitMicroseconds = 20000;

// The child of a fork: saves until it is killed.
[[noreturn]] void SaveForever(const std::string& path, int first,
                              const SavedValues* sets = kSavedSets) {
  ::_exit(SaveUntilKilled(path, first, sets));
}

TEST(KilledSave, SettingsCfgIsAlwaysTheOldOrTheNewSixLines) {
  CheckKilledSaves(kKills, kLongestWaitMicroseconds,
                   [](const std::string& path, int first, int waitMicroseconds) {
                     const pid_t child = ::fork();
                     if (child < 0) return ::testing::AssertionFailure() << "cannot fork";
                     if (child == 0) SaveForever(path, first);
                     std::this_thread::sleep_for(std::chrono::microseconds(waitMicroseconds));
                     ::kill(child, SIGKILL);
                     int status = 0;
                     ::waitpid(child, &status, 0);
                     if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
                       return ::testing::AssertionSuccess();
                     }
                     return ::testing::AssertionFailure()
                            << "the saving child ended by itself, status " << status;
                   });
}

// Readers while a child process saves two pairs of paths in turn, as fast
// as it can: every read of both paths, by the settings code and by
// zelbrin-check, gets the two paths of one save. Each pair names a real
// folder and table, so a mixed pair shows as a missing sprite (exit 1).
TEST(SaveAlongside, BothPathsComeFromTheSameSave) {
  constexpr int kReads = 3000;
  constexpr int kChecks = 600;
  TempDir dir;
  dir.Write("a/a.bmp", "BM");
  dir.Write("b/b.bmp", "BM");
  const std::string strings[2][2] = {{dir / "a", dir.Write("a.txt", "1#a#\n")},
                                     {dir / "b", dir.Write("b.txt", "1#b#\n")}};
  const SavedValues sets[2] = {{strings[0][0].c_str(), strings[0][1].c_str()},
                               {strings[1][0].c_str(), strings[1][1].c_str()}};
  const std::string path = dir / "Settings.cfg";
  WriteSettings(path, sets[0].items, sets[0].table);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) SaveForever(path, 1, sets);

  int mixed = 0;
  for (int read = 0; read < kReads; ++read) {
    std::string items;
    std::string table;
    const SettingLookup lookups[] = {{kItemsDirectoryKey, &items}, {kTableDirectoryKey, &table}};
    ReadSettings(path, lookups);
    mixed += !(items == sets[0].items && table == sets[0].table) &&
             !(items == sets[1].items && table == sets[1].table);
  }
  int failedChecks = 0;
  std::string firstFailure;
  for (int check = 0; check < kChecks; ++check) {
    const ProcessResult result = RunProcess(ZELBRIN_CHECK_EXE, {"--settings", path});
    if (result.exitCode != 0 && failedChecks++ == 0) firstFailure = result.out + result.err;
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself, status " << status;
  EXPECT_EQ(mixed, 0) << "of " << kReads << " reads";
  EXPECT_EQ(failedChecks, 0) << "of " << kChecks << " runs; the first printed " << firstFailure;
}

}  // namespace
}  // namespace zelbrin::test_support
