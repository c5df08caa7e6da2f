#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace zelbrin::test_support {

/// The files in the given folders below the source tree, in name order: the
/// seeds and regression inputs of a fuzz target, for replaying them in the
/// plain suite. Placeholders (".gitkeep") are left out.
inline std::vector<std::filesystem::path> FuzzInputs(std::initializer_list<const char*> folders) {
  std::vector<std::filesystem::path> files;
  for (const char* folder : folders) {
    const std::filesystem::path path = std::filesystem::path(ZELBRIN_SOURCE_DIR) / folder;
    if (!std::filesystem::is_directory(path)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      if (entry.is_regular_file() && entry.path().filename() != ".gitkeep")
        files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

/// A test name for an input file: its folder's and its own name in letters,
/// digits and '_'.
inline std::string FuzzInputName(const std::filesystem::path& file) {
  std::string name;
  for (char c : file.parent_path().filename().string() + "_" + file.filename().string()) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

}  // namespace zelbrin::test_support
