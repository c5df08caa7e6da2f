/*
 * Checks ReadItemTable from outside, by writing bytes to a file in a temporary folder, reading it
 * back and comparing the table's lists with what those bytes should give. Small tables run as
 * named cases through ReadBytes, which copies the entries out as pairs of strings. Separate tests
 * cover long lines, line numbers, reading twice into one table, and failures. The last test takes
 * the two-thread path and compares its result with a table filled line by line on one thread.
 */
#include "core/item_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/io_error.h"
#include "platform/line_reader.h"
#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

using namespace std::string_literals;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Copies both fields into strings of their own, so the result outlives the table, as ReadBytes
// needs with its local one.
Entries EntriesOf(const ItemTable& table) {
  Entries entries;
  for (size_t i = 0; i < table.IdList.size(); ++i) {
    entries.emplace_back(table.IdList[i], table.SpriteNameList[i]);
  }
  return entries;
}

Entries ReadBytes(const std::string& bytes) {
  test_support::TempDir dir;
  ItemTable table;
  ReadItemTable(NativePath(dir.Write("table.txt", bytes)), table);
  // EntryCount is counted apart from the lists, and EntriesOf indexes the names by the number of
  // Ids, so the three sizes must agree.
  EXPECT_EQ(table.EntryCount, static_cast<int32_t>(table.IdList.size()));
  EXPECT_EQ(table.SpriteNameList.size(), table.IdList.size());
  return EntriesOf(table);
}

// `bytes` is a std::string so that it can hold a NUL, given a literal with the `s` suffix; `name`
// becomes the end of the test's name, where gtest takes no spaces.
struct TableCase {
  const char* name;
  std::string bytes;
  Entries entries;
};

class TableRules : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableRules, ReadsTheExpectedEntries) {
  EXPECT_EQ(ReadBytes(GetParam().bytes), GetParam().entries);
}

