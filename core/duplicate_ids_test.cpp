#include "core/duplicate_ids.h"

#include <gtest/gtest.h>

#include <string>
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

}  // namespace
}  // namespace zelbrin
