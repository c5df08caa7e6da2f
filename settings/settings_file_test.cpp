#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "platform/io_error.h"
#include "tests/settings_bytes.h"
#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

namespace fs = std::filesystem;
using test_support::EntryNames;
using test_support::ReadFileBytes;
using test_support::SettingsFileBytes;
using namespace std::string_literals;

constexpr char kUntouched[] = "untouched";
const std::string kFailedCreationReport = "Info: Error 4294967295";

// Keeps the report a front end shows for each outcome of the settings code.
class RecordingReporter {
 public:
  EnsureResult operator()(EnsureResult result) {
    if (result == EnsureResult::kCannotCreate) {
      reports.push_back(std::string(kSettingsInfoCaption) + ": " + CannotCreateReport());
    }
    return result;
  }
  std::vector<std::string> reports;
};

class SettingsFileTest : public ::testing::Test {
 protected:
  test_support::TempDir folder_;
  const std::string path_ = folder_ / "Settings.cfg";
  RecordingReporter reporter_;
};

struct ReadCase {
  const char* name;
  std::optional<std::string> file;  // none: no file at all
  std::string_view key;
  std::string expected;
};
void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.name; }

class ReadSettingTest : public SettingsFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadSettingTest, FindsTheValueOfTheFirstMatchingLine) {
  if (GetParam().file) folder_.Write("Settings.cfg", *GetParam().file);
  std::string value = kUntouched;
  ReadSetting(path_, GetParam().key, value);
  EXPECT_EQ(value, GetParam().expected);
}

// Several keys in one pass give what each key gives alone, with the same
// "untouched" rule, a key listed twice included.
TEST_P(ReadSettingTest, ReadSettingsGivesEachKeyWhatReadSettingGives) {
  if (GetParam().file) folder_.Write("Settings.cfg", *GetParam().file);
  const std::string_view keys[] = {kItemsDirectoryKey, kTableDirectoryKey, GetParam().key};
  std::string values[3] = {kUntouched, kUntouched, kUntouched};
  const SettingLookup lookups[] = {
      {keys[0], &values[0]}, {keys[1], &values[1]}, {keys[2], &values[2]}};
  ReadSettings(path_, lookups);
  for (int k = 0; k < 3; ++k) {
    std::string alone = kUntouched;
    ReadSetting(path_, keys[k], alone);
    EXPECT_EQ(values[k], alone) << keys[k];
  }
  EXPECT_EQ(values[2], GetParam().expected);
}

