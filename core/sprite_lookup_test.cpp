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
    table.LineList.push_back(static_cast<uint32_t>(table.LineList.size() + 1));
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
               {"100", "alpha"},
               {"107", "SUB\\beta"}}),
      folder);
  ASSERT_EQ(search.size(), 9u);
  EXPECT_EQ(search.FoundCount(), 6u);
  EXPECT_EQ(search.MissingCount(), 3u);
  // Found only by ignoring case, in the file's name or in a folder's.
  std::string statuses;
  for (size_t i = 0; i < search.size(); ++i) statuses += "fcm"[static_cast<int>(search.Status(i))];
  EXPECT_EQ(statuses, "fmcffmmfc");
  EXPECT_EQ(search.CaseMismatchCount(), 2u);
  EXPECT_EQ(search.Duplicates().size(), 1u);
  EXPECT_EQ(search.Duplicates().FirstLineOf(7), 1u);
  // Each found bitmap as the file system spells it.
  const std::vector<std::string> files = {"alpha.bmp", "", "Upper.bmp", "sub/beta.bmp", ".bmp",
                                          "",          "", "alpha.bmp", "sub/beta.bmp"};
  for (size_t i = 0; i < search.size(); ++i) EXPECT_EQ(search.File(i), files[i]) << i;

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
  EXPECT_EQ(search.NotFound(), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(LookUpSprites(ItemTable{}, dir / "none").size(), 0u);
}

// A table big enough that its lookups run on two threads, by bytes or in a
// code page: every kind of answer on both sides of the split, and the
// lookups that the listing alone cannot answer (subfolders, symbolic
// links) asked again.
struct BigTableCase {
  const char* name;
  CodePageChoice choice;
  std::string lower;        // a lower-case letter as the table spells it (cp1251 for "д")
  std::string upperOnDisk;  // the letter in upper case and in lower case, as the files spell them
  std::string lowerOnDisk;
};

void PrintTo(const BigTableCase& c, std::ostream* os) { *os << c.name; }

class BigTable : public ::testing::TestWithParam<BigTableCase> {};

TEST_P(BigTable, GivesEachEntryItsOwnAnswer) {
  const BigTableCase& c = GetParam();
  const bool decodes = !c.choice.IsBytes();
  test_support::TempDir dir;
  constexpr size_t kEntries = 40000;
  ItemTable table;
  std::string expected;  // f, c or m per entry
  std::vector<std::string> spelt(kEntries);
  for (size_t i = 0; i < kEntries; ++i) {
    const std::string n = std::to_string(i);
    std::string name = c.lower + n;
    switch (i % 6) {
      case 0:
        dir.Write("item/" + c.upperOnDisk + n + ".bmp", "");
        spelt[i] = c.upperOnDisk + n + ".bmp";
        break;
      case 1: dir.Write("item/" + c.lowerOnDisk + n + ".bmp", ""); break;
      case 2: break;  // missing
      case 3:
        name.insert(0, "Sub\\");
        dir.Write("item/sub/" + c.upperOnDisk + n + ".bmp", "");
        spelt[i] = "sub/" + c.upperOnDisk + n + ".bmp";
        break;
      case 4:  // not cp1251: looked up by its bytes there
        name = "\x98" + n;
        dir.Write("item/\x98" + n + ".bmp", "");
        break;
      case 5:  // a link to a file, or one that leads nowhere
        std::filesystem::create_symlink(dir / (i % 12 == 5 ? "item/" + c.lowerOnDisk + "1.bmp"
                                                           : "item/none.bmp"),
                                        dir.path() / ("item/" + c.lowerOnDisk + n + ".bmp"));
        break;
    }
    // The upper-case letter for the lower-case one, and "sub" for "Sub":
    // found only ignoring case.
    expected += i % 6 == 2 || i % 12 == 11 ? 'm' : i % 6 == 0 || i % 6 == 3 ? 'c' : 'f';
    table.IdList.push_back(n);
    table.SpriteNameList.push_back(name);
    table.LineList.push_back(static_cast<uint32_t>(i + 1));
    ++table.EntryCount;
  }
  SpriteSearch search = LookUpSprites(std::move(table), dir / "item", c.choice);
  std::string found;
  for (size_t i = 0; i < kEntries; ++i) found += "fcm"[static_cast<int>(search.Status(i))];
  EXPECT_EQ(found, expected);
  // The entries not found exactly, those asked again included: the links
  // that lead to a file are found exactly only when asked again.
  std::vector<uint32_t> notFound;
  for (size_t i = 0; i < kEntries; ++i) {
    if (expected[i] != 'f') notFound.push_back(static_cast<uint32_t>(i));
  }
  EXPECT_EQ(search.NotFound(), notFound);
  EXPECT_EQ(search.Decoded() != nullptr, decodes);
  if (decodes) {
    EXPECT_EQ(search.Decoded()->badEntries, (kEntries + 1) / 6);
  }
  for (const size_t i : {0, 1, 3, 5, 19998, 19999, 20001, 20009, 39997}) {
    const std::string n = std::to_string(i);
    const std::string shownLower = decodes ? c.lowerOnDisk : c.lower;
    std::string name = i % 6 == 3 ? "Sub\\" : "";
    name.append(shownLower).append(n);
    EXPECT_EQ(search.SpriteNameText(i), name) << i;
    const std::string file = spelt[i].empty() ? c.lowerOnDisk + n + ".bmp" : spelt[i];
    EXPECT_EQ(search.File(i), file) << i;
    if (decodes) {
      const std::optional<NativePath> native = search.SpriteFile(i);
      ASSERT_TRUE(native) << i;
      EXPECT_EQ(native->Native(), (dir / "item/") + file) << i;
    }
  }
  EXPECT_EQ(search.File(4),
            "\x98"
            "4.bmp");
  if (decodes) {
    EXPECT_EQ(search.SpriteFile(4)->Native(), dir /
                                                  "item/\x98"
                                                  "4.bmp");
    EXPECT_EQ(search.SpriteNameText(20002),
              "\xEF\xBF\xBD"
              "20002");
    EXPECT_FALSE(search.SpriteFile(20000));
  }
}

