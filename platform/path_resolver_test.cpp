#include "platform/path_resolver.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

using test_support::TempDir;
namespace fs = std::filesystem;

// One folder with every kind of entry the existence test must tell apart.
class PathResolverTest : public ::testing::TestWithParam<PathResolver::Strategy> {
 protected:
  void SetUp() override {
    dir_.Write("items/alpha.bmp", "a");
    dir_.Write("items/Mixed.BMP", "m");
    dir_.Write("items/twin.bmp", "lower");
    dir_.Write("items/TWIN.bmp", "upper");
    dir_.Write("items/Twin.BMP", "title");
    dir_.Write("items/sub/beta.bmp", "b");
    dir_.Write("items/star*.bmp", "s");
    dir_.Write("items/\xc0\xe9.bmp", "cp1251");
    dir_.Write("top.bmp", "t");
    fs::create_directories(dir_.path() / "items/folder.bmp");
    ASSERT_EQ(::mkfifo((dir_ / "items/pipe.bmp").c_str(), 0600), 0);
    fs::create_symlink(dir_ / "items/alpha.bmp", dir_.path() / "items/link.bmp");
    fs::create_symlink(dir_ / "items/nothing.bmp", dir_.path() / "items/broken.bmp");
    fs::create_symlink(dir_ / "items/sub", dir_.path() / "items/linkdir");
    items_ = dir_ / "items";
  }

  bool IsFile(const std::string& text) { return PathResolver(GetParam()).Resolve(text).IsFile(); }

  TempDir dir_;
  std::string items_;
};

struct ExistsCase {
  const char* relative;  // below the items folder, joined with '\'
  bool exists;
};

TEST_P(PathResolverTest, RegularFilesOnlyWithCaseFallback) {
  const ExistsCase cases[] = {
      {"alpha.bmp", true},
      {"ALPHA.BMP", true},
      {"mixed.bmp", true},
      {"sub\\beta.bmp", true},
      {"SUB/Beta.bmp", true},
      {"sub\\..\\alpha.bmp", true},
      {".\\alpha.bmp", true},
      {"..\\top.bmp", true},
      {"sub\\\\beta.bmp", true},
      {"link.bmp", true},
      {"LinkDir\\beta.bmp", true},
      {"\xc0\xe9.bmp", true},
      {"\xe0\xe9.bmp", false},  // only ASCII letters fold
      {"star*.bmp", true},
      {"s*.bmp", false},
      {"?lpha.bmp", false},
      {"folder.bmp", false},
      {"pipe.bmp", false},
      {"broken.bmp", false},
      {"missing.bmp", false},
      {"alpha.bmp\\", false},
      {"sub", false},
      {"alpha.bmp\\x.bmp", false},
      {"", false},
      {"..", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsFile(items_ + "\\" + c.relative), c.exists) << c.relative;
  }
}

TEST_P(PathResolverTest, ExactMatchWinsThenFirstVariantInByteOrder) {
  PathResolver resolver(GetParam());
  auto native = [&](const std::string& text) { return resolver.Resolve(text).path.Native(); };
  EXPECT_EQ(native(items_ + "\\twin.bmp"), items_ + "/twin.bmp");
  EXPECT_EQ(native(items_ + "\\Twin.BMP"), items_ + "/Twin.BMP");
  // "TWIN.bmp" < "Twin.BMP" < "twin.bmp" in byte order.
  EXPECT_EQ(native(items_ + "\\tWIN.bmp"), items_ + "/TWIN.bmp");
  EXPECT_EQ(native(items_ + "\\SUB\\new.cfg"), items_ + "/sub/new.cfg");
}

TEST_P(PathResolverTest, DirectoriesAndRelativeLookups) {
  PathResolver resolver(GetParam());
  const ResolvedPath folder = resolver.Resolve(items_ + "\\");
  ASSERT_TRUE(folder.IsDirectory());
  PathResolver::Directory* items = resolver.DirectoryAt(folder.path);
  EXPECT_EQ(PathResolver::NativeOf(items), items_);
  EXPECT_TRUE(resolver.IsFile(items, "Alpha.bmp"));
  EXPECT_TRUE(resolver.IsFile(items, "\\sub\\beta.bmp"));
  EXPECT_FALSE(resolver.IsFile(items, "sub"));
  EXPECT_TRUE(resolver.Resolve(items_ + "\\SUB").IsDirectory());
  EXPECT_FALSE(resolver.Resolve(items_ + "\\alpha.bmp").IsDirectory());
  EXPECT_FALSE(resolver.Resolve(items_ + "\\none").IsDirectory());
}

TEST_P(PathResolverTest, SocketAndDeviceAreNotFiles) {
  std::string socketPath = dir_ / "items/sock.bmp";
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_FALSE(IsFile(items_ + "\\sock.bmp"));
  ::close(fd);
  EXPECT_FALSE(IsFile("/dev/null"));
}

