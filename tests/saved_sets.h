#pragma once

// The child's side of the test of a save killed midway (see
// tests/killed_save.h): the two sets of values it saves in turn, its loop
// of saves, and the names of the temporary files of a save. Also for the
// child program of that test on Windows.

#include <string>
#include <string_view>

#include "settings/settings_file.h"
#include "tests/settings_bytes.h"

namespace zelbrin::test_support {

struct SavedValues {
  const char* items;
  const char* table;
};
inline constexpr SavedValues kSavedSets[2] = {
    {R"(C:\Game\item)", R"(C:\Game\table\idnum2itemresnametable.txt)"},
    {"D:\\Other items\\=sprites=", "D:\\t.txt"},
};

inline std::string SixLines(const SavedValues& values) {
  return SettingsFileBytes(values.items, values.table);
}

/// Whether `name` is that of a temporary file of a save of Settings.cfg:
/// ".Settings.cfg.<process id>-<number>.tmp".
inline bool IsTemporaryName(std::string_view name) {
  constexpr std::string_view kPrefix = ".Settings.cfg.", kSuffix = ".tmp";
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  const size_t dash = name.find('-');
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return dash != std::string_view::npos && digits(name.substr(0, dash)) &&
         digits(name.substr(dash + 1));
}

/// Saves Settings.cfg at `path` over and over, `sets[first]`, then the other
/// set, in turn, until the process is killed; returns 3 when a save fails.
inline int SaveUntilKilled(const std::string& path, int first,
                           const SavedValues* sets = kSavedSets) {
  for (int k = first;; k ^= 1) {
    try {
      WriteSettings(path, sets[k].items, sets[k].table);
    } catch (...) {
      return 3;
    }
  }
}

}  // namespace zelbrin::test_support
