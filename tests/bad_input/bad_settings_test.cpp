// Settings files and folders that get in the way: each is read and saved
// with the settings code in a child process and through zelbrin-check. None
// may crash or hang, each gets its one clear outcome, and no file in the
// folder is lost, changed or left half-written.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "tests/bad_input/bad_input.h"
#include "tests/settings_bytes.h"
#include "tests/temp_dir.h"

namespace zelbrin::test_support {
namespace {

namespace fs = std::filesystem;

constexpr char kUntouched[] = "untouched";
const std::string kOldSettings = SettingsFileBytes("C:\\old\\item", "C:\\old\\table.txt");

std::string ReadOutcome(const std::string& path) {
  std::string value = kUntouched;
  ReadSetting(path, kItemsDirectoryKey, value);
  return value;
}

std::string SaveOutcome(const std::string& path) {
  if (WriteSettings(path, "C:\\new\\item", "C:\\new\\table.txt") == EnsureResult::kCannotCreate) {
    return "report " + std::string(kSettingsInfoCaption) + ": " + CannotCreateReport();
  }
  return "saved";
}

// What zelbrin-check prints on stderr, and its exit code 2: the check cannot run.
struct CliError {
  std::vector<std::string> arguments;  // after --settings PATH; {dir} is the temp folder
  std::string err;                     // {path} is the settings path
};

struct BadSettings {
  const char* name;
  // Makes the folder's contents and returns the settings file's path.
  std::function<std::string(const TempDir&)> make;
  Rights rights;
  std::string read;                 // ReadSetting of ItemsDirectory into "untouched"
  std::optional<std::string> save;  // WriteSettings
  std::vector<CliError> cli;
};
void PrintTo(const BadSettings& row, std::ostream* out) { *out << row.name; }

// A folder that its files can be read from but nothing can be written to,
// holding the old settings when `withFile`.
std::string ReadOnlyFolder(const TempDir& dir, bool withFile) {
  fs::create_directory(dir / "ro");
  if (withFile) dir.Write("ro/Settings.cfg", kOldSettings);
  fs::permissions(dir / "ro",
                  fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  return dir / "ro/Settings.cfg";
}

const std::vector<std::string> kSaveArguments = {"--items", "{dir}/item", "--table",
                                                 "{dir}/table.txt", "--save"};
const std::string kCannotCreate =
    "zelbrin-check: Error 4294967295: cannot create settings file {path}\n";

const BadSettings kBadSettings[] = {
    {"NoReadPermission",
     [](const TempDir& dir) {
       std::string path = dir.Write("Settings.cfg", kOldSettings);
       fs::permissions(path, fs::perms::none);
       return path;
     },
     Rights::kRestricted,
     "throws: cannot open {path}: Permission denied",
     std::nullopt,
     {{{"--items", "{dir}/item"}, "zelbrin-check: cannot open {path}: Permission denied\n"}}},
    {"DirectoryNamedSettingsCfg",
     [](const TempDir& dir) {
       fs::create_directory(dir / "Settings.cfg");
       return dir / "Settings.cfg";
     },
     Rights::kOwn,
     kUntouched,
     "report Info: Error 4294967295",
     {{{"--items", "{dir}/item"},
       "zelbrin-check: no table file given: pass --table or set TableDirectory in {path}\n"},
      {kSaveArguments, kCannotCreate}}},
    {"FifoNamedSettingsCfg",  // opening it for reading would wait for a writer
     [](const TempDir& dir) {
       ::mkfifo((dir / "Settings.cfg").c_str(), 0644);
       return dir / "Settings.cfg";
     },
     Rights::kOwn,
     kUntouched,
     "report Info: Error 4294967295",
     {{kSaveArguments, kCannotCreate}}},
    {"FolderNotWritableWithFile",
     [](const TempDir& dir) { return ReadOnlyFolder(dir, true); },
     Rights::kRestricted,
     "C:\\old\\item",
     "throws: cannot write {path}: Permission denied",
     {{kSaveArguments, "zelbrin-check: cannot write {path}: Permission denied\n"}}},
    {"FolderNotWritableWithoutFile",
     [](const TempDir& dir) { return ReadOnlyFolder(dir, false); },
     Rights::kRestricted,
     kUntouched,
     "report Info: Error 4294967295",
     {{kSaveArguments, kCannotCreate}}},
};

class BadSettingsTest : public ::testing::TestWithParam<BadSettings> {
 protected:
  TempDir dir_;
};

TEST_P(BadSettingsTest, HasItsOneOutcomeAndLosesNothing) {
  const BadSettings& row = GetParam();
  dir_.Write("table.txt", "1#a#\n");
  fs::create_directory(dir_ / "item");
  const std::string path = row.make(dir_);
  OpenToEveryone(dir_.path().string());
  const auto before = SnapshotOf(dir_.path());

  const std::string read = RunInChild([&] { return ReadOutcome(path); }, row.rights);
  if (read == kCannotRestrict) GTEST_SKIP() << read;
  EXPECT_EQ(read, WithPath(row.read, path));
  if (row.save) {
    EXPECT_EQ(RunInChild([&] { return SaveOutcome(path); }, row.rights), WithPath(*row.save, path));
  }
  for (const CliError& cli : row.cli) {
    std::vector<std::string> arguments = {"--settings", path};
    for (const std::string& argument : cli.arguments) {
      arguments.push_back(argument.starts_with("{dir}") ? dir_.path().string() + argument.substr(5)
                                                        : argument);
    }
    const ProcessResult check = RunProgram(ZELBRIN_CHECK_EXE, arguments, row.rights);
    if (check.err.starts_with("setpriv:")) GTEST_SKIP() << check.err;
    EXPECT_EQ(check.exitCode, 2) << arguments.back();
    EXPECT_EQ(check.out, "") << arguments.back();
    EXPECT_EQ(check.err, WithPath(cli.err, path)) << arguments.back();
  }

  EXPECT_EQ(SnapshotOf(dir_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSettingsTest, ::testing::ValuesIn(kBadSettings),
                         [](const auto& info) { return std::string(info.param.name); });

// A shared install folder that its users may not write to, with a
// Settings.cfg that they may: no temporary file can be made beside the file,
// so the save rewrites the file itself, through the settings code and
// through zelbrin-check --save, and leaves nothing else behind.
TEST(SharedFolder, WritableSettingsCfgInAReadOnlyFolderIsRewrittenInPlace) {
  TempDir dir;
  dir.Write("table.txt", "1#a#\n");
  dir.Write("item/a.bmp", "BM");
  const std::string path = ReadOnlyFolder(dir, true);
  fs::permissions(path, fs::perms(0666));
  OpenToEveryone(dir.path().string());
  const auto names = EntryNames(dir.path());

  const std::string save = RunInChild([&] { return SaveOutcome(path); }, Rights::kRestricted);
  if (save == kCannotRestrict) GTEST_SKIP() << save;
  EXPECT_EQ(save, "saved");
  EXPECT_EQ(ReadFileBytes(path), SettingsFileBytes("C:\\new\\item", "C:\\new\\table.txt"));

  const std::string items = dir / "item";
  const std::string table = dir / "table.txt";
  const ProcessResult check =
      RunProgram(ZELBRIN_CHECK_EXE,
                 {"--settings", path, "--items", items, "--table", table, "--save"},
                 Rights::kRestricted);
  if (check.err.starts_with("setpriv:")) GTEST_SKIP() << check.err;
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(ReadFileBytes(path), SettingsFileBytes(items, table));
  EXPECT_EQ(EntryNames(dir.path()), names);
}

}  // namespace
}  // namespace zelbrin::test_support
