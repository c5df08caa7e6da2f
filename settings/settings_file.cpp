#include "settings/settings_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/executable_path.h"
#include "platform/line_reader.h"
#include "platform/path_resolver.h"
#include "platform/readable_file.h"
#include "platform/user_folders.h"

namespace zelbrin {
namespace {

constexpr std::string_view kEndMarker = "EOF!";
constexpr uint32_t kFailedCreation = UINT32_MAX;

// The bytes that end a line's text for the reader: a value holds none.
constexpr std::string_view kLineBreaks = "\r\n\x1a";

// Creates the file at `path` when no file is there.
EnsureResult EnsureFileAt(const NativePath& path, bool isFile) {
  if (isFile) return EnsureResult::kExisted;
  return CreateNewFile(path) == 0 ? EnsureResult::kCreated : EnsureResult::kCannotCreate;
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

// Whether `line` (cut at its NUL) holds `key` by the ScanKey rule; sets
// `position` as ScanKey does.
bool HoldsKey(std::string_view key, std::string_view line, size_t& position) {
  return ScanKey(key, line, position) == key;
}

// ReadSettings on a file known to be there.
void ReadSettingsFrom(NativePath file, std::span<const SettingLookup> lookups) {
  std::vector<bool> found(lookups.size(), false);
  size_t left = lookups.size();
  // The scan of a key ends one character past its length at the latest, and
  // a line longer than the end marker is not the marker: a head that long
  // tells whether the rest of a line is needed.
  size_t headChars = kEndMarker.size();
  for (const SettingLookup& lookup : lookups)
    headChars = std::max(headChars, lookup.key.size() + 1);
  LineReader reader(std::move(file));
  reader.SetHeadFilter(headChars, [&](std::string_view head) {
    head = CutAtNul(head);
    size_t position = 0;
    for (size_t k = 0; k < lookups.size(); ++k) {
      if (!found[k] && HoldsKey(lookups[k].key, head, position)) return true;
    }
    return false;
  });
  std::string_view line;
  bool anyLineRead = false;
  while (left > 0 && reader.Next(line) && line != kEndMarker) {
    anyLineRead = true;
    const std::string_view text = CutAtNul(line);
    for (size_t k = 0; k < lookups.size(); ++k) {
      size_t position = 0;
      if (found[k] || !HoldsKey(lookups[k].key, text, position)) continue;
      ExtractSettingValue(lookups[k].key, lookups[k].key, line, position, *lookups[k].value);
      found[k] = true;
      --left;
    }
  }
  // A file without lines, or one that starts with the end marker, says nothing.
  if (!anyLineRead) return;
  for (size_t k = 0; k < lookups.size(); ++k) {
    if (!found[k]) lookups[k].value->clear();
  }
}

// The lines of the settings file into `path`, once it exists.
void WriteSettingsLines(const NativePath& path, std::string_view itemsFolder,
                        std::string_view tableFile, std::span<const SettingLine> moreLines) {
  const auto line = [](std::string_view key, std::string_view value) {
    return std::string(key) + "=" + std::string(value.substr(0, value.find_first_of(kLineBreaks)));
  };
  std::vector<std::string> texts = {line(kItemsDirectoryKey, itemsFolder),
                                    line(kTableDirectoryKey, tableFile)};
  for (const SettingLine& more : moreLines) {
    if (!more.value.empty()) texts.push_back(line(more.key, more.value));
  }
  std::vector<std::string_view> lines = {
      "//Zelbrin v1.00+ Configuration File",
      " ",
      "//[ S E T T I N G S ]",
      " ",
  };
  lines.insert(lines.end(), texts.begin(), texts.end());
  ReplaceFileWithLines(path, lines);
}

}  // namespace

void ExtractSettingValue(std::string_view key, std::string_view scannedKey, std::string_view line,
                         size_t position, std::string& value) {
  if (scannedKey != key) return;
  line = CutAtNul(line);
  // Everything after the '=' that ends the key, further '=' included.
  value = position < line.size() ? line.substr(position) : std::string_view();
}

void ReadSettings(PathText fileName, std::span<const SettingLookup> lookups) {
  ResolvedPath file = ResolvePath(fileName);
  if (file.IsFile()) ReadSettingsFrom(std::move(file.path), lookups);
}

void ReadSettings(const NativePath& file, std::span<const SettingLookup> lookups) {
  if (IsRegularFile(file)) ReadSettingsFrom(file, lookups);
}

void ReadSetting(PathText fileName, std::string_view key, std::string& value) {
  const SettingLookup lookup{key, &value};
  ReadSettings(fileName, {&lookup, 1});
}

void ReadSetting(const NativePath& file, std::string_view key, std::string& value) {
  const SettingLookup lookup{key, &value};
  ReadSettings(file, {&lookup, 1});
}

EnsureResult EnsureFileExists(PathText fileName) {
  const ResolvedPath file = ResolvePath(fileName);
  return EnsureFileAt(file.path, file.IsFile());
}

EnsureResult EnsureFileExists(const NativePath& file) {
  return EnsureFileAt(file, IsRegularFile(file));
}

std::string CannotCreateReport() { return "Error " + std::to_string(kFailedCreation); }

EnsureResult WriteSettings(PathText path, const std::string& itemsFolder,
                           const std::string& tableFile, std::span<const SettingLine> moreLines) {
  const ResolvedPath file = ResolvePath(path);
  const EnsureResult result = EnsureFileAt(file.path, file.IsFile());
  if (result != EnsureResult::kCannotCreate)
    WriteSettingsLines(file.path, itemsFolder, tableFile, moreLines);
  return result;
}

EnsureResult WriteSettings(const NativePath& path, const std::string& itemsFolder,
                           const std::string& tableFile, std::span<const SettingLine> moreLines) {
  const EnsureResult result = EnsureFileExists(path);
  if (result != EnsureResult::kCannotCreate)
    WriteSettingsLines(path, itemsFolder, tableFile, moreLines);
  return result;
}

EnsureResult WriteSettings(PathText path, const std::string& itemsFolder,
                           const std::string& tableFile, std::string_view codePage) {
  const SettingLine line{kCodePageKey, codePage};
  return WriteSettings(path, itemsFolder, tableFile, {&line, 1});
}

EnsureResult WriteSettings(const NativePath& path, const std::string& itemsFolder,
                           const std::string& tableFile, std::string_view codePage) {
  const SettingLine line{kCodePageKey, codePage};
  return WriteSettings(path, itemsFolder, tableFile, {&line, 1});
}

NativePath SettingsPathIn(const NativePath& programFolder) {
  // The folder is taken as the system spells it; the file's name is looked
  // up in it the way the rest of the program looks names up, case
  // variants included.
  PathResolver resolver;
  ResolvedPath beside = resolver.ResolveBelow(programFolder, kSettingsFileName);
  if (beside.IsFile() || CanCreateIn(programFolder)) return std::move(beside.path);
  // An installed program's folder is not the user's to write.
  const NativePath folder = NativeBelow(UserConfigFolder(), kSettingsFolderName);
  CreateFolders(folder);  // a failure shows when the file cannot be created
  return resolver.ResolveBelow(folder, kSettingsFileName).path;
}

NativePath SettingsPath() { return SettingsPathIn(ExecutableFolder()); }

}  // namespace zelbrin