constexpr std::string_view kItems = kItemsDirectoryKey;
constexpr std::string_view kTable = kTableDirectoryKey;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadSettingTest,
    ::testing::Values(
        ReadCase{"NoFile", std::nullopt, kItems, kUntouched},
        ReadCase{"EmptyFile", "", kItems, kUntouched},
        ReadCase{"CtrlZFirst", "\x1aItemsDirectory=x\r\n", kItems, kUntouched},
        ReadCase{"EofFirst", "EOF!\r\nItemsDirectory=x\r\n", kItems, kUntouched},
        ReadCase{"EofBeforeKey", "//c\r\nEOF!\r\nItemsDirectory=x\r\n", kItems, ""},
        ReadCase{"NoMatchingLine", "//ItemsDirectory=x\r\n \r\nItemsDirectory\r\n", kItems, ""},
        ReadCase{"ItemsAfterTable", "TableDirectory=t\r\nItemsDirectory=i\r\n", kItems, "i"},
        ReadCase{"TableBeforeItems", "TableDirectory=t\r\nItemsDirectory=i\r\n", kTable, "t"},
        ReadCase{"OtherCase", "itemsdirectory=x\r\n", kItems, ""},
        ReadCase{"LeadingSpace", " ItemsDirectory=x\r\n", kItems, ""},
        ReadCase{"SpaceBeforeEquals", "ItemsDirectory =x\r\n", kItems, ""},
        ReadCase{"LongerKeyThenKey", "ItemsDirectoryX=x\r\nItemsDirectory=y\r\n", kItems, "y"},
        ReadCase{"KeyPrefix", "Items=x\r\n", kItems, ""},
        ReadCase{"NoEqualsThenKey", "ItemsDirectory\r\nItemsDirectory=later\r\n", kItems, "later"},
        ReadCase{"FirstWins", "ItemsDirectory=a\r\nItemsDirectory=b\r\n", kItems, "a"},
        ReadCase{"FirstWinsWhenEmpty", "ItemsDirectory=\r\nItemsDirectory=b\r\n", kItems, ""},
        ReadCase{"EqualsInValue", "ItemsDirectory=C:\\a=b\r\n", kItems, "C:\\a=b"},
        ReadCase{"EqualsOnly", "ItemsDirectory==\r\n", kItems, "="},
        ReadCase{"EqualsAtEnd", "ItemsDirectory=ab=\r\n", kItems, "ab="},
        ReadCase{"DoubleEquals", "ItemsDirectory=a==b\r\n", kItems, "a==b"},
        ReadCase{"SpacesAtBothEnds", "ItemsDirectory=  a b  \r\n", kItems, "  a b  "},
        ReadCase{"LongValue", "ItemsDirectory=" + std::string(5000, 'v') + "\r\n", kItems,
                 std::string(5000, 'v')},
        ReadCase{"NulEndsValue", "ItemsDirectory=ab\0cd\r\n"s, kItems, "ab"},
        ReadCase{"NulInKey", "Items\0Directory=x\r\nItemsDirectory=y\r\n"s, kItems, "y"},
        ReadCase{"NonUtf8", "ItemsDirectory=\xc0\xff\xe9t\r\n", kItems, "\xc0\xff\xe9t"},
        ReadCase{"LfAndNoFinalLineEnd", "//x\nItemsDirectory=a\\b", kItems, "a\\b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, WriterWritesExactlySixCrLfLinesAndReplacesTheFileWhole) {
  reporter_(WriteSettings(path_, "C:\\a=b", ""));
  EXPECT_EQ(ReadFileBytes(path_), SettingsFileBytes("C:\\a=b", ""));

  reporter_(WriteSettings(path_, "i", "t"));
  EXPECT_EQ(ReadFileBytes(path_), SettingsFileBytes("i", "t"));
  EXPECT_EQ(EntryNames(folder_.path()), std::set<std::string>{"Settings.cfg"});
  EXPECT_TRUE(reporter_.reports.empty());
}

// Files written by the fixture script: the six lines alone, and with the
// code page's line after them. Each reads back and is written again byte
// for byte.
TEST_F(SettingsFileTest, CodePageLineRoundTripsAndLeavesTheSixLinesAlone) {
  for (const std::string name : {"six_lines.cfg", "seven_lines.cfg"}) {
    const std::string fixture =
        ReadFileBytes(std::string(ZELBRIN_CODE_PAGE_FIXTURES) + "/settings/" + name);
    ASSERT_FALSE(fixture.empty()) << name;
    folder_.Write("Settings.cfg", fixture);
    std::string items, table, codePage = "untouched";
    const SettingLookup lookups[] = {
        {kItemsDirectoryKey, &items}, {kTableDirectoryKey, &table}, {kCodePageKey, &codePage}};
    ReadSettings(path_, lookups);
    EXPECT_EQ(items, "C:\\game\\item");
    EXPECT_EQ(table, "C:\\game\\table.txt");
    EXPECT_EQ(codePage, name == "six_lines.cfg" ? "" : "cp1251");
    reporter_(WriteSettings(path_, items, table, codePage));
    EXPECT_EQ(ReadFileBytes(path_), fixture) << name;
    EXPECT_EQ(ReadFileBytes(path_).substr(0, SettingsFileBytes(items, table).size()),
              SettingsFileBytes(items, table));
  }
  EXPECT_TRUE(reporter_.reports.empty());
}

TEST_F(SettingsFileTest, MoreLinesFollowTheSixInOrderLeavingOutEmptyValues) {
  const SettingLine more[] = {{kCodePageKey, ""},
                              {kZoomKey, "3"},
                              {kMagentaTransparentKey, "1\r\nItemsDirectory=/x"}};
  reporter_(WriteSettings(path_, "i", "t", more));
  EXPECT_EQ(ReadFileBytes(path_),
            SettingsFileBytes("i", "t") + "Zoom=3\r\nMagentaTransparent=1\r\n");
  std::string zoom, magenta;
  const SettingLookup lookups[] = {{kZoomKey, &zoom}, {kMagentaTransparentKey, &magenta}};
  ReadSettings(path_, lookups);
  EXPECT_EQ(zoom, "3");
  EXPECT_EQ(magenta, "1");
  EXPECT_TRUE(reporter_.reports.empty());
}

TEST_F(SettingsFileTest, WriterUsesAFileWhoseNameDiffersOnlyInCase) {
  const std::string lowerCase = folder_.Write("settings.cfg", "old");
  reporter_(WriteSettings(path_, "i", "t"));
  EXPECT_EQ(ReadFileBytes(lowerCase), SettingsFileBytes("i", "t"));
  EXPECT_EQ(EntryNames(folder_.path()), std::set<std::string>{"settings.cfg"});
}

// A value ends at its first line break or byte 26, so that the file keeps
// its six lines whatever a caller passes.
TEST_F(SettingsFileTest, WriterCutsAValueAtItsFirstLineBreak) {
  const struct {
    std::string given, written;
  } cases[] = {
      {"/tmp/x\nTableDirectory=/etc/passwd", "/tmp/x"},
      {"/from/a/terminal\n", "/from/a/terminal"},
      {"C:\\dos\r\n", "C:\\dos"},
      {"a\rb", "a"},
      {"a\x1a"
       "b\nc",
       "a"},
      {"\nall after a break", ""},
  };
  for (const auto& c : cases) {
    reporter_(WriteSettings(path_, c.given, "t" + c.given));
    EXPECT_EQ(ReadFileBytes(path_), SettingsFileBytes(c.written, "t" + c.written)) << c.given;
  }
}

class RoundTripTest : public SettingsFileTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(RoundTripTest, ReadsBackWhatWasWritten) {
  reporter_(WriteSettings(path_, GetParam(), "table:" + GetParam()));
  std::string items = kUntouched;
  std::string table = kUntouched;
  ReadSetting(path_, kItemsDirectoryKey, items);
  ReadSetting(path_, kTableDirectoryKey, table);
  EXPECT_EQ(items, GetParam());
  EXPECT_EQ(table, "table:" + GetParam());
}

INSTANTIATE_TEST_SUITE_P(AwkwardValues, RoundTripTest,
                         ::testing::Values("", "C:\\a=b", "=", "a=", "==x==", "  both ends  ",
                                           std::string(5000, 'w'), "\xc0\xff\x80\xfe", "\\..\\item",
                                           "\\\\server\\share\\", "EOF!"));

struct UnwritableCase {
  const char* name;
  // Prepares the folder and returns the settings file's name in it.
  std::function<std::string(const fs::path& folder)> prepare;
  bool rootMayWrite;
};
void PrintTo(const UnwritableCase& row, std::ostream* out) { *out << row.name; }

class UnwritableTest : public SettingsFileTest,
                       public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritableTest, ReportsTheFailedCreationAndWritesNothing) {
  if (GetParam().rootMayWrite && ::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  const std::string path = folder_ / GetParam().prepare(folder_.path());
  const std::set<std::string> before = EntryNames(folder_.path());

  EXPECT_EQ(reporter_(EnsureFileExists(path)), EnsureResult::kCannotCreate);
  reporter_(WriteSettings(path, "i", "t"));

  EXPECT_EQ(reporter_.reports,
            std::vector<std::string>({kFailedCreationReport, kFailedCreationReport}));
  EXPECT_EQ(EntryNames(folder_.path()), before);
  std::string value = kUntouched;
  ReadSetting(path, kItemsDirectoryKey, value);
  EXPECT_EQ(value, kUntouched);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableTest,
    ::testing::Values(
        UnwritableCase{"FolderMissing", [](const fs::path&) { return "missing/Settings.cfg"s; },
                       false},
        UnwritableCase{"ParentIsAFile",
                       [](const fs::path& folder) {
                         std::ofstream(folder / "file") << "x";
                         return "file/Settings.cfg"s;
                       },
                       false},
        UnwritableCase{"DirectoryNamedSettingsCfg",
                       [](const fs::path& folder) {
                         fs::create_directories(folder / "Settings.cfg");
                         std::ofstream(folder / "Settings.cfg" / "inner") << "x";
                         return "Settings.cfg"s;
                       },
                       false},
        UnwritableCase{"ReadOnlyFolder",
                       [](const fs::path& folder) {
                         fs::create_directories(folder / "locked");
                         fs::permissions(folder / "locked", fs::perms(0555));
                         return "locked/Settings.cfg"s;
                       },
                       true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, EnsureFileExistsCreatesAMissingFileEmptyAndKeepsAnExistingOne) {
  EXPECT_EQ(reporter_(EnsureFileExists(path_)), EnsureResult::kCreated);
  EXPECT_TRUE(fs::is_regular_file(path_));
  EXPECT_EQ(ReadFileBytes(path_), "");

  const std::string existing = folder_.Write("Other.cfg", "kept");
  EXPECT_EQ(reporter_(EnsureFileExists(existing)), EnsureResult::kExisted);
  EXPECT_EQ(ReadFileBytes(existing), "kept");
  EXPECT_TRUE(reporter_.reports.empty());
}

// Lets this process grow no file past `bytes`: a larger write then fails
// with EFBIG, for root too, the way a full disk fails it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    active_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedHandler_);
  }
  bool Active() const { return active_; }

 private:
  rlimit saved_{};
  bool active_ = false;
  void (*savedHandler_)(int) = SIG_DFL;
};

TEST_F(SettingsFileTest, FailedSaveKeepsTheOldSettings) {
  reporter_(WriteSettings(path_, "old items", "old table"));
  const std::string old = ReadFileBytes(path_);
  try {
    FileSizeLimit limit(old.size());
    ASSERT_TRUE(limit.Active());
    reporter_(WriteSettings(path_, "new and longer items", "new and longer table"));
    FAIL() << "no IoError";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot write " + path_ + ": File too large");
  }
  EXPECT_EQ(ReadFileBytes(path_), old);
  EXPECT_EQ(EntryNames(folder_.path()), std::set<std::string>{"Settings.cfg"});
}

// A comment line of 100 MB, with a byte 26 in it that ends only its text,
// is passed over without being held; a matching line is read whole however
// long its value, here a few MiB across the reader's blocks.
TEST_F(SettingsFileTest, HugeLinesThatCannotMatchAreReadPastAndValuesWhole) {
  constexpr size_t kCommentBytes = 100'000'000;
  const std::string longValue(3 << 20, 'v');
  {
    std::ofstream out(path_, std::ios::binary);
    std::string comment = "//" + std::string(kCommentBytes / 2, 'c') + "\x1a";
    out << comment << comment.substr(0, comment.size() - 1) << "\r\n";
    out << "ItemsDirectoryX" << std::string(kCommentBytes / 4, '=') << "\r\n";
    out << "ItemsDirectory=" << longValue << "\r\nTableDirectory=t\r\n";
  }
  std::string items = kUntouched;
  std::string table = kUntouched;
  const SettingLookup lookups[] = {{kItemsDirectoryKey, &items}, {kTableDirectoryKey, &table}};
  ReadSettings(path_, lookups);
  EXPECT_EQ(items.size(), longValue.size());
  EXPECT_EQ(items, longValue);
  EXPECT_EQ(table, "t");
}

TEST(SettingsPathTest, IsSettingsCfgBesideTheRunningExecutable) {
  const fs::path path = SettingsPath().Native();
  EXPECT_EQ(path.filename(), "Settings.cfg");
  const fs::directory_iterator folder(path.parent_path());
  EXPECT_TRUE(std::any_of(begin(folder), end(folder), [](const fs::directory_entry& entry) {
    return fs::equivalent(entry.path(), "/proc/self/exe");
  }));
}

}  // namespace
}  // namespace zelbrin
