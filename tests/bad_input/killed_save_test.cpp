// The settings save under a real kill: a child process saves Settings.cfg
// over and over, alternating two sets of values, and is killed with SIGKILL
// at a random moment, many times. After every kill the file must hold
// exactly the six lines of one set, never a mix, a part or nothing.

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "settings/settings_file.h"
#include "tests/run_process.h"
#include "tests/settings_bytes.h"
#include "tests/temp_dir.h"

namespace zelbrin::test_support {
namespace {

constexpr int kKills = 200;
// Kills fall anywhere in the first few saves of each child, a save being
// two flushes to disk of a few milliseconds each.
constexpr int kLongestWaitMicroseconds = 20000;

struct Values {
  const char* items;
  const char* table;
};
constexpr Values kSets[2] = {
    {R"(C:\Game\item)", R"(C:\Game\table\idnum2itemresnametable.txt)"},
    {"D:\\Other items\\=sprites=", "D:\\t.txt"},
};

std::string SixLines(const Values& values) { return SettingsFileBytes(values.items, values.table); }

// Whether `name` is that of a temporary file of a save of Settings.cfg:
// ".Settings.cfg.<process id>-<number>.tmp".
bool IsTemporaryName(std::string_view name) {
  constexpr std::string_view kPrefix = ".Settings.cfg.", kSuffix = ".tmp";
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const size_t dash = name.find('-');
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return dash != std::string_view::npos && digits(name.substr(0, dash)) &&
         digits(name.substr(dash + 1));
}

// Saves one of `sets` after the other until it is killed.
[[noreturn]] void SaveForever(const std::string& path, int first, const Values* sets = kSets) {
  for (int k = first;; k ^= 1) {
    try {
      WriteSettings(path, sets[k].items, sets[k].table);
    } catch (...) {
      ::_exit(3);
    }
  }
}

TEST(KilledSave, SettingsCfgIsAlwaysTheOldOrTheNewSixLines) {
  TempDir dir;
  const std::string path = dir / "Settings.cfg";
  const std::string sets[2] = {SixLines(kSets[0]), SixLines(kSets[1])};
  WriteSettings(path, kSets[0].items, kSets[0].table);
  ASSERT_EQ(ReadFileBytes(path), sets[0]);

  const unsigned seed = std::random_device{}();
  RecordProperty("seed", std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> wait(0, kLongestWaitMicroseconds);
  int changed = 0;
  std::string previous = sets[0];
  for (int kill = 0; kill < kKills; ++kill) {
    // Each child starts with the set that the file does not hold, so that
    // its first save is a change.
    const int first = previous == sets[0] ? 1 : 0;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) SaveForever(path, first);
    std::this_thread::sleep_for(std::chrono::microseconds(wait(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the saving child ended by itself, status " << status << " (seed " << seed << ")";

    const std::string now = ReadFileBytes(path);
    ASSERT_TRUE(now == sets[0] || now == sets[1])
        << "after kill " << kill << " Settings.cfg holds " << ::testing::PrintToString(now)
        << " (seed " << seed << ")";
    changed += now != previous;
    previous = now;
  }

  // A kill between creating the temporary file and renaming it leaves that
  // file behind: nothing reads it and later saves use other names, but
  // nothing removes it either. Only such files may be there.
  int leftovers = 0;
  for (const std::string& name : EntryNames(dir.path())) {
    if (name == "Settings.cfg") continue;
    EXPECT_TRUE(IsTemporaryName(name)) << name;
    ++leftovers;
  }
  RecordProperty("kills", kKills);
  RecordProperty("kills_after_a_change", changed);
  RecordProperty("temporary_files_left", leftovers);
  std::cout << kKills << " kills; the file changed before " << changed << " of them; " << leftovers
            << " temporary files left behind (seed " << seed << ")\n";

  // The next save still works and leaves the other set.
  WriteSettings(path, kSets[1].items, kSets[1].table);
  EXPECT_EQ(ReadFileBytes(path), sets[1]);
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
  const Values sets[2] = {{strings[0][0].c_str(), strings[0][1].c_str()},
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
