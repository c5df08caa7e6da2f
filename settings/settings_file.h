#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/native_path.h"

namespace zelbrin {

/// The settings file's keys.
inline constexpr std::string_view kItemsDirectoryKey = "ItemsDirectory";
inline constexpr std::string_view kTableDirectoryKey = "TableDirectory";
/// The code page the table is read in; the line is there only when one is
/// chosen, after the six lines that every reader of the file knows.
inline constexpr std::string_view kCodePageKey = "CodePage";

/// How big the thumbnails are drawn (2 to 4 times); the line is there only
/// when they are not drawn at their own size.
inline constexpr std::string_view kZoomKey = "Zoom";
/// "1" when magenta pixels of the thumbnails are drawn transparent; the line
/// is there only then.
inline constexpr std::string_view kMagentaTransparentKey = "MagentaTransparent";

/// The settings file's name, in the executable's folder.
inline constexpr std::string_view kSettingsFileName = "Settings.cfg";
/// The folder of the user's configuration folder that holds the settings
/// file of an installed program.
inline constexpr std::string_view kSettingsFolderName = "zelbrin";

/// Looks `key` up in the settings file `fileName` and sets `value` to its
/// value, or to the empty text when no line matches. A line matches when it
/// begins with exactly `key` followed by '='; the first match decides, and a
/// line "EOF!" ends the lookup. The value is the rest of the line after that
/// '=', verbatim, up to a NUL. Leaves `value` untouched when no file exists
/// there, the file has no lines, or its first line is "EOF!". Throws IoError
/// when an existing file cannot be opened or read.
void ReadSetting(PathText fileName, std::string_view key, std::string& value);
/// ReadSetting for the file at the native path `file`, which is not resolved
/// as a text (the settings file beside the program).
void ReadSetting(const NativePath& file, std::string_view key, std::string& value);

/// One key for ReadSettings, and where its value goes.
struct SettingLookup {
  std::string_view key;
  std::string* value;
};

/// ReadSetting for several keys at once: one open of the file and one pass
/// over its lines, so that all values come from the same save of it even
/// while another program replaces it. Each key follows the rules of
/// ReadSetting: the first matching line decides, "EOF!" ends the lookup, a
/// key without a matching line gets the empty text, and every value is left
/// untouched when no file exists there, the file has no lines, or its first
/// line is "EOF!". Only the lines that may still match a key are held whole;
/// the others are held as far as that takes, however long they are.
void ReadSettings(PathText fileName, std::span<const SettingLookup> lookups);
void ReadSettings(const NativePath& file, std::span<const SettingLookup> lookups);

/// The value step of ReadSetting for one line: when `scannedKey` equals `key`,
/// sets `value` to the text of `line` after the '=' at `position` (counted
/// from 1), every further '=' kept, cut at a NUL; otherwise leaves `value` as
/// it is.
void ExtractSettingValue(std::string_view key, std::string_view scannedKey, std::string_view line,
                         size_t position, std::string& value);

/// What EnsureFileExists found or did.
enum class EnsureResult {
  kExisted,       ///< a file was there
  kCreated,       ///< none was; an empty one is now
  kCannotCreate,  ///< none was, and none could be made: nothing changed
};

/// Makes sure a file exists at `fileName`, creating it empty when missing
/// (create-new: an entry of that name, such as a directory, is never
/// replaced), and says what happened.
EnsureResult EnsureFileExists(PathText fileName);
EnsureResult EnsureFileExists(const NativePath& file);

/// The report of a settings file that could not be created, under the
/// caption SettingsInfoCaption: "Error 4294967295", the all-ones handle of
/// a failed creation.
std::string CannotCreateReport();
inline constexpr std::string_view kSettingsInfoCaption = "Info";

/// Writes the settings file at `path` with the two paths: six lines, each
/// ended by CR LF, values verbatim up to their first CR, LF or byte 26 (the
/// rest of such a value would become a line of its own, or be lost to the
/// reader; the path boxes keep no more either); then, when `codePage` is not
/// empty, a seventh line "CodePage=" and its text. Creates the file first when
/// missing, and returns what that did; on CannotCreate nothing is written.
/// The file is replaced whole through a temporary file, so a failed save
/// leaves the old settings as they were; where no temporary file can be made
/// beside it, the file is rewritten in place (see ReplaceFile). Throws
/// IoError when writing fails.
EnsureResult WriteSettings(PathText path, const std::string& itemsFolder,
                           const std::string& tableFile, std::string_view codePage = {});
EnsureResult WriteSettings(const NativePath& path, const std::string& itemsFolder,
                           const std::string& tableFile, std::string_view codePage = {});

/// A line after the six: a key and its value.
struct SettingLine {
  std::string_view key;
  std::string_view value;
};

/// WriteSettings with `moreLines` after the six lines, in their order, each
/// "KEY=VALUE" cut at its value's first line break as the paths are; a line
/// whose value is empty is left out.
EnsureResult WriteSettings(PathText path, const std::string& itemsFolder,
                           const std::string& tableFile, std::span<const SettingLine> moreLines);
EnsureResult WriteSettings(const NativePath& path, const std::string& itemsFolder,
                           const std::string& tableFile, std::span<const SettingLine> moreLines);

/// The settings file of a program whose executable is in `programFolder`:
/// SettingsFileName in that folder (as the system names it) when the folder
/// holds one or this process can create files in it, which keeps a copied
/// or unpacked program portable; else, for an installed program,
/// SettingsFileName in the folder SettingsFolderName of the user's
/// configuration folder (see UserConfigFolder), which is created when
/// missing. Throws IoError when neither folder can be found.
NativePath SettingsPathIn(const NativePath& programFolder);
/// SettingsPathIn the running executable's folder.
NativePath SettingsPath();

}  // namespace zelbrin
