#include "core/item_table.h"

#include <cstring>

#include "platform/line_reader.h"

namespace zelbrin {

bool ParseItemLine(std::string_view line, ItemEntry& entry) {
  if (const void* nul = std::memchr(line.data(), '\0', line.size())) {
    line = line.substr(0, static_cast<const char*>(nul) - line.data());
  }
  if (line.empty() || line.starts_with("//")) return false;
  size_t first = line.find('#');
  if (first == std::string_view::npos) {
    entry = {line, {}};
    return true;
  }
  std::string_view rest = line.substr(first + 1);
  entry = {line.substr(0, first), rest.substr(0, rest.find('#'))};
  return true;
}

void ReadItemTable(const NativePath& path, ItemTable& table) {
  LineReader reader(path, MaxLineChars);
  table.IdList.clear();
  table.SpriteNameList.clear();
  table.LineList.clear();
  table.EntryCount = 0;
  // No entry is longer than its line, so the file's size bounds the bytes of
  // both lists, and few tables have lines under 8 bytes. Reserved pages
  // that stay untouched cost no memory, while growing a list on the way
  // copies it and clears twice the pages.
  const size_t bytes = reader.FileSize();
  const size_t entries = bytes / 8 + 16;
  table.IdList.reserve(entries, bytes);
  table.SpriteNameList.reserve(entries, bytes);
  table.LineList.reserve(entries);
  std::string_view line;
  ItemEntry entry;
  uint32_t lineNumber = 0;
  while (reader.Next(line)) {
    ++lineNumber;
    if (!ParseItemLine(line, entry)) continue;
    table.IdList.push_back(entry.Id);
    table.SpriteNameList.push_back(entry.SpriteName);
    table.LineList.push_back(lineNumber);
    ++table.EntryCount;
  }
}

}  // namespace zelbrin