// Some literals are split because an escape would swallow what follows: "\x01b" reads b as a hex
// digit, and "\00" is one NUL rather than a NUL and a '0'.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableRules,
    ::testing::Values(
        TableCase{"Empty", "", {}},
        TableCase{"OnlyCommentsAndEmptyLines", "// head\r\n\r\n//\n\n", {}},
        TableCase{"Typical", "100#alpha#\r\n", {{"100", "alpha"}}},
        TableCase{"NoClosingHash", "100#alpha", {{"100", "alpha"}}},
        TableCase{"NoHash", "100\n", {{"100", ""}}},
        TableCase{"EmptyName", "100#\n100##\n", {{"100", ""}, {"100", ""}}},
        TableCase{"EmptyId", "#alpha#\n", {{"", "alpha"}}},
        TableCase{"ThirdFieldIgnored", "100#alpha#beta#\n", {{"100", "alpha"}}},
        TableCase{"SpacesKept", "  100 # alpha #\n", {{"  100 ", " alpha "}}},
        TableCase{"ThreeSpaces", "   \n", {{"   ", ""}}},
        TableCase{"SingleSlashesAreData", "/\n/a\n", {{"/", ""}, {"/a", ""}}},
        TableCase{"IndentedCommentIsData", " //x#y\n", {{" //x", "y"}}},
        TableCase{"SingleHash", "#\n", {{"", ""}}},
        TableCase{"LoneCrDropped", "100#al\rpha#\n", {{"100", "alpha"}}},
        TableCase{"ControlBytesKept",
                  "1\t#a\x01"
                  "b#\n",
                  {{"1\t",
                    "a\x01"
                    "b"}}},
        TableCase{"LeadingNulIgnored",
                  "\0"
                  "100#a#\n2#b\n"s,
                  {{"2", "b"}}},
        TableCase{"NulCutsLine", "100#al\0pha#\n"s, {{"100", "al"}}},
        TableCase{"NulInIdCutsLine",
                  "10\0"
                  "0#alpha#\n"s,
                  {{"10", ""}}},
        TableCase{"Ctrl26EndsTable",
                  "1#a#\n\x1a"
                  "2#b#\n",
                  {{"1", "a"}}},
        TableCase{"Ctrl26InTextEndsLine",
                  "1#a\x1a"
                  "b#\n2#c#\n",
                  {{"1", "a"}, {"2", "c"}}},
        TableCase{"NonUtf8BytesKept", "\xff\xfe#\xb9\xe0\n", {{"\xff\xfe", "\xb9\xe0"}}},
        TableCase{"DuplicatesKept", "1#a#\n1#a#\n", {{"1", "a"}, {"1", "a"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadItemTable, LongLineGivesItsFirst4096Characters) {
  // With "10#" the text is 5000 characters long. Of the 4096 kept, 3 are "10#", which leaves 4093
  // of the name and no closing '#'.
  std::string name(5000 - 3, 'n');
  Entries entries = ReadBytes("10#" + name + "\r\n20#next#\r\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].second, name.substr(0, MaxLineChars - 3));
  EXPECT_EQ(entries[1], (std::pair<std::string, std::string>{"20", "next"}));

  // A byte 26 beyond the 4096th character lies in the skipped part: the table ends.
  entries = ReadBytes("10#" + name + "\x1a" + "\n20#next#\n");
  EXPECT_EQ(entries.size(), 1u);
}

// Each entry knows its line of the file: comments and empty lines count,
// and the skipped rest of a long line is part of its line.
TEST(ReadItemTable, EntriesKnowTheirLines) {
  const struct {
    std::string bytes;
    std::vector<uint32_t> lines;
  } cases[] = {
      {"// head\r\n\r\n1#a#\r\n//\r\n2#b#\r\n", {3, 5}},
      {"1#a\n\n\n2#b", {1, 4}},
      {"1#" + std::string(5000, 'n') + "\r\n2#b#\r\n", {1, 2}},
      {"1#a\x1a"
       "skipped\n2#b\n",
       {1, 2}},
      {"\0"
       "not data\n2#b\n"s,
       {2}},
      {"1#a\r\r\n2#b\r\n", {1, 2}},
  };
  for (const auto& c : cases) {
    test_support::TempDir dir;
    ItemTable table;
    ReadItemTable(NativePath(dir.Write("table.txt", c.bytes)), table);
    // LineList has an allocator of its own, so it is copied into a plain vector to be comparable;
    // the message is cut to 20 bytes because one case has a line of over 5000.
    EXPECT_EQ(std::vector<uint32_t>(table.LineList.begin(), table.LineList.end()), c.lines)
        << c.bytes.substr(0, 20);
  }
}

TEST(ReadItemTable, SecondReadReplacesTheFirst) {
  test_support::TempDir dir;
  ItemTable table;
  ReadItemTable(NativePath(dir.Write("a.txt", "1#a#\n2#b#\n3#c#\n")), table);
  // Shorter than the first file, so that entries left over from it would show.
  ReadItemTable(NativePath(dir.Write("b.txt", "9#z#\n")), table);
  EXPECT_EQ(EntriesOf(table), (Entries{{"9", "z"}}));
  EXPECT_EQ(table.EntryCount, 1);
}

TEST(ReadItemTable, OpenFailureThrowsAndLeavesTheTable) {
  test_support::TempDir dir;
  ItemTable table;
  ReadItemTable(NativePath(dir.Write("a.txt", "1#a#\n")), table);
  std::string missing = dir / "missing.txt";
  try {
    ReadItemTable(NativePath(missing), table);
    FAIL() << "no error";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot open " + missing + ": No such file or directory");
  }
  // ReadItemTable constructs its reader before it clears the lists, so a failure to open leaves
  // the earlier entry in place.
  EXPECT_EQ(EntriesOf(table), (Entries{{"1", "a"}}));
  EXPECT_EQ(table.EntryCount, 1);
}

TEST(ReadItemTable, ReadFailureThrows) {
  test_support::TempDir dir;
  ItemTable table;
  EXPECT_THROW(ReadItemTable(NativePath(dir.path().string()), table), IoError);  // a directory
  EXPECT_EQ(table.EntryCount, 0);
}

// A table big enough to be read in two stages gives the entries and lines
// that its lines give one by one, whatever their kinds and wherever the
// batches end; a byte 26 where a line begins still ends the file.
TEST(ReadItemTable, BigTableGivesTheEntriesOfItsLines) {
  // Built with their lengths: one holds a NUL.
  const std::vector<std::string> kinds = {
      "1#alpha#\r\n", "// comment\n",   "\n",
      "22#beta\n",    "333\n",          std::string("4#nu\0l#\n", 8),
      "5\r5#cr#\n",   "6#ab\x1a#cd#\n", "8#\x1a#\n",
      "#\n",          "9#a#b#c\r\n"};
  const std::string longLine = "7#" + std::string(5000, 'x') + "#\n";
  std::string bytes;
  // A fixed seed gives the same file on every run. The unsigned product wraps modulo 2^32, and the
  // upper bits choose the kind because the low bits of such a sequence repeat after few steps.
  uint32_t state = 1;
  for (size_t n = 1; bytes.size() < 3 * kTwoStagesFrom; ++n) {
    state = state * 1103515245 + 12345;
    bytes += n % 997 == 0 ? longLine : kinds[(state >> 16) % kinds.size()];
  }
  // Kept apart from "\x1a", whose hex escape would take in the digits of "10".
  const std::string tail = "10#after#\n";
  bytes += "\x1a" + tail;  // the file ends before the last line
  test_support::TempDir dir;
  const NativePath path(dir.Write("big.txt", bytes));

  LineReader reader(path, MaxLineChars);
  ItemTable expected;
  std::string_view line;
  ItemEntry entry;
  // The number also goes up on `continue`, so comments and empty lines are counted.
  for (uint32_t number = 1; reader.Next(line); ++number) {
    if (!ParseItemLine(line, entry)) continue;
    expected.IdList.push_back(entry.Id);
    expected.SpriteNameList.push_back(entry.SpriteName);
    expected.LineList.push_back(number);
    ++expected.EntryCount;
  }
  // Over 100000 entries fill more than twelve batches of 8192 lines, so the four batches are
  // reused in turn.
  ASSERT_GT(expected.EntryCount, 100000);
  ItemTable table;
  ReadItemTable(path, table);
  EXPECT_EQ(table.EntryCount, expected.EntryCount);
  EXPECT_TRUE(table.IdList == expected.IdList);
  EXPECT_TRUE(table.SpriteNameList == expected.SpriteNameList);
  EXPECT_TRUE(table.LineList == expected.LineList);
  // No other line has the Id "10", so finding it last would mean that reading went on past the
  // byte 26, which the comparisons above would miss if both reads did so.
  EXPECT_NE(table.IdList[table.IdList.size() - 1], "10");
}

}  // namespace
}  // namespace zelbrin
