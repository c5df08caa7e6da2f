// What the Windows build promises beyond the shared suites: names found in
// the folder's own listing only, the roots of Windows paths, the sharing
// rules of every open, and the settings file beside the program.

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "platform/executable_path.h"
#include "platform/io_error.h"
#include "platform/line_reader.h"
#include "platform/path_resolver.h"
#include "platform/readable_file.h"
#include "settings/settings_file.h"
#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

using test_support::EntryNames;
using test_support::PathOf;
using test_support::TempDir;
namespace fs = std::filesystem;

// A file held open by another opener with the C runtime's sharing modes:
// _SH_DENYRW shares nothing, _SH_DENYNO shares reading and writing but not
// deleting or renaming.
class HeldFile {
 public:
  HeldFile(const std::string& path, int share) {
    ::_wsopen_s(&fd_, PathOf(path).c_str(), _O_RDWR | _O_BINARY, share, _S_IREAD | _S_IWRITE);
  }
  ~HeldFile() { Release(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool Held() const { return fd_ >= 0; }
  void Release() {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Whether another opener may open `path` for `flags` while it is open here.
bool OthersMayOpen(const std::string& path, int flags) {
  int fd = -1;
  if (::_wsopen_s(&fd, PathOf(path).c_str(), flags | _O_BINARY, _SH_DENYNO, 0) != 0) return false;
  ::_close(fd);
  return true;
}

struct NameCase {
  const char* relative;
  bool exists;
};

TEST(WindowsNames, AreLookedUpInTheFoldersListingAlone) {
  TempDir dir;
  dir.Write("item/alpha.bmp", "a");
  dir.Write("item/sub/beta.bmp", "b");
  dir.Write("item/\xc3\xa4lpha.bmp", "umlaut");  // U+00E4
  fs::create_directories(dir.path() / "item/folder.bmp");
  // The system itself would take these for wildcards, cut trailing dots
  // and spaces, or open a device; the listing has no such entries.
  const NameCase cases[] = {
      {"alpha.bmp", true},    {"ALPHA.BMP", true},    {"sub\\beta.bmp", true},
      {"SUB/Beta.BMP", true}, {"a*.bmp", false},      {"?lpha.bmp", false},
      {"alpha.bmp.", false},  {"alpha.bmp ", false},  {"alpha.bmp...", false},
      {"nul.bmp", false},     {"con", false},         {"aux.bmp", false},
      {"folder.bmp", false},  {"missing.bmp", false}, {"sub", false},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(ResolvePath(dir / "item" + "\\" + c.relative).IsFile(), c.exists) << c.relative;
  }
  // Names compare as Windows compares them: the Unicode upper case too.
  PathResolver resolver;
  const NativePath folder(dir / "item");
  bool exact = true;
  std::string spelt;
  EXPECT_TRUE(resolver.IsFile(resolver.DirectoryAt(folder), "\xc3\x84LPHA.BMP",
                              NameMatching::Unicode(CodePage::kUtf8), &spelt, &exact));
  EXPECT_FALSE(exact);
  EXPECT_EQ(spelt, "\xc3\xa4lpha.bmp");
}

TEST(WindowsNames, TextsInTheAnsiCodePageAreConvertedOnce) {
  if (SystemCodePage() != CodePage::kCp1252) GTEST_SKIP() << "the ANSI code page is not 1252";
  TempDir dir;
  dir.Write("\xc3\xa4lpha.bmp", "umlaut");
  // "\xe4" is U+00E4 in code page 1252; "\xc4" its upper case.
  const std::string text = dir / "" + "\xc4LPHA.bmp";
  const ResolvedPath found = ResolvePath(text);
  EXPECT_TRUE(found.IsFile());
  EXPECT_EQ(found.path.Native(), PathOf(dir / "\xc3\xa4lpha.bmp").native());
  EXPECT_EQ(found.path.Shown(), text);
}

TEST(WindowsPaths, DriveRootsTheCurrentDrivesRootAndBothSeparators) {
  TempDir dir;
  const std::string table = dir.Write("t/table.txt", "1#a#\r\n");
  const std::string spelling = test_support::PathSpelling(dir.path());
  ASSERT_GE(spelling.size(), 3u);
  ASSERT_EQ(spelling[1], ':');
  const std::string drive = spelling.substr(0, 2);
  EXPECT_TRUE(ResolvePath(drive + "\\").IsDirectory());
  EXPECT_TRUE(ResolvePath(drive + "/").IsDirectory());
  EXPECT_EQ(ResolvePath(drive + "\\..\\..").path.Native(), PathOf(drive + "\\").native());
  std::string forward = spelling + "/T/TABLE.TXT";
  EXPECT_TRUE(ResolvePath(forward).IsFile());
  // "\" alone is the root of the drive the current folder is on.
  const fs::path saved = fs::current_path();
  fs::current_path(dir.path());
  const std::string rooted = spelling.substr(2) + "\\t\\table.txt";
  const bool fromRoot = ResolvePath(rooted).IsFile();
  const bool relative = ResolvePath("t/table.txt").IsFile();
  fs::current_path(saved);
  EXPECT_TRUE(fromRoot) << rooted;
  EXPECT_TRUE(relative);
}

TEST(WindowsFiles, AFileHeldWithoutSharingCannotBeOpened) {
  TempDir dir;
  const std::string table = dir.Write("table.txt", "1#a#\r\n");
  HeldFile held(table, _SH_DENYRW);
  ASSERT_TRUE(held.Held());
  try {
    LineReader reader{NativePath(table)};
    FAIL() << "no error";
  } catch (const IoError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot open " + table + ": Permission denied");
  }
}

TEST(WindowsFiles, WhileAFileIsReadOthersMayReadItButNotWriteIt) {
  TempDir dir;
  const std::string table = dir.Write("table.txt", "1#a#\r\n");
  ReadableFile file{NativePath(table)};
  ASSERT_TRUE(file.IsOpen());
  EXPECT_TRUE(OthersMayOpen(table, _O_RDONLY));
  EXPECT_FALSE(OthersMayOpen(table, _O_WRONLY));
}

TEST(WindowsFiles, ASaveWaitsForAHolderThenFailsLeavingTheOldBytes) {
  TempDir dir;
  const std::string settings = dir.Write("Settings.cfg", "old\r\n");
  const NativePath path(settings);
  {
    HeldFile held(settings, _SH_DENYNO);  // no delete sharing: no rename over it
    ASSERT_TRUE(held.Held());
    try {
      ReplaceFile(path, "new\r\n");
      FAIL() << "no error";
    } catch (const IoError& error) {
      EXPECT_EQ(std::string(error.what()), "cannot replace " + settings + ": Permission denied");
    }
    EXPECT_EQ(test_support::ReadFileBytes(settings), "old\r\n");
    EXPECT_EQ(EntryNames(dir.path()), std::set<std::string>{"Settings.cfg"});
  }
  ReplaceFile(path, "new\r\n");
  EXPECT_EQ(test_support::ReadFileBytes(settings), "new\r\n");
  EXPECT_EQ(EntryNames(dir.path()), std::set<std::string>{"Settings.cfg"});
}

TEST(WindowsFiles, CreateNewFileNeverReplacesAnEntry) {
  TempDir dir;
  const std::string file = dir / "Settings.cfg";
  EXPECT_EQ(CreateNewFile(NativePath(file)), 0);
  EXPECT_EQ(test_support::ReadFileBytes(file), "");
  EXPECT_EQ(CreateNewFile(NativePath(file)), EEXIST);
  fs::create_directory(dir.path() / "folder");
  EXPECT_NE(CreateNewFile(NativePath(dir / "folder")), 0);
  EXPECT_EQ(EnsureFileExists(PathText(dir / "folder")), EnsureResult::kCannotCreate);
}

TEST(WindowsSettings, SettingsCfgIsBesideTheProgram) {
  const NativePath folder = ExecutableFolder();
  const std::string spelling = folder.Spelling();
  EXPECT_TRUE(spelling.ends_with("\\bin")) << spelling;
  EXPECT_EQ(SettingsPath().Spelling(), spelling + "\\Settings.cfg");
}

}  // namespace
}  // namespace zelbrin
