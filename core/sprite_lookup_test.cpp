#include "core/sprite_lookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

ItemTable TableOf(std::initializer_list<std::pair<const char*, const char*>> entries) {
  ItemTable table;
  for (const auto& [id, name] : entries) {
    table.IdList.push_back(id);
    table.SpriteNameList.push_back(name);
    ++table.EntryCount;
  }
  return table;
}

TEST(LookUpSprites, RowsPathsAndMarks) {
  test_support::TempDir dir;
  dir.Write("item/alpha.bmp", "a");
  dir.Write("item/Upper.bmp", "u");
  dir.Write("item/sub/beta.bmp", "b");
  dir.Write("item/.bmp", "e");
  std::filesystem::create_directories(dir.path() / "item/folder.bmp");
  ASSERT_EQ(::mkfifo((dir / "item/pipe.bmp").c_str(), 0600), 0);
  std::string folder = dir / "item";

  SpriteSearch search = LookUpSprites(
      TableOf({{"100", "alpha"},
               {"101", "missing"},
               {"102", "upper"},
               {"103", "sub\\beta"},
               {"104", ""},
               {"105", "folder"},
               {"106", "pipe"},
               {"100", "alpha"}}),
      folder);
  ASSERT_EQ(search.size(), 8u);
  EXPECT_EQ(search.FoundCount(), 5u);
  EXPECT_EQ(search.MissingCount(), 3u);

  SpriteRow row = search.Row(0);
  EXPECT_EQ(row.Number, "0");
  EXPECT_EQ(row.Id, "100");
  EXPECT_EQ(row.SpriteFile, "alpha.bmp");
  EXPECT_EQ(row.Mark, "");
  EXPECT_EQ(search.SpritePath(0), folder + "\\alpha.bmp");

  EXPECT_EQ(search.Row(1).Mark, "?");
  EXPECT_EQ(search.SpritePath(1), "");
  EXPECT_EQ(search.SpritePath(2), folder + "\\upper.bmp");  // the text, not the disk's spelling
  EXPECT_EQ(search.SpritePath(3), folder + "\\sub\\beta.bmp");
  EXPECT_EQ(search.Row(4).SpriteFile, ".bmp");
  EXPECT_TRUE(search.Found(4));
  EXPECT_FALSE(search.Found(5));
  EXPECT_FALSE(search.Found(6));
  EXPECT_EQ(search.Row(7).Number, "7");
  EXPECT_TRUE(search.Found(7));
}

TEST(LookUpSprites, FolderTextIsJoinedUnchanged) {
  test_support::TempDir dir;
  dir.Write("item/alpha.bmp", "a");
  SpriteSearch trailing = LookUpSprites(TableOf({{"1", "alpha"}}), dir / "item\\");
  EXPECT_EQ(trailing.SpritePath(0), dir / "item\\\\alpha.bmp");
  EXPECT_EQ(JoinSpritePath("C:\\game\\item", "alpha.bmp"), "C:\\game\\item\\alpha.bmp");
  EXPECT_EQ(JoinSpritePath("", "alpha.bmp"), "\\alpha.bmp");
}

TEST(LookUpSprites, MissingFolderMarksEverything) {
  test_support::TempDir dir;
  SpriteSearch search = LookUpSprites(TableOf({{"1", "a"}, {"2", "b"}}), dir / "none");
  EXPECT_EQ(search.MissingCount(), 2u);
  EXPECT_EQ(LookUpSprites(ItemTable{}, dir / "none").size(), 0u);
}

}  // namespace
}  // namespace zelbrin