INSTANTIATE_TEST_SUITE_P(
    LookUpSprites, BigTable,
    ::testing::Values(BigTableCase{"Bytes", {}, "a", "A", "a"},
                      BigTableCase{"Cp1251", CodePageChoice::Fixed(CodePage::kCp1251), "\xe4", "Д",
                                   "д"}),
    [](const ::testing::TestParamInfo<BigTableCase>& info) { return info.param.name; });

// A table whose entries name more folders than the lookups keep, a folder
// of many first and then folders of one entry each, most not on disk:
// each entry still gets the answer of its own folder.
TEST(LookUpSprites, EntriesInManyFoldersEachGetTheirAnswer) {
  test_support::TempDir dir;
  ItemTable table;
  std::string expected;
  const auto add = [&](const std::string& name, char status) {
    table.IdList.push_back(std::to_string(table.IdList.size()));
    table.SpriteNameList.push_back(name);
    table.LineList.push_back(static_cast<uint32_t>(table.LineList.size() + 1));
    ++table.EntryCount;
    expected += status;
  };
  dir.Write("item/sub/x.bmp", "");
  for (int k = 0; k < 200; ++k) {
    if (k % 2 == 0) dir.Write("item/sub/name" + std::to_string(k) + ".bmp", "");
    add("Sub\\name" + std::to_string(k), k % 2 == 0 ? 'c' : 'm');
  }
  for (int k = 0; k < 1500; ++k) {
    if (k % 500 == 0) dir.Write("item/dir" + std::to_string(k) + "/x.bmp", "");
    add("dir" + std::to_string(k) + "\\x", k % 500 == 0 ? 'f' : 'm');
  }
  const SpriteSearch search = LookUpSprites(std::move(table), dir / "item");
  std::string found;
  for (size_t i = 0; i < search.size(); ++i) found += "fcm"[static_cast<int>(search.Status(i))];
  EXPECT_EQ(found, expected);
  EXPECT_EQ(search.File(0), "sub/name0.bmp");
  EXPECT_EQ(search.File(1200), "dir1000/x.bmp");
}

}  // namespace
}  // namespace zelbrin
