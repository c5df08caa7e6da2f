/*
 * Checks a sprite search against a real temporary folder: PlanSearch turns a table text and an
 * items folder text into a plan with an outcome, and RunSearch carries that plan out. The texts
 * differ in letter case from the names on disk, so a ready plan also shows that paths are matched
 * ignoring case. The last two tests change the disk between the two calls, and the failure must
 * then surface as an IoError naming the text as given.
 */
#include "core/search_pipeline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/io_error.h"
#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

namespace fs = std::filesystem;

class SearchPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("Item/Alpha.bmp", "a");
    // Entry 0 (alpha) has a bitmap and entry 1 (beta) has none, so a full search gives one found
    // and one missing.
    dir_.Write("Table.TXT", "1#alpha#\n2#beta#\n");
    // A directory named like a table, so that its case fails on the kind of entry and not on a
    // missing name.
    fs::create_directory(dir_.path() / "folder.txt");
  }
  test_support::TempDir dir_;
};

struct PlanCase {
  const char* name;
  const char* table;  // below the folder, joined with '\'
  const char* items;
  SearchOutcome outcome;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PlanCase.
void PrintTo(const PlanCase& row, std::ostream* out) { *out << row.name; }

class PlanSearchTest : public SearchPipelineTest, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(PlanSearchTest, TellsWhatKeepsTheSearchFromRunning) {
  const std::string base = dir_.path().string() + "\\";
  const SearchPlan plan = PlanSearch(base + GetParam().table, base + GetParam().items);
  EXPECT_EQ(plan.outcome, GetParam().outcome);
  // The folder text is kept in the plan even when the outcome is a failure.
  EXPECT_EQ(plan.itemsFolderText, base + GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanSearchTest,
    ::testing::Values(
        PlanCase{"Ready", "table.txt", "item", SearchOutcome::kReady},
        PlanCase{"TableMissing", "none.txt", "item", SearchOutcome::kTableNotFound},
        // the table is checked first
        PlanCase{"BothMissing", "none.txt", "none", SearchOutcome::kTableNotFound},
        PlanCase{"TableIsAFolder", "folder.txt", "item", SearchOutcome::kTableNotFound},
        PlanCase{"FolderMissing", "table.txt", "none", SearchOutcome::kItemsFolderNotFound},
        PlanCase{"FolderIsAFile", "table.txt", "table.txt", SearchOutcome::kItemsFolderNotFound}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchPipelineTest, RunsTheSearchAndSaysWhenTheTableIsRead) {
  const SearchPlan plan = PlanSearch(dir_ / "table.txt", dir_ / "ITEM");
  int tableRead = 0;
  const SpriteSearch search = RunSearch(plan, [&] { ++tableRead; });
  EXPECT_EQ(tableRead, 1);
  ASSERT_EQ(search.size(), 2u);
  EXPECT_TRUE(search.Found(0));
  EXPECT_FALSE(search.Found(1));
  EXPECT_EQ(search.SpritePath(0), dir_ / "ITEM\\alpha.bmp");  // the texts as given
}

TEST_F(SearchPipelineTest, WithoutAnItemsFolderEveryEntryIsMissing) {
  const SearchPlan plan = PlanSearch(dir_ / "table.txt", dir_ / "none");
  // The plan is not ready, yet it runs: with no folder to look in, even alpha counts as missing.
  const SpriteSearch search = RunSearch(plan);
  EXPECT_EQ(search.size(), 2u);
  EXPECT_EQ(search.MissingCount(), 2u);
}

TEST_F(SearchPipelineTest, ATableGoneAfterThePlanFailsItsOpenNamingTheText) {
  const std::string table = dir_ / "table.txt";
  const SearchPlan plan = PlanSearch(table, dir_ / "item");
  fs::remove(dir_.path() / "Table.TXT");
  bool tableRead = false;
  try {
    RunSearch(plan, [&] { tableRead = true; });
    FAIL() << "no IoError";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot open " + table + ": No such file or directory");
  }
  EXPECT_FALSE(tableRead);
}

TEST_F(SearchPipelineTest, AnItemsFolderGoneAfterThePlanFailsTheSearch) {
  const std::string items = dir_ / "item";
  const SearchPlan plan = PlanSearch(dir_ / "table.txt", items);
  // Unlike a folder missing at planning, one lost afterwards must throw, not report every sprite
  // missing.
  fs::rename(dir_.path() / "Item", dir_.path() / "moved");
  try {
    RunSearch(plan);
    FAIL() << "no IoError";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot list " + items + ": No such file or directory");
  }
}

}  // namespace
}  // namespace zelbrin
