#include "core/duplicate_ids.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelbrin {
namespace {

TEST(DuplicateIds, EachRepeatNamesTheFirstLineOfItsId) {
  ItemTable table;
  const std::vector<std::pair<std::string, uint32_t>> entries = {
      {"7", 3}, {"8", 4}, {"7", 9}, {"", 10}, {"07", 11}, {"7", 12}, {"", 13}, {"8 ", 14}};
  for (const auto& [id, line] : entries) {
    table.IdList.push_back(id);
    table.SpriteNameList.push_back("x");
    table.LineList.push_back(line);
    ++table.EntryCount;
  }
  const DuplicateIds duplicates(table);
  // By their bytes: "07" and "8 " are Ids of their own; an empty Id repeats too.
  const std::vector<uint32_t> expected = {0, 0, 3, 0, 0, 3, 10, 0};
  std::vector<uint32_t> firstLines;
  for (size_t i = 0; i < entries.size(); ++i) firstLines.push_back(duplicates.FirstLineOf(i));
  EXPECT_EQ(firstLines, expected);
  EXPECT_EQ(duplicates.size(), 3u);
  EXPECT_EQ(DuplicateIds(ItemTable()).size(), 0u);
}

TEST(DuplicateIds, ManyIdsAgreeWithAMapOfFirstLines) {
  // Enough Ids that many share their slot's neighbourhood and some the
  // part of the hash a slot keeps; half of them repeat. Numbered Ids are
  // told apart by their numbers, until one Id, first or last, is not a
  // number as its bytes spell it or is too big a one: then by their bytes.
  for (const char* odd : {"0", "", "x12", "012", "123456789012345"}) {
    for (const bool last : {false, true}) {
      std::mt19937 random(7);
      std::uniform_int_distribution<int> pick(0, 49'999);
      ItemTable table;
      std::unordered_map<std::string, uint32_t> firstLine;
      std::vector<uint32_t> expected;
      constexpr uint32_t kLines = 100'000;
      for (uint32_t line = 1; line <= kLines; ++line) {
        const bool isOdd = line == (last ? kLines : 1);
        const std::string id = isOdd ? odd : std::to_string(pick(random));
        table.IdList.push_back(id);
        table.SpriteNameList.push_back("x");
        table.LineList.push_back(line);
        ++table.EntryCount;
        const auto [known, added] = firstLine.try_emplace(id, line);
        expected.push_back(added ? 0 : known->second);
      }
      const DuplicateIds duplicates(table);
      size_t repeats = 0;
      size_t cursor = 0;
      for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(duplicates.FirstLineOf(i, cursor), expected[i])
            << "entry " << i << ", odd Id \"" << odd << "\"" << (last ? " last" : " first");
        repeats += expected[i] != 0;
      }
      EXPECT_EQ(duplicates.size(), repeats) << odd;
    }
  }
}

}  // namespace
}  // namespace zelbrin
