#pragma once

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>

namespace zelbrin::test_support {

/// The path as the program's own code spells it (NativePath::SpellingOf):
/// its bytes on POSIX, UTF-8 on Windows.
inline std::string PathSpelling(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  return path.string();
#endif
}

/// `spelling`, a relative or absolute path as PathSpelling gives it, as a path.
inline std::filesystem::path PathOf(std::string_view spelling) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(spelling.begin(), spelling.end()));
#else
  return std::filesystem::path(spelling);
#endif
}

/// A fresh folder under the system's temp folder, removed with its contents
/// when the object goes.
class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    std::random_device random;
    do {
      path_ = std::filesystem::temp_directory_path() / ("zelbrin-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "zelbrin-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  /// The path of `relative` inside the folder, as text.
  std::string operator/(std::string_view relative) const {
    return PathSpelling((path_ / PathOf(relative)).make_preferred());
  }

  /// Writes `bytes` to `relative`, creating the folders on the way.
  std::string Write(std::string_view relative, std::string_view bytes) const {
    std::filesystem::path file = path_ / PathOf(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return PathSpelling(file.make_preferred());
  }

 private:
  std::filesystem::path path_;
};

/// The bytes of the file at `path`; empty when it cannot be read.
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// Every name below `folder`, relative to it, so that a stray file shows.
inline std::set<std::string> EntryNames(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.insert(PathSpelling(std::filesystem::relative(entry.path(), folder)));
  }
  return names;
}

}  // namespace zelbrin::test_support