TEST_P(PathResolverTest, LeadingSeparatorIsTheRoot) {
  EXPECT_TRUE(PathResolver(GetParam()).Resolve("\\").IsDirectory());
  std::string absolute = items_;  // begins with '/'
  std::replace(absolute.begin(), absolute.end(), '/', '\\');
  EXPECT_TRUE(IsFile(absolute + "\\alpha.bmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Strategies, PathResolverTest,
    ::testing::Values(PathResolver::Strategy::kStatFirst, PathResolver::Strategy::kListDirectory),
    [](const auto& info) {
      return info.param == PathResolver::Strategy::kStatFirst ? "StatFirst" : "ListDirectory";
    });

TEST_P(PathResolverTest, ListsEachFolderOnceHoweverItIsSpelt) {
  PathResolver resolver(GetParam());
  PathResolver::Directory* items = resolver.DirectoryAt(NativePath(items_));
  // Every spelling of the same two folders: the detours collapse as text, and
  // the link to sub shares sub's listing.
  std::string detour;
  for (int i = 0; i < 40; ++i) {
    detour += "sub\\..\\";
    EXPECT_TRUE(resolver.IsFile(items, detour + "sub\\beta.bmp"));
    EXPECT_TRUE(resolver.IsFile(items, detour + "LinkDir\\Beta.BMP"));
    EXPECT_FALSE(resolver.IsFile(items, detour + "sub\\none.bmp"));
  }
  EXPECT_TRUE(resolver.IsFile(items, "Alpha.bmp"));
  EXPECT_LE(resolver.ListingCount(), 2u);
}

// A text split before its file's name, its folder found once and the
// name looked up in that folder's listing, gets IsFile's answer, spelling
// and exactness, however the folder is spelt or reached.
TEST_P(PathResolverTest, FolderListingAnswersAsIsFile) {
  const char* const texts[] = {
      "sub\\beta.bmp",     "SUB/Beta.bmp",    "sub\\..\\alpha.bmp", ".\\alpha.bmp",
      "..\\top.bmp",       "sub\\\\beta.bmp", "LinkDir\\beta.bmp",  "sub\\none.bmp",
      "alpha.bmp\\x.bmp",  "none\\x.bmp",     "\\sub\\beta.bmp",    "sub/../sub/BETA.bmp",
      "folder.bmp\\x.bmp", "sub\\.bmp",
  };
  for (const char* text : texts) {
    PathResolver resolver(GetParam());
    PathResolver::Directory* items = resolver.DirectoryAt(NativePath(items_));
    std::string spelt;
    bool exact = false;
    const bool isFile = resolver.IsFile(items, text, {}, &spelt, &exact);

    PathResolver other(GetParam());
    PathResolver::Directory* base = other.DirectoryAt(NativePath(items_));
    const auto split = PathResolver::SplitAtFolder(text);
    ASSERT_TRUE(split) << text;
    std::string folderSpelt;
    bool folderExact = false;
    PathResolver::Directory* folder =
        other.FolderOf(base, split->folder, {}, folderSpelt, folderExact);
    if (folder == nullptr) {
      EXPECT_FALSE(isFile) << text;
      continue;
    }
    std::string nameSpelt;
    bool nameExact = false;
    const std::optional<bool> answer =
        PathResolver::IsFileInListing(folder, PathResolver::Prepare(split->name), &nameSpelt,
                                      &nameExact);
    ASSERT_TRUE(answer) << text;
    EXPECT_EQ(*answer, isFile) << text;
    if (!isFile) continue;
    EXPECT_EQ(folderSpelt + nameSpelt, spelt) << text;
    EXPECT_EQ(folderExact && nameExact, exact) << text;
  }
  EXPECT_FALSE(PathResolver::SplitAtFolder("alpha.bmp"));
  EXPECT_FALSE(PathResolver::SplitAtFolder("sub\\"));
  EXPECT_FALSE(PathResolver::SplitAtFolder("sub\\.."));
}

TEST(PathResolver, ResolvePathTellsWhatIsThere) {
  TempDir dir;
  dir.Write("A/b.txt", "x");
  ASSERT_EQ(::mkfifo((dir / "A/pipe").c_str(), 0600), 0);
  const ResolvedPath file = ResolvePath(dir / "a\\B.TXT");
  EXPECT_EQ(file.kind, EntryKind::kFile);
  EXPECT_EQ(file.path.Native(), dir / "A/b.txt");
  EXPECT_EQ(file.path.Shown(), dir / "a\\B.TXT");  // messages name the text as given
  EXPECT_EQ(ResolvePath(dir / "a").kind, EntryKind::kDirectory);
  EXPECT_EQ(ResolvePath(dir / "a\\pipe").kind, EntryKind::kOther);
  const ResolvedPath missing = ResolvePath(dir / "a\\new\\c.txt");
  EXPECT_EQ(missing.kind, EntryKind::kNone);
  EXPECT_EQ(missing.path.Native(), dir / "A/new/c.txt");
  EXPECT_EQ(ResolvePath(dir / "a\\b.txt\\").kind, EntryKind::kNone);
}

// Names compared as text: entries taken as UTF-8, or decoded from the
// table's code page when they are not; exact first, then Unicode case.
TEST(UnicodeMatchingTest, MatchesDecodedNamesExactlyThenIgnoringCase) {
  TempDir dir;
  dir.Write("d/Дракон.bmp", "title");
  dir.Write("d/ДРАКОН.bmp", "upper");
  dir.Write("d/\xe4\xf0\xe0\xea\xee\xed.bmp", "raw cp1251 lower");
  dir.Write("d/\x81\x41.bmp", "raw cp949");
  dir.Write("d/Sub/Äpfel.bmp", "sub");
  const struct {
    std::string text;
    NameMatching matching;
    std::string spelt;  // empty: no file
  } cases[] = {
      {"дракон.bmp", NameMatching::Unicode(CodePage::kCp1251), "\xe4\xf0\xe0\xea\xee\xed.bmp"},
      // Not UTF-8 and not decoded: the raw name takes no part; of the two
      // case variants, the first in byte order.
      {"дракон.bmp", NameMatching::Unicode(CodePage::kUtf8), "ДРАКОН.bmp"},
      {"Дракон.bmp", NameMatching::Unicode(CodePage::kCp1251), "Дракон.bmp"},
      {"SUB\\äPFEL.bmp", NameMatching::Unicode(CodePage::kUtf8), "Sub/Äpfel.bmp"},
      // Bytes that fold alike in ASCII, characters that differ.
      {"갵.bmp", NameMatching::Unicode(CodePage::kCp949), ""},
      {"갂.bmp", NameMatching::Unicode(CodePage::kCp949), "\x81\x41.bmp"},
      {"\x81\x61.bmp", NameMatching(), "\x81\x41.bmp"},
      {"\x81\x61.bmp", NameMatching::ExactBytes(), ""},
      {"\x81\x41.bmp", NameMatching::ExactBytes(), "\x81\x41.bmp"},
  };
  for (const auto strategy :
       {PathResolver::Strategy::kStatFirst, PathResolver::Strategy::kListDirectory}) {
    PathResolver resolver(strategy);
    PathResolver::Directory* folder = resolver.DirectoryAt(NativePath(dir / "d"));
    for (const auto& c : cases) {
      std::string spelt;
      EXPECT_EQ(resolver.IsFile(folder, c.text, c.matching, &spelt), !c.spelt.empty()) << c.text;
      EXPECT_EQ(spelt, c.spelt) << c.text;
      PathResolver::PreparedName name;
      PathResolver::Prepare(c.text, c.matching, name);
      EXPECT_EQ(resolver.IsFile(folder, name), !c.spelt.empty()) << c.text;
    }
  }
}

// The answer from the listing alone, as the lookups on many threads ask
// it: a name found through the text index is spelt as the folder spells
// it, and a link or a folder is not taken for a file.
TEST(UnicodeMatchingTest, ListingAloneAnswersWithTheNameAsListed) {
  TempDir dir;
  dir.Write("d/Дракон.bmp", "title");
  dir.Write("d/\xe4\xf0\xe0\xea\xee\xed.bmp", "raw cp1251 lower");
  fs::create_directories(dir.path() / "d/Папка.bmp");
  fs::create_symlink(dir / "d/Дракон.bmp", dir.path() / "d/Ссылка.bmp");
  const struct {
    const char* text;
    std::optional<bool> answer;  // nullopt: to be asked of the system
    const char* spelt;
    bool exact;
  } cases[] = {
      {"Дракон.bmp", true, "Дракон.bmp", true},
      {"ДРАКОН.BMP", true, "Дракон.bmp", false},
      {"дракон.bmp", true, "\xe4\xf0\xe0\xea\xee\xed.bmp", true},
      {"папка.bmp", false, "", true},
      {"ссылка.bmp", std::nullopt, "", true},
      {"нет.bmp", false, "", true},
  };
  PathResolver resolver(PathResolver::Strategy::kListDirectory);
  PathResolver::Directory* folder = resolver.DirectoryAt(NativePath(dir / "d"));
  resolver.PrepareUnicode(folder, CodePage::kCp1251);
  for (const auto& c : cases) {
    PathResolver::PreparedName name;
    PathResolver::Prepare(c.text, NameMatching::Unicode(CodePage::kCp1251), name);
    std::string_view spelt;
    bool exact = true;
    EXPECT_EQ(PathResolver::IsFileInListingSpelt(folder, name, spelt, &exact), c.answer) << c.text;
    if (c.answer.value_or(false)) {
      EXPECT_EQ(spelt, c.spelt) << c.text;
      EXPECT_EQ(exact, c.exact) << c.text;
    }
  }
}

}  // namespace
}  // namespace zelbrin
