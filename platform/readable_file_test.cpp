#include "platform/readable_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <functional>
#include <string>

#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

using test_support::TempDir;

struct OpenCase {
  const char* name;
  // Makes the entry in the folder and returns its native path.
  std::function<std::string(const TempDir&)> make;
  ReadableFile::Accept accept;
  int error;
  bool refused;
};
void PrintTo(const OpenCase& row, std::ostream* out) { *out << row.name; }

class ReadableFileTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ReadableFileTest, OpensOnlyWhatTheRuleAccepts) {
  TempDir dir;
  const ReadableFile file(NativePath(GetParam().make(dir)), GetParam().accept);
  EXPECT_EQ(file.Error(), GetParam().error);
  EXPECT_EQ(file.Refused(), GetParam().refused);
  EXPECT_EQ(file.IsOpen(), GetParam().error == 0);
}

const auto kFile = [](const TempDir& dir) { return dir.Write("a.bmp", "abc"); };
const auto kFolder = [](const TempDir& dir) { return dir / ""; };
#ifndef _WIN32
// Opening a FIFO for reading would wait for a writer without the non-blocking open.
const auto kFifo = [](const TempDir& dir) {
  ::mkfifo((dir / "pipe").c_str(), 0600);
  return dir / "pipe";
};
#endif
constexpr auto kRegular = ReadableFile::Accept::kRegularFile;
constexpr auto kOrFolder = ReadableFile::Accept::kRegularFileOrDirectory;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadableFileTest,
    ::testing::Values(OpenCase{"RegularFile", kFile, kRegular, 0, false},
                      OpenCase{"Missing", [](const TempDir& dir) { return dir / "none"; }, kRegular,
                               ENOENT, false},
                      OpenCase{"Directory", kFolder, kRegular, EINVAL, true},
                      OpenCase{"DirectoryWhenAllowed", kFolder, kOrFolder, 0, false}
#ifndef _WIN32  // FIFOs and devices in folders are POSIX's
                      ,
                      OpenCase{"Fifo", kFifo, kOrFolder, EINVAL, true},
                      OpenCase{"Device", [](const TempDir&) { return std::string("/dev/zero"); },
                               kOrFolder, EINVAL, true}
#endif
                      ),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadableFile, StampTellsStatesApartAndKeepsTheErrorOfAMissingFile) {
  TempDir dir;
  const NativePath path(dir.Write("a.bmp", "abc"));
  FileStamp opened;
  {
    // Closed before the file changes: while it is open, Windows lets no
    // one else write it.
    const ReadableFile file(path);
    EXPECT_EQ(file.Stamp().size, 3);
    EXPECT_EQ(file.Stamp(), StampOf(path));
    opened = file.Stamp();
  }
  dir.Write("a.bmp", "abcd");
  EXPECT_NE(StampOf(path), opened);
  EXPECT_EQ(StampOf(NativePath(dir / "none")).error, ENOENT);
  EXPECT_EQ(ReadableFile(NativePath(dir / "none")).Stamp().error, ENOENT);
}

}  // namespace
}  // namespace zelbrin
