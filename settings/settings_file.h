#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelbrin {

/// Where the settings code shows its one report. The GUI shows a message box;
/// the command line writes the text to stderr.
class SettingsReporter {
 public:
  virtual ~SettingsReporter() = default;
  /// An information message: caption "Info", text e.g. "Error 4294967295".
  virtual void ShowInfo(const std::string& caption, const std::string& text) = 0;
};

/// The settings file's keys.
inline constexpr std::string_view ItemsDirectoryKey = "ItemsDirectory";
inline constexpr std::string_view TableDirectoryKey = "TableDirectory";

/// Looks `key` up in the settings file `fileName` and sets `value` to its
/// value, or to the empty text when no line matches. Leaves `value` untouched
/// when no file exists there, the file has no lines, or its first line is
/// "EOF!". Throws IoError when an existing file cannot be opened or read.
void ReadSetting(const std::string& fileName, std::string_view key, std::string& value);

/// The value step of ReadSetting for one line: when `scannedKey` equals `key`,
/// sets `value` to the text of `line` after the '=' at `position` (counted
/// from 1), cut at a NUL; otherwise leaves `value` as it is.
void ExtractSettingValue(std::string_view key, std::string_view scannedKey, std::string_view line,
                         size_t position, std::string& value);

/// Makes sure a file exists at `fileName`, creating it empty when missing.
/// When none exists afterwards, reports "Error <handle>" under "Info" and
/// returns false.
bool EnsureFileExists(const std::string& fileName, SettingsReporter& reporter);

/// Writes the settings file at `path` with the two paths, replacing it whole.
void WriteSettings(const std::string& path, const std::string& itemsFolder,
                   const std::string& tableFile, SettingsReporter& reporter);

/// The settings file beside the running executable.
std::string SettingsPath();

}  // namespace zelbrin
