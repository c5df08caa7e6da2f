#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/io_error.h"
#include "platform/path_resolver.h"
#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

using test_support::TempDir;

// Reads the file at the path text `path`, resolved as the program does.
std::vector<std::string> ReadLines(const std::string& path, size_t maxChars) {
  LineReader reader(ResolvePath(path).path, maxChars);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.Next(line)) lines.emplace_back(line);
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  size_t maxChars;
  std::vector<std::string> lines;
};

class LineRules : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineRules, GivesTheExpectedLines) {
  TempDir dir;
  const LineCase& c = GetParam();
  EXPECT_EQ(ReadLines(dir.Write("f.txt", c.bytes), c.maxChars), c.lines);
}

using namespace std::string_literals;
constexpr size_t kAll = LineReader::kNoLimit;

INSTANTIATE_TEST_SUITE_P(
    Cases, LineRules,
    ::testing::Values(
        LineCase{"Empty", "", kAll, {}}, LineCase{"LfEnds", "a\nb\n", kAll, {"a", "b"}},
        LineCase{"CrLfEnds", "a\r\nb\r\n", kAll, {"a", "b"}},
        LineCase{"LastLineNeedsNoEnd", "a\nb", kAll, {"a", "b"}},
        LineCase{"EmptyLinesKept", "\n\r\n\n", kAll, {"", "", ""}},
        LineCase{"LoneCrDropped", "al\rpha\n", kAll, {"alpha"}},
        LineCase{"CrCrLf", "a\r\r\nb", kAll, {"a", "b"}},
        LineCase{"CrAtEndOfFileDropped", "a\r", kAll, {"a"}},
        LineCase{"NulPassedOn", "a\0b\n"s, kAll, {"a\0b"s}},
        LineCase{"Ctrl26AtLineStartEndsFile",
                 "a\n\x1a"
                 "b\nc\n",
                 kAll,
                 {"a"}},
        LineCase{"Ctrl26AsFirstByte",
                 "\x1a"
                 "a\n",
                 kAll,
                 {}},
        LineCase{"Ctrl26InTextEndsText",
                 "ab\x1a"
                 "cd\nef\n",
                 kAll,
                 {"ab", "ef"}},
        LineCase{"SecondCtrl26InSkippedRestEndsFile",
                 "ab\x1a"
                 "c\x1a"
                 "d\nef\n",
                 kAll,
                 {"ab"}},
        LineCase{"LongLineCut", "abcdef\ngh\n", 4, {"abcd", "gh"}},
        LineCase{"ExactlyMaxChars", "abcd\r\nef", 4, {"abcd", "ef"}},
        LineCase{"DroppedCrsDoNotCount", "a\rb\rc\rd\re\n", 4, {"abcd"}},
        LineCase{"Ctrl26InSkippedPartEndsFile", "abcd\x1a\nef\n", 4, {"abcd"}},
        LineCase{"Ctrl26LaterInSkippedPartEndsFile", "abcdefg\x1ah\nef\n", 4, {"abcd"}},
        LineCase{"HighBytesPassedOn", "\xff\xfe#\xc0\n", kAll, {"\xff\xfe#\xc0"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // each line not starting "K=" cut to 3 characters
};

class HeadFilter : public ::testing::TestWithParam<HeadCase> {};

// Only lines that begin "K=" are wanted whole. A line turned down may come
// as its head or whole; either way the line ends, and the end of the file,
// fall where the line rules put them.
TEST_P(HeadFilter, KeepsWantedLinesWholeAndTheRulesForTheRest) {
  constexpr size_t kHead = 3;
  TempDir dir;
  LineReader reader(NativePath(dir.Write("f.txt", GetParam().bytes)));
  reader.SetHeadFilter(kHead, [](std::string_view head) { return head.starts_with("K="); });
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.Next(line)) {
    lines.emplace_back(line.starts_with("K=") ? line : line.substr(0, kHead));
  }
  EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeadFilter,
    ::testing::Values(
        HeadCase{"PlainLines", "abcdef\nK=long value\nab\n", {"abc", "K=long value", "ab"}},
        HeadCase{"CrsInBoth", "ab\rcd\r\nK=v\ra\r\n", {"abc", "K=va"}},
        HeadCase{"Ctrl26InPassedRestEndsOnlyTheText",
                 "abcd\x1a"
                 "ef\nK=v\n",
                 {"abc", "K=v"}},
        HeadCase{"SecondCtrl26InPassedRestEndsFile",
                 "abcd\x1a"
                 "e\x1a"
                 "f\nK=v\n",
                 {"abc"}},
        HeadCase{"Ctrl26InKeptLine",
                 "K=ab\x1a"
                 "c\nxyzw\n",
                 {"K=ab", "xyz"}},
        HeadCase{"AcrossBlocks",
                 "ab" + std::string(3 << 20, 'x') + "\nK=" + std::string(3 << 20, 'y') + "\nlast",
                 {"abx", "K=" + std::string(3 << 20, 'y'), "las"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineReader, LinesAcrossBlockBoundariesFollowTheSameRules) {
  // The reader works in 1 MiB blocks: put line ends, a CR LF split by the
  // boundary and a long line around it.
  TempDir dir;
  std::string bytes(1 << 20, 'x');
  bytes[(1 << 20) - 1] = '\r';
  bytes += "\nnext\r\n";
  bytes += std::string(3 << 20, 'y') + "\n" + "last";
  auto lines = ReadLines(dir.Write("f.txt", bytes), 4096);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::string(4096, 'x'));
  EXPECT_EQ(lines[1], "next");
  EXPECT_EQ(lines[2], std::string(4096, 'y'));
  EXPECT_EQ(lines[3], "last");

  auto whole = ReadLines(dir / "f.txt", LineReader::kNoLimit);
  EXPECT_EQ(whole[0], std::string((1 << 20) - 1, 'x'));
  EXPECT_EQ(whole[2].size(), size_t{3} << 20);
}

TEST(LineReader, OpenFailuresNameThePathAndTheReason) {
  TempDir dir;
  std::string missing = dir / "none.txt";
  try {
    LineReader reader(NativePath{missing});
    FAIL() << "no error";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot open " + missing + ": No such file or directory");
    EXPECT_EQ(error.path(), missing);
  }
}

TEST(LineReader, DirectoryFailsAtTheFirstRead) {
  TempDir dir;
  LineReader reader(NativePath(dir / ""));
  std::string_view line;
  EXPECT_THROW(reader.Next(line), IoError);
}

#ifndef _WIN32  // FIFOs are POSIX's; on Windows a pipe has no name in a folder
TEST(LineReader, RefusesFifoWithoutBlocking) {
  TempDir dir;
  std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(LineReader reader(NativePath{fifo}), IoError);
}
#endif

TEST(LineReader, BackslashSeparatesAndCaseIsIgnored) {
  TempDir dir;
  dir.Write("Sub/Table.TXT", "one\n");
  EXPECT_EQ(ReadLines(dir / "" + "\\sub\\table.txt", kAll), std::vector<std::string>{"one"});
}

}  // namespace
}  // namespace zelbrin
