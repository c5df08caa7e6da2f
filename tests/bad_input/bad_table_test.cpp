// Item tables that no user means to give: each is read by ReadItemTable in a
// child process (so that a crash or a hang fails one case) and checked end to
// end through zelbrin-check. None may crash or hang, each gets its one clear
// outcome, and nothing in its folder changes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/item_table.h"
#include "platform/path_resolver.h"
#include "tests/bad_input/bad_input.h"
#include "tests/fuzz/input_checks.h"
#include "tests/temp_dir.h"

namespace zelbrin::test_support {
namespace {

namespace fs = std::filesystem;

constexpr size_t kHugeLineBytes = 100 << 20;
const std::string kCsvHeader = "number,id,sprite,status,path,line,file,note\n";

// What ReadItemTable made of the file: its entries as "Id#SpriteName", one a
// line, or what broke one of the reader's promises.
std::string ReadOutcome(const std::string& path) {
  ItemTable table;
  ReadItemTable(ResolvePath(path).path, table);  // the path text, resolved as the program does
  if (std::string fault = ItemTableFault(table); !fault.empty()) return "fault: " + fault;
  std::string entries;
  for (size_t i = 0; i < table.IdList.size(); ++i) {
    entries += std::string(table.IdList[i]) + "#" + std::string(table.SpriteNameList[i]) + "\n";
  }
  return entries;
}

struct BadTable {
  const char* name;
  // Makes the input in the folder and returns the table's path text.
  std::function<std::string(const TempDir&)> make;
  Rights rights;
  std::string read;      // what ReadOutcome gives; {path} is the table's path text
  int exitCode;          // of zelbrin-check --items DIR/item --table PATH --format csv
  std::string out, err;  // what it prints
};
void PrintTo(const BadTable& row, std::ostream* out) { *out << row.name; }

std::string WriteHugeLine(const TempDir& dir) {
  std::string path = dir / "huge.txt";
  std::ofstream file(path, std::ios::binary);
  file << "7#";
  const std::string chunk(1 << 20, 'a');
  for (size_t written = 2; written < kHugeLineBytes; written += chunk.size()) {
    file.write(chunk.data(),
               static_cast<std::streamsize>(std::min(chunk.size(), kHugeLineBytes - written)));
  }
  return path;
}

const std::string kFirst4094 = std::string(4094, 'a');

const BadTable kBadTables[] = {
    {"Directory",
     [](const TempDir& dir) {
       fs::create_directory(dir / "table.txt");
       return dir / "table.txt";
     },
     Rights::kOwn, "throws: cannot read {path}: Is a directory", 2, "",
     "zelbrin-check: table file not found: {path}\n"},
    {"NoReadPermission",
     [](const TempDir& dir) {
       std::string path = dir.Write("table.txt", "1#a#\n");
       fs::permissions(path, fs::perms::none);
       return path;
     },
     Rights::kRestricted, "throws: cannot open {path}: Permission denied", 2, "",
     "zelbrin-check: cannot open {path}: Permission denied\n"},
    {"OneLineOf100MBWithoutLineEnd", WriteHugeLine, Rights::kOwn, "7#" + kFirst4094 + "\n", 1,
     kCsvHeader + "0,7," + kFirst4094 + ".bmp,missing,,1,,\n", ""},
    {"BackslashesAndNonUtf8BytesInPath",
     [](const TempDir& dir) {
       dir.Write("d\xff\xfe/t\xe9.txt", "1#a#\n");
       return dir.path().string() + "\\d\xff\xfe\\T\xe9.TXT";
     },
     Rights::kOwn, "1#a\n", 1, kCsvHeader + "0,1,a.bmp,missing,,1,,\n", ""},
    {"BackslashInANameOnDisk",  // the path text's '\' separates: no such file
     [](const TempDir& dir) {
       dir.Write("a\\b.txt", "1#a#\n");
       return dir / "a\\b.txt";
     },
     Rights::kOwn, "throws: cannot open {path}: No such file or directory", 2, "",
     "zelbrin-check: table file not found: {path}\n"},
    {"Fifo",  // opening it for reading would wait for a writer
     [](const TempDir& dir) {
       ::mkfifo((dir / "table.txt").c_str(), 0644);
       return dir / "table.txt";
     },
     Rights::kOwn, "throws: cannot open {path}: Invalid argument", 2, "",
     "zelbrin-check: table file not found: {path}\n"},
    {"EndlessDevice", [](const TempDir&) { return std::string("/dev/zero"); }, Rights::kOwn,
     "throws: cannot open {path}: Invalid argument", 2, "",
     "zelbrin-check: table file not found: {path}\n"},
};

class BadTableTest : public ::testing::TestWithParam<BadTable> {
 protected:
  TempDir dir_;
};

TEST_P(BadTableTest, HasItsOneOutcomeAndChangesNothing) {
  const BadTable& row = GetParam();
  fs::create_directory(dir_ / "item");
  const std::string path = row.make(dir_);
  OpenToEveryone(dir_.path().string());
  const auto before = SnapshotOf(dir_.path());

  const std::string read = RunInChild([&] { return ReadOutcome(path); }, row.rights);
  if (read == kCannotRestrict) GTEST_SKIP() << read;
  EXPECT_EQ(read, WithPath(row.read, path));

  const ProcessResult check = RunProgram(
      ZELBRIN_CHECK_EXE,
      {"--items", dir_ / "item", "--table", path, "--format", "csv", "--code-page", "bytes"},
      row.rights);
  if (check.err.starts_with("setpriv:")) GTEST_SKIP() << check.err;
  EXPECT_EQ(check.exitCode, row.exitCode);
  EXPECT_EQ(check.out, row.out);
  EXPECT_EQ(check.err, WithPath(row.err, path));

  EXPECT_EQ(SnapshotOf(dir_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadTableTest, ::testing::ValuesIn(kBadTables),
                         [](const auto& info) { return std::string(info.param.name); });

// An items folder that may be entered but not listed would make every sprite
// missing; the check cannot run instead.
TEST(BadItemsFolder, OneThatCannotBeListedStopsTheCheck) {
  TempDir dir;
  dir.Write("item/a.bmp", "a");
  const std::string table = dir.Write("table.txt", "1#a#\n2#b#\n");
  OpenToEveryone(dir.path().string());
  fs::permissions(dir.path() / "item", fs::perms(0311));
  const std::string items = dir / "item";
  const ProcessResult check =
      RunProgram(ZELBRIN_CHECK_EXE, {"--items", items, "--table", table, "--code-page", "bytes"},
                 Rights::kRestricted);
  if (check.err.starts_with("setpriv:")) GTEST_SKIP() << check.err;
  EXPECT_EQ(check.exitCode, 2);
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.err, "zelbrin-check: cannot list " + items + ": Permission denied\n");
}

// Tables of random bytes, some over every byte value and some over the bytes
// that the line rules care about, from empty to several reader blocks.
struct RandomTable {
  size_t size;
  bool formatBytesOnly;
  unsigned seed;
};
void PrintTo(const RandomTable& row, std::ostream* out) {
  *out << row.size << (row.formatBytesOnly ? " format" : " any") << " bytes, seed " << row.seed;
}

std::string RandomBytes(const RandomTable& row) {
  static constexpr char kFormatBytes[] = {'#', '/', '\r', '\n', '\x1a', '\0', 'a', 'B'};
  std::mt19937 random(row.seed);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<size_t> formatByte(0, sizeof kFormatBytes - 1);
  std::string bytes(row.size, '\0');
  for (char& c : bytes) {
    c = row.formatBytesOnly ? kFormatBytes[formatByte(random)] : static_cast<char>(anyByte(random));
  }
  return bytes;
}

std::vector<RandomTable> RandomTables() {
  std::vector<RandomTable> rows;
  unsigned seed = 1;
  for (size_t size : {size_t{0}, size_t{1}, size_t{100}, size_t{4097}, size_t{65536},
                      (size_t{1} << 20) + 3, size_t{3} << 20}) {
    for (bool formatBytesOnly : {false, true}) rows.push_back({size, formatBytesOnly, seed++});
  }
  return rows;
}

class RandomTableTest : public ::testing::TestWithParam<RandomTable> {
 protected:
  TempDir dir_;
};

TEST_P(RandomTableTest, KeepsTheReadersPromisesAndChecks) {
  const std::string bytes = RandomBytes(GetParam());
  const std::string path = dir_.Write("table.txt", bytes);
  fs::create_directory(dir_ / "item");
  const auto before = SnapshotOf(dir_.path());

  EXPECT_EQ(RunInChild([&] { return CheckItemTableBytes(bytes); }, Rights::kOwn), "");
  const std::string read = RunInChild([&] { return ReadOutcome(path); }, Rights::kOwn);
  ASSERT_FALSE(read.starts_with("fault: ") || read.starts_with("throws: ")) << read;
  const size_t entries = static_cast<size_t>(std::count(read.begin(), read.end(), '\n'));

  // No field holds a line end, so every entry is one CSV row, and all are
  // missing from the empty items folder.
  const ProcessResult check = RunProgram(
      ZELBRIN_CHECK_EXE,
      {"--items", dir_ / "item", "--table", path, "--format", "csv", "--code-page", "bytes"},
      Rights::kOwn);
  EXPECT_EQ(check.exitCode, entries == 0 ? 0 : 1);
  EXPECT_EQ(static_cast<size_t>(std::count(check.out.begin(), check.out.end(), '\n')), entries + 1);
  EXPECT_EQ(check.err, "");

  EXPECT_EQ(SnapshotOf(dir_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RandomTableTest, ::testing::ValuesIn(RandomTables()));

}  // namespace
}  // namespace zelbrin::test_support
