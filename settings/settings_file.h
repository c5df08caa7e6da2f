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

/// The settings file's name, in the executable's folder.
inline constexpr std::string_view SettingsFileName = "Settings.cfg";

/// Looks `key` up in the settings file `fileName` and sets `value` to its
/// value, or to the empty text when no line matches. A line matches when it
/// begins with exactly `key` followed by '='; the first match decides, and a
/// line "EOF!" ends the lookup. The value is the rest of the line after that
/// '=', verbatim, up to a NUL. Leaves `value` untouched when no file exists
/// there, the file has no lines, or its first line is "EOF!". Throws IoError
/// when an existing file cannot be opened or read.
void ReadSetting(const std::string& fileName, std::string_view key, std::string& value);

/// The value step of ReadSetting for one line: when `scannedKey` equals `key`,
/// sets `value` to the text of `line` after the '=' at `position` (counted
/// from 1), every further '=' kept, cut at a NUL; otherwise leaves `value` as
/// it is.
void ExtractSettingValue(std::string_view key, std::string_view scannedKey, std::string_view line,
                         size_t position, std::string& value);

/// Makes sure a file exists at `fileName`, creating it empty when missing
/// (create-new: an entry of that name, such as a directory, is never
/// replaced). When none exists afterwards, reports "Error 4294967295" (the
/// creation failed) or "Error 0" (the file vanished) under "Info" and
/// returns false.
bool EnsureFileExists(const std::string& fileName, SettingsReporter& reporter);

/// Writes the settings file at `path` with the two paths: six lines, each
/// ended by CR LF, values verbatim. Creates the file first when missing; when
/// that fails, the report of EnsureFileExists is all that happens. The file
/// is replaced whole through a temporary file, so a failed save leaves the
/// old settings as they were. Throws IoError when writing fails.
void WriteSettings(const std::string& path, const std::string& itemsFolder,
                   const std::string& tableFile, SettingsReporter& reporter);

/// The settings file beside the running executable: its folder, '/' and
/// SettingsFileName. Throws IoError when the folder cannot be found.
std::string SettingsPath();

}  // namespace zelbrin
