#pragma once

// The test of a save killed midway, on every system: a child process saves
// Settings.cfg over and over, two sets of values in turn, and is killed at
// a random moment, many times. After every kill the file must hold exactly
// the six lines of one set, never a mix, a part or nothing. Each system
// starts and kills the child its own way.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <random>
#include <string>

#include "settings/settings_file.h"
#include "tests/saved_sets.h"
#include "tests/temp_dir.h"

namespace zelbrin::test_support {

/// Starts a child that saves `settings` over and over, the sets in turn
/// from `first` on, kills it about `waitMicroseconds` later, among its
/// saves, and says whether the child was killed rather than ending by
/// itself.
using KillSavingChild = std::function<::testing::AssertionResult(const std::string& settings,
                                                                 int first, int waitMicroseconds)>;

/// Kills a saving child `kills` times, each after a random wait of up to
/// `longestWaitMicroseconds`, and checks Settings.cfg after each kill; then
/// that only temporary files were left beside it, and that a save still
/// works.
inline void CheckKilledSaves(int kills, int longestWaitMicroseconds,
                             const KillSavingChild& killOne) {
  TempDir dir;
  const std::string path = dir / "Settings.cfg";
  const std::string sets[2] = {SixLines(kSavedSets[0]), SixLines(kSavedSets[1])};
  WriteSettings(path, kSavedSets[0].items, kSavedSets[0].table);
  ASSERT_EQ(ReadFileBytes(path), sets[0]);

  const unsigned seed = std::random_device{}();
  ::testing::Test::RecordProperty("seed", std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> wait(0, longestWaitMicroseconds);
  int changed = 0;
  std::string previous = sets[0];
  for (int kill = 0; kill < kills; ++kill) {
    // Each child starts with the set that the file does not hold, so that
    // its first save is a change.
    ASSERT_TRUE(killOne(path, previous == sets[0] ? 1 : 0, wait(random)))
        << "(seed " << seed << ")";
    const std::string now = ReadFileBytes(path);
    ASSERT_TRUE(now == sets[0] || now == sets[1])
        << "after kill " << kill << " Settings.cfg holds " << ::testing::PrintToString(now)
        << " (seed " << seed << ")";
    changed += now != previous;
    previous = now;
  }

  // A kill between creating the temporary file and putting it in place
  // leaves that file behind: nothing reads it and later saves use other
  // names, but nothing removes it either. Only such files may be there.
  int leftovers = 0;
  for (const std::string& name : EntryNames(dir.path())) {
    if (name == "Settings.cfg") continue;
    EXPECT_TRUE(IsTemporaryName(name)) << name;
    ++leftovers;
  }
  ::testing::Test::RecordProperty("kills", kills);
  ::testing::Test::RecordProperty("kills_after_a_change", changed);
  ::testing::Test::RecordProperty("temporary_files_left", leftovers);
  std::cout << kills << " kills; the file changed before " << changed << " of them; " << leftovers
            << " temporary files left behind (seed " << seed << ")\n";

  // The next save still works and leaves the other set.
  WriteSettings(path, kSavedSets[1].items, kSavedSets[1].table);
  EXPECT_EQ(ReadFileBytes(path), sets[1]);
}

}  // namespace zelbrin::test_support
