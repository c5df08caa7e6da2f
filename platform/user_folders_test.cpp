#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/temp_dir.h"

namespace zelbrin {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test, and puts it back after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UserConfigFolder, IsAnAbsoluteXdgConfigHomeElseDotConfigInTheHome) {
  const struct {
    const char* config;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/cfg", "/home/u", "/cfg"},
      {"", "/home/u", "/home/u/.config"},
      {nullptr, "/home/u/", "/home/u/.config"},
      {"relative/cfg", "/home/u", "/home/u/.config"},  // a relative one is ignored
      {nullptr, "/", "/.config"},
  };
  for (const auto& c : cases) {
    const ScopedVariable config("XDG_CONFIG_HOME", c.config);
    const ScopedVariable home("HOME", c.home);
    EXPECT_EQ(UserConfigFolder().Native(), c.expected) << (c.config ? c.config : "(unset)");
  }
  // Without a usable HOME, the password database names the home.
  const ScopedVariable config("XDG_CONFIG_HOME", nullptr);
  const ScopedVariable home("HOME", "not/absolute");
  EXPECT_TRUE(UserConfigFolder().Native().ends_with("/.config"));
  EXPECT_EQ(UserConfigFolder().Native().front(), '/');
}

TEST(CreateFolders, MakesTheMissingFoldersForTheOwnerAlone) {
  test_support::TempDir dir;
  const fs::path deep = dir.path() / "a" / "b" / "c";
  EXPECT_EQ(CreateFolders(NativePath(deep.string())), 0);
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(fs::status(dir.path() / "a").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(CreateFolders(NativePath(deep.string())), 0);  // there already
  dir.Write("file", "x");
  EXPECT_EQ(CreateFolders(NativePath(dir / "file")), ENOTDIR);
  EXPECT_EQ(CreateFolders(NativePath(dir / "file/sub")), ENOTDIR);
}

TEST(CanCreateIn, NeedsAFolderThatCanBeWritten) {
  test_support::TempDir dir;
  EXPECT_TRUE(CanCreateIn(NativePath(dir.path().string())));
  EXPECT_FALSE(CanCreateIn(NativePath(dir / "missing")));
  EXPECT_FALSE(CanCreateIn(NativePath(dir.Write("file", "x"))));
  // A folder that its user cannot write: see SettingsPathTest.
}

}  // namespace
}  // namespace zelbrin
