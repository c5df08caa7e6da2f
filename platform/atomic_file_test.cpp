#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "platform/io_error.h"
#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

namespace fs = std::filesystem;
using test_support::EntryNames;
using test_support::ReadFileBytes;
using namespace std::string_literals;

class ReplaceFileTest : public ::testing::Test {
 protected:
  test_support::TempDir folder_;
};

TEST_F(ReplaceFileTest, WritesEachLineVerbatimWithCrLfOverALongerFile) {
  const std::string target = folder_.Write("Settings.cfg", std::string(100, 'x'));
  const std::string withNul = "\xff\0b"s;
  const std::array<std::string_view, 4> lines = {"a", "", withNul, "c\r"};

  ReplaceFileWithLines(NativePath(target), lines);

  EXPECT_EQ(ReadFileBytes(target), "a\r\n\r\n\xff\0b\r\nc\r\r\n"s);
  EXPECT_EQ(EntryNames(folder_.path()), std::set<std::string>{"Settings.cfg"});
}

#ifndef _WIN32  // mode bits, symbolic links, inodes and PATH_MAX are POSIX's
TEST_F(ReplaceFileTest, KeepsThePermissionBits) {
  const std::string target = folder_.Write("Settings.cfg", "old");
  fs::permissions(target, fs::perms(0640));

  ReplaceFile(NativePath(target), "new");

  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
  EXPECT_EQ(ReadFileBytes(target), "new");
}

TEST_F(ReplaceFileTest, ReplacesTheFileBehindASymbolicLink) {
  const std::string real = folder_.Write("real.cfg", "old");
  const std::string link = folder_ / "Settings.cfg";
  fs::create_symlink(real, link);

  ReplaceFile(NativePath(link), "new");

  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real), "new");
}

// A folder below `folder` whose path, with "/Settings.cfg", is just short
// of PATH_MAX: the file there can be opened, but the longer name of a
// temporary file beside it cannot be made (ENAMETOOLONG), for root too.
std::string DeepFolder(const fs::path& folder) {
  constexpr size_t kPathMax = 4096;
  constexpr size_t kRoomForName = sizeof("/Settings.cfg") + 2;
  std::string deep = folder.string();
  while (deep.size() + kRoomForName < kPathMax) {
    deep += '/';
    deep.append(std::min<size_t>(200, kPathMax - kRoomForName - deep.size()), 'd');
  }
  fs::create_directories(deep);
  return deep;
}

// When no temporary file can be made beside it, the file itself is
// rewritten: same inode, same permission bits, nothing else in its folder.
TEST_F(ReplaceFileTest, RewritesTheFileInPlaceWhenNoTemporaryFileCanBeMade) {
  const std::string deep = DeepFolder(folder_.path());
  const std::string target = deep + "/Settings.cfg";
  std::ofstream(target) << std::string(100, 'x');
  fs::permissions(target, fs::perms(0640));
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);

  ReplaceFile(NativePath(target), "new");

  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
  EXPECT_EQ(ReadFileBytes(target), "new");
  EXPECT_EQ(EntryNames(deep), std::set<std::string>{"Settings.cfg"});

  // With no file there to rewrite, the reason the temporary file failed.
  const std::string missing = deep + "/Other.cfg";
  try {
    ReplaceFile(NativePath(missing), "new");
    FAIL() << "no IoError";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot write " + missing + ": File name too long");
  }
  EXPECT_EQ(EntryNames(deep), std::set<std::string>{"Settings.cfg"});
}
#endif

struct FailureCase {
  const char* name;
  // Prepares the folder and returns the target's name in it.
  std::function<std::string(const fs::path& folder)> prepare;
  std::string expectedAction;
  std::string expectedReason;
};
void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class ReplaceFileFailureTest : public ReplaceFileTest,
                               public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReplaceFileFailureTest, ThrowsNamingTheTargetAndLeavesTheFolderAsItWas) {
  const std::string target = folder_ / GetParam().prepare(folder_.path());
  const std::set<std::string> before = EntryNames(folder_.path());
  try {
    ReplaceFile(NativePath(target), "new");
    FAIL() << "no IoError";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()),
              GetParam().expectedAction + " " + target + ": " + GetParam().expectedReason);
    EXPECT_EQ(error.path(), target);
  }
  EXPECT_EQ(EntryNames(folder_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceFileFailureTest,
    ::testing::Values(
        FailureCase{"MissingFolder", [](const fs::path&) { return "missing/Settings.cfg"s; },
                    "cannot write", "No such file or directory"},
        FailureCase{"ParentIsAFile",
                    [](const fs::path& folder) {
                      std::ofstream(folder / "file") << "x";
                      return "file/Settings.cfg"s;
                    },
                    "cannot write", "Not a directory"},
        FailureCase{"TargetIsADirectory",
                    [](const fs::path& folder) {
                      fs::create_directories(folder / "Settings.cfg" / "inner");
                      return "Settings.cfg"s;
                    },
                    "cannot replace", "Is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelbrin
