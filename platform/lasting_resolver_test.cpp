#include "platform/lasting_resolver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/folder_listings.h"
#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

using test_support::FolderListings;
using test_support::TempDir;
namespace fs = std::filesystem;

class LastingResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 50; ++i) dir_.Write("items/s" + std::to_string(i) + ".bmp", "x");
    items_ = dir_ / "items";
  }

  TempDir dir_;
  std::string items_;
  LastingResolver resolver_;
};

// A name that is not there makes the resolver list its folder for another
// spelling; while the folder stays as it was, that is done once, whatever
// the rounds and lookups.
TEST_F(LastingResolverTest, MissingNamesListTheirFolderOncePerChange) {
  FolderListings listings(items_);
  ASSERT_TRUE(listings.Watching());
  const std::string missing = items_ + "\\gone.bmp", other = items_ + "\\also gone.bmp";
  for (int round = 0; round < 5; ++round) {
    resolver_.NextRound();
    for (int lookup = 0; lookup < 10; ++lookup) {
      EXPECT_EQ(resolver_.Resolve(missing).kind, EntryKind::kNone);
      EXPECT_EQ(resolver_.Resolve(other).kind, EntryKind::kNone);
    }
  }
  EXPECT_EQ(listings.Take(), 1);

  // A change in the folder is seen at the next round, and read once.
  dir_.Write("items/GONE.BMP", "back");
  resolver_.NextRound();
  EXPECT_TRUE(resolver_.Resolve(missing).IsFile());
  EXPECT_EQ(resolver_.Resolve(other).kind, EntryKind::kNone);
  resolver_.NextRound();
  EXPECT_TRUE(resolver_.Resolve(missing).IsFile());
  EXPECT_EQ(listings.Take(), 1);
}

// However often the folder changes within a round, the round lists it at
// most once; the next round sees the last state.
TEST_F(LastingResolverTest, OneRoundListsAFolderAtMostOnce) {
  resolver_.Resolve(items_ + "\\none.bmp");
  FolderListings listings(items_);
  resolver_.NextRound();
  for (int i = 0; i < 5; ++i) {
    dir_.Write("items/new" + std::to_string(i) + ".bmp", "x");
    resolver_.Resolve(items_ + "\\NEW" + std::to_string(i) + ".bmp");
  }
  EXPECT_EQ(listings.Take(), 1);
  resolver_.NextRound();
  EXPECT_TRUE(resolver_.Resolve(items_ + "\\NEW4.bmp").IsFile());
}

// After each change, the answers are those of a fresh resolver.
TEST_F(LastingResolverTest, AnswersAsAFreshResolverAfterEachChange) {
  const std::string texts[] = {items_ + "\\S1.bmp", items_ + "\\s2.bmp", items_ + "\\late.bmp",
                               dir_ / "Later\\x.bmp", dir_ / "later\\sub\\y.bmp"};
  const std::function<void()> changes[] = {
      [] {},
      [&] { fs::remove(dir_ / "items/s1.bmp"); },
      [&] { dir_.Write("items/S1.BMP", "other case"); },
      [&] { fs::rename(dir_ / "items/s2.bmp", dir_ / "items/S2.bmp"); },
      [&] { dir_.Write("items/LATE.bmp", "new"); },
      // A folder that was missing, made in another case, then below it.
      [&] { dir_.Write("later/x.bmp", "x"); },
      [&] { dir_.Write("later/SUB/Y.BMP", "y"); },
      [&] { fs::rename(dir_ / "items", dir_ / "moved"); },
      [&] { fs::create_directories(dir_ / "items/S1.bmp"); },
  };
  int step = 0;
  for (const auto& change : changes) {
    change();
    resolver_.NextRound();
    for (const std::string& text : texts) {
      SCOPED_TRACE("step " + std::to_string(step) + ": " + text);
      const ResolvedPath fresh = ResolvePath(text), lasting = resolver_.Resolve(text);
      EXPECT_EQ(lasting.kind, fresh.kind);
      EXPECT_EQ(lasting.path.Native(), fresh.path.Native());
    }
    ++step;
  }
}

}  // namespace
}  // namespace zelbrin
