/*
 * Checks which rows a RowIndex shows, and in what order, as its filter, find text and sort order
 * change. The fixture writes a small table and its bitmaps to a temporary folder, runs the real
 * PlanSearch and RunCheck over them, and points the index at the result, so the expected row
 * numbers depend on the table's line order. Parameterized tests then vary one setting or a pair of
 * them. Two tests stand apart from the fixture: one decodes a code page, the other builds a long
 * table in memory and compares the index with a stable sort.
 */
#include "core/row_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <numeric>
#include <string>
#include <vector>

#include "core/search_pipeline.h"
#include "platform/code_page.h"
#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

// A table with every kind of finding, and Ids and names that order
// differently by value, by bytes and by case:
//   0  10     Beta       found
//   1  9      alpha      missing
//   2  a2     GAMMA      found only ignoring case (gamma.bmp)
//   3  A10    Stone.Bridge.Arch    missing
//   4  9      stone.bridge.arc     found; Id of line 2 again
//   5  007    caf\xE9    missing; not UTF-8 (shown as Latin-1)
//   6  x      дракон     missing: bytes match ignoring ASCII case alone
// and the orphans other.bmp and sub/Old.BMP.
class RowIndexTest : public ::testing::Test {
 protected:
  // The files must be on disk before PlanSearch, which resolves both paths and leaves the plan
  // without a table or folder it cannot find. Passing true to RunCheck asks for the orphans, which
  // rows 7 and 8 need.
  void SetUp() override {
    for (const char* file : {"item/Beta.bmp", "item/gamma.bmp", "item/stone.bridge.arc.bmp",
                             "item/other.bmp", "item/sub/Old.BMP"}) {
      dir_.Write(file, "x");
    }
    dir_.Write("table.txt",
               "10#Beta#\n9#alpha#\na2#GAMMA#\nA10#Stone.Bridge.Arch#\n9#stone.bridge.arc#\n"
               "007#caf\xE9#\nx#дракон#\n");
    checked_ =
        RunCheck(PlanSearch(dir_ / "table.txt", dir_ / "item"), true, {}, CodePageChoice::Bytes());
    // The index refers to checked_ instead of copying it, so Reset comes only after checked_ has
    // its final value.
    index_.Reset(checked_.search, checked_.findings);
  }

  // Reads through size() and operator[] alone, so it works both when the index answers from the
  // identity order and when it has built a list of rows.
  std::vector<uint32_t> Rows() const {
    std::vector<uint32_t> rows;
    for (size_t position = 0; position < index_.size(); ++position)
      rows.push_back(index_[position]);
    return rows;
  }

  test_support::TempDir dir_;
  // Declared before index_, so that it is destroyed after the index that refers to it.
  CheckedSearch checked_;
  RowIndex index_;
};

TEST_F(RowIndexTest, StartsWithEveryEntryInTableOrder) {
  // Pins the orphans' order first, since it gives them their row numbers: with seven entries,
  // other.bmp is row 7 and sub/Old.BMP is row 8.
  ASSERT_EQ(checked_.findings.Orphans(), (std::vector<std::string>{"other.bmp", "sub/Old.BMP"}));
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
  // Row numbers mean the same whether or not the row shows: the default filter hides the orphans,
  // yet row 8 still maps to orphan 8 - 7 = 1.
  EXPECT_TRUE(index_.IsOrphan(7));
  EXPECT_EQ(index_.OrphanOf(8), 1u);
}

struct FilterCase {
  const char* name;
  RowFilter filter;
  std::vector<uint32_t> rows;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const FilterCase& row, std::ostream* out) { *out << row.name; }

class RowFilterTest : public RowIndexTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(RowFilterTest, KeepsTheRowsOfItsKind) {
  index_.SetFilter(GetParam().filter);
  EXPECT_EQ(Rows(), GetParam().rows);
}

