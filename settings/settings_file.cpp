#include "settings/settings_file.h"

#include <array>
#include <cstdint>

#include "platform/atomic_file.h"
#include "platform/executable_path.h"
#include "platform/line_reader.h"
#include "platform/path_resolver.h"

namespace zelbrin {
namespace {

constexpr std::string_view kEndMarker = "EOF!";
constexpr uint32_t kFailedCreation = UINT32_MAX;

// Creates the file where `resolved` leads when no file is there.
EnsureResult EnsureFileAt(const ResolvedPath& resolved) {
  if (resolved.IsFile()) return EnsureResult::kExisted;
  return CreateNewFile(resolved.path) == 0 ? EnsureResult::kCreated : EnsureResult::kCannotCreate;
}

// A NUL ends a line for the key and for the value.
std::string_view CutAtNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// Reads the key part of `line` character by character from its start, the
// way ExtractSettingValue expects it: the scan stops at the first '=', at
// the end of the line (whose terminating NUL is then part of the result), as
// soon as "//" has been read, at the first character that differs from `key`,
// or one character past the key's length. `position` (counted from 1) ends on
// the last character looked at: on the '=' when the whole key was read.
std::string ScanKey(std::string_view key, std::string_view line, size_t& position) {
  std::string scanned;
  position = 0;
  if (line.empty()) return scanned;
  for (position = 1;; ++position) {
    const char c = position <= line.size() ? line[position - 1] : '\0';
    if (c == '=') break;
    scanned += c;
    if (scanned == "//" || c == '\0') break;
    const char keyChar = position <= key.size() ? key[position - 1] : '\0';
    if (c != keyChar || position > key.size()) break;
  }
  return scanned;
}

}  // namespace

void ExtractSettingValue(std::string_view key, std::string_view scannedKey, std::string_view line,
                         size_t position, std::string& value) {
  if (scannedKey != key) return;
  line = CutAtNul(line);
  // Everything after the '=' that ends the key, further '=' included.
  value = position < line.size() ? line.substr(position) : std::string_view();
}

void ReadSetting(PathText fileName, std::string_view key, std::string& value) {
  ResolvedPath file = ResolvePath(fileName);
  if (!file.IsFile()) return;
  LineReader reader(std::move(file.path));
  std::string_view line;
  bool anyLineRead = false;
  while (reader.Next(line) && line != kEndMarker) {
    anyLineRead = true;
    size_t position = 0;
    const std::string scannedKey = ScanKey(key, CutAtNul(line), position);
    if (scannedKey == key) {
      ExtractSettingValue(key, scannedKey, line, position, value);
      return;
    }
  }
  // A file without lines, or one that starts with the end marker, says nothing.
  if (anyLineRead) value.clear();
}

EnsureResult EnsureFileExists(PathText fileName) { return EnsureFileAt(ResolvePath(fileName)); }

std::string CannotCreateReport() { return "Error " + std::to_string(kFailedCreation); }

EnsureResult WriteSettings(PathText path, const std::string& itemsFolder,
                           const std::string& tableFile) {
  const ResolvedPath file = ResolvePath(path);
  const EnsureResult result = EnsureFileAt(file);
  if (result == EnsureResult::kCannotCreate) return result;
  const std::string itemsLine = std::string(kItemsDirectoryKey) + "=" + itemsFolder;
  const std::string tableLine = std::string(kTableDirectoryKey) + "=" + tableFile;
  const std::array<std::string_view, 6> lines = {
      "//Zelbrin v1.00+ Configuration File",
      " ",
      "//[ S E T T I N G S ]",
      " ",
      itemsLine,
      tableLine,
  };
  ReplaceFileWithLines(file.path, lines);
  return result;
}

std::string SettingsPath() { return ExecutableFolder() + "/" + std::string(kSettingsFileName); }

}  // namespace zelbrin
