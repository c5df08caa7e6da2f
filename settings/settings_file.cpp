#include "settings/settings_file.h"

#include <array>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/executable_path.h"
#include "platform/line_reader.h"
#include "platform/path_resolver.h"

namespace zelbrin {
namespace {

constexpr std::string_view kEndMarker = "EOF!";
constexpr uint32_t kFailedCreation = UINT32_MAX;

// A NUL ends a line for the key and for the value.
std::string_view CutAtNul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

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

void ReadSetting(const std::string& fileName, std::string_view key, std::string& value) {
  if (!FileExists(fileName)) return;
  LineReader reader(fileName);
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

bool EnsureFileExists(const std::string& fileName, SettingsReporter& reporter) {
  // What the report shows: all ones for a failed creation, 0 when a file
  // that was there or was just made is gone again.
  uint32_t handle = 0;
  if (!FileExists(fileName)) {
    const int fd =
        ::open(NativePath(fileName).c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      handle = kFailedCreation;
    } else {
      ::close(fd);
    }
  }
  if (FileExists(fileName)) return true;
  reporter.ShowInfo("Info", "Error " + std::to_string(handle));
  return false;
}

void WriteSettings(const std::string& path, const std::string& itemsFolder,
                   const std::string& tableFile, SettingsReporter& reporter) {
  if (!FileExists(path)) EnsureFileExists(path, reporter);
  if (!FileExists(path)) return;
  const std::string itemsLine = std::string(ItemsDirectoryKey) + "=" + itemsFolder;
  const std::string tableLine = std::string(TableDirectoryKey) + "=" + tableFile;
  const std::array<std::string_view, 6> lines = {
      "//Zelbrin v1.00+ Configuration File",
      " ",
      "//[ S E T T I N G S ]",
      " ",
      itemsLine,
      tableLine,
  };
  ReplaceFileWithLines(NativePath(path), lines);
}

std::string SettingsPath() {
  return ExecutableFolder() + "/" + std::string(SettingsFileName);
}

}  // namespace zelbrin