// Problems is the union of Missing {1, 3, 5, 6} and CaseMismatches {2}, in table order. The names
// become part of the test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Filters, RowFilterTest,
    ::testing::Values(FilterCase{"All", RowFilter::kAll, {0, 1, 2, 3, 4, 5, 6}},
                      FilterCase{"Problems", RowFilter::kProblems, {1, 2, 3, 5, 6}},
                      FilterCase{"Missing", RowFilter::kMissing, {1, 3, 5, 6}},
                      FilterCase{"CaseMismatches", RowFilter::kCaseMismatches, {2}},
                      FilterCase{"DuplicateIds", RowFilter::kDuplicateIds, {4}},
                      FilterCase{"OrphanBitmaps", RowFilter::kOrphanBitmaps, {7, 8}},
                      FilterCase{"Found", RowFilter::kFound, {0, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FindCase {
  const char* name;
  const char* text;
  RowFilter filter;
  std::vector<uint32_t> rows;
};
void PrintTo(const FindCase& row, std::ostream* out) { *out << row.name; }

class RowFindTest : public RowIndexTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(RowFindTest, KeepsTheRowsThatHoldTheText) {
  index_.SetFilter(GetParam().filter);
  index_.SetFind(GetParam().text);
  EXPECT_EQ(Rows(), GetParam().rows);
  // Typed a character at a time, each one narrowing the last, the same.
  RowIndex typed;
  // Here the filter is set before Reset, the reverse of the order used for index_, and both must
  // give the same rows.
  typed.SetFilter(GetParam().filter);
  typed.Reset(checked_.search, checked_.findings);
  const std::string text = GetParam().text;
  for (size_t length = 1; length <= text.size(); ++length) {
    // Skips prefixes that cut a character in two: the eight bytes of "ДРАК" give finds at lengths
    // 2, 4, 6 and 8 only.
    if (IsValidUtf8(text.substr(0, length))) typed.SetFind(text.substr(0, length));
  }
  index_ = std::move(typed);
  EXPECT_EQ(Rows(), GetParam().rows);
}

// "arc.b" misses row 3 because its text goes on "Arch.bmp", with an h before the dot. "a" under
// Missing leaves out row 6, whose а is Cyrillic. "other.bmp." would match only if a second
// extension were added to the orphan's path.
INSTANTIATE_TEST_SUITE_P(
    Texts, RowFindTest,
    ::testing::Values(
        FindCase{"IdIgnoringCase", "A1", RowFilter::kAll, {3}},
        FindCase{"IdDigits", "0", RowFilter::kAll, {0, 3, 5}},
        FindCase{"SpriteIgnoringCase", "bRiDgE", RowFilter::kAll, {3, 4}},
        FindCase{"IntoTheExtension", "arc.b", RowFilter::kAll, {4}},
        FindCase{"NameWithExtension", "arch.bmp", RowFilter::kAll, {3}},
        FindCase{"InsideTheExtension", "BM", RowFilter::kAll, {0, 1, 2, 3, 4, 5, 6}},
        FindCase{"UnicodeCase", "ДРАК", RowFilter::kAll, {6}},
        FindCase{"ShownOneCharacterAByte", "CAFÉ", RowFilter::kAll, {5}},
        FindCase{"NothingHoldsIt", "zz", RowFilter::kAll, {}},
        FindCase{"WithTheFilter", "a", RowFilter::kMissing, {1, 3, 5}},
        FindCase{"OrphanPath", "SUB/", RowFilter::kOrphanBitmaps, {8}},
        FindCase{"OrphanPathHasNoExtensionAdded", "other.bmp.", RowFilter::kOrphanBitmaps, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A longer text may narrow the rows already found, but a shorter one must look at the dropped rows
// again: row 4 has to come back.
TEST_F(RowIndexTest, ShorterFindTextWidensAgain) {
  index_.SetFind("bridge");
  index_.SetFind("bridge.arch");
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{3}));
  index_.SetFind("bridge");
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{3, 4}));
  index_.SetFind("");
  EXPECT_EQ(Rows().size(), 7u);
}

// In a code page the rows are found by their decoded texts.
TEST(RowIndexCodePageTest, FindsTheDecodedTexts) {
  test_support::TempDir dir;
  dir.Write("item/abc.bmp", "x");
  dir.Write("table.txt", "1#\xC4\xF0\xE0\xEA\xEE\xED#\n\xC4\xE0#abc#\n");  // Дракон; Да
  const CheckedSearch checked = RunCheck(PlanSearch(dir / "table.txt", dir / "item"), false, {},
                                         CodePageChoice::Fixed(CodePage::kCp1251));
  RowIndex index;
  index.Reset(checked.search, checked.findings);
  // Each call replaces the find text of the last, so the searches that follow are independent of
  // each other.
  const auto rows = [&index](const char* text) {
    index.SetFind(text);
    std::vector<uint32_t> found;
    for (size_t position = 0; position < index.size(); ++position) found.push_back(index[position]);
    return found;
  };
  EXPECT_EQ(rows("дРАК"), std::vector<uint32_t>{0});
  EXPECT_EQ(rows("да"), std::vector<uint32_t>{1});
  EXPECT_EQ(rows("кон.b"), std::vector<uint32_t>{0});
  EXPECT_EQ(rows("ABC"), std::vector<uint32_t>{1});
}

// Enough rows to sort in two halves and merge them: the order is the one
// a plain sort by the same rule gives, in both directions.
TEST(RowIndexLongSortTest, HalvesSortedApartMergeInOrder) {
  constexpr size_t kRows = 100'000;
  ItemTable table;
  std::vector<std::string> names;
  std::vector<uint64_t> values;
  // A fixed seed with wrapping 32-bit arithmetic gives the same table on every run. The first step
  // yields 1103527590, hence value 2590, Id "002590" and name "sprite690".
  uint32_t random = 1;
  const char* prefixes[] = {"Stone.Bridge.Arch", "stone.bridge.arch", "sprite", "S"};
  for (size_t i = 0; i < kRows; ++i) {
    random = random * 1103515245 + 12345;
    values.push_back(random % 5000);
    // Leading zeros on some Ids make equal values differ as text, so a sort by bytes would fail
    // here. With 100,000 rows and at most 5000 values, ties are plentiful.
    table.IdList.push_back((random % 3 == 0 ? "00" : "") + std::to_string(values.back()));
    names.push_back(prefixes[random % 4] + std::to_string(random % 700));
    table.SpriteNameList.push_back(names.back());
  }
  table.EntryCount = int32_t(kRows);
  const SpriteSearch search(std::move(table), "items", std::vector<bool>(kRows));
  const Findings findings;
  RowIndex index;
  index.Reset(search, findings);
  const auto lower = [](std::string text) {
    // The cast keeps a negative char from reaching std::tolower, where it would be undefined
    // behaviour.
    for (char& c : text) c = char(std::tolower(uint8_t(c)));
    return text;
  };
  for (const bool descending : {false, true}) {
    std::vector<uint32_t> byValue(kRows);
    std::iota(byValue.begin(), byValue.end(), 0);
    std::vector<uint32_t> byName = byValue;
    // Starting from table order, a stable sort leaves ties in that order. Descending swaps the
    // comparison instead of reversing the result, which would turn the ties around too.
    std::stable_sort(byValue.begin(), byValue.end(), [&](uint32_t a, uint32_t b) {
      return descending ? values[a] > values[b] : values[a] < values[b];
    });
    std::stable_sort(byName.begin(), byName.end(), [&](uint32_t a, uint32_t b) {
      return descending ? lower(names[a]) > lower(names[b]) : lower(names[a]) < lower(names[b]);
    });
    // The pairs hold pointers, so the long expected lists are not copied.
    for (const auto& [order, expected] :
         {std::pair{RowOrder::kId, &byValue}, std::pair{RowOrder::kSprite, &byName}}) {
      index.SetOrder(order, descending);
      std::vector<uint32_t> rows;
      for (size_t position = 0; position < index.size(); ++position)
        rows.push_back(index[position]);
      EXPECT_EQ(rows, *expected) << int(order) << (descending ? " descending" : "");
    }
  }
}

struct OrderCase {
  const char* name;
  RowOrder order;
  bool descending;
  RowFilter filter;
  std::vector<uint32_t> rows;
};
void PrintTo(const OrderCase& row, std::ostream* out) { *out << row.name; }

class RowOrderTest : public RowIndexTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(RowOrderTest, SortsByTheColumnKeepingTableOrderForTies) {
  index_.SetFilter(GetParam().filter);
  index_.SetOrder(GetParam().order, GetParam().descending);
  EXPECT_EQ(Rows(), GetParam().rows);
}

// Descending reverses the groups but not the rows within them: by status, {1, 3, 5, 6}, {2}, {0,
// 4} becomes {0, 4}, {2}, {1, 3, 5, 6}. Likewise rows 1 and 4, both with Id 9, stay in that order
// either way. SortedThenFiltered is the IdByValue order with rows 4, 0 and 2 taken out.
INSTANTIATE_TEST_SUITE_P(
    Orders, RowOrderTest,
    ::testing::Values(
        OrderCase{
            "NumberDescending", RowOrder::kNumber, true, RowFilter::kAll, {6, 5, 4, 3, 2, 1, 0}},
        // 007 = 7 < 9 = 9 < 10, then a2 < A10 (2 < 10), then x
        OrderCase{"IdByValue", RowOrder::kId, false, RowFilter::kAll, {5, 1, 4, 0, 2, 3, 6}},
        OrderCase{
            "IdByValueDescending", RowOrder::kId, true, RowFilter::kAll, {6, 3, 2, 0, 1, 4, 5}},
        // alpha, Beta, café, GAMMA, stone.bridge.arc, Stone.Bridge.Arch, дракон
        OrderCase{
            "SpriteIgnoringCase", RowOrder::kSprite, false, RowFilter::kAll, {1, 0, 5, 2, 4, 3, 6}},
        OrderCase{
            "SpriteDescending", RowOrder::kSprite, true, RowFilter::kAll, {6, 3, 4, 2, 5, 0, 1}},
        OrderCase{
            "StatusMissingFirst", RowOrder::kStatus, false, RowFilter::kAll, {1, 3, 5, 6, 2, 0, 4}},
        OrderCase{
            "StatusDescending", RowOrder::kStatus, true, RowFilter::kAll, {0, 4, 2, 1, 3, 5, 6}},
        OrderCase{
            "OrphansByPathDescending", RowOrder::kSprite, true, RowFilter::kOrphanBitmaps, {8, 7}},
        OrderCase{"SortedThenFiltered", RowOrder::kId, false, RowFilter::kMissing, {5, 1, 3, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RowIndexTest, SortKeepsFilterAndFindAndANewSearchKeepsAllThree) {
  index_.SetFilter(RowFilter::kProblems);
  index_.SetFind("a");
  index_.SetOrder(RowOrder::kSprite, false);
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{1, 5, 2, 3}));
  index_.Reset(checked_.search, checked_.findings);
  EXPECT_EQ(Rows(), (std::vector<uint32_t>{1, 5, 2, 3}));
  // The answer follows the view, not the argument: row 5 shows at position 1 and row 3 at position
  // 3, while row 0 is filtered out and gives no position.
  EXPECT_EQ(index_.PositionsOf({3, 0, 5}), (std::vector<size_t>{1, 3}));
}

}  // namespace
}  // namespace zelbrin
