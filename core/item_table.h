#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_list.h"
#include "platform/large_allocator.h"
#include "platform/native_path.h"

namespace zelbrin {

/// The most characters taken from one line of an item table.
inline constexpr size_t MaxLineChars = 4096;

/// One accepted data line of an item table, its fields exactly as in the file.
struct ItemEntry {
  std::string_view Id;
  std::string_view SpriteName;
};

/// The entries of one item table in file order; index i of both lists is the
/// same entry.
struct ItemTable {
  TextList IdList;
  TextList SpriteNameList;
  /// The 1-based line of the table file that each entry came from, by the
  /// line rules of the reader (the skipped rest of a long line is part of it).
  std::vector<uint32_t, LargeAllocator<uint32_t>> LineList;
  int32_t EntryCount = 0;

  ItemEntry Entry(size_t i) const { return {IdList[i], SpriteNameList[i]}; }
};

/// Splits one line of an item table. Returns false for a line that is not a
/// data line (empty, or starting with "//"). A NUL ends the text; the Id is
/// the text before the first '#', the SpriteName the text between the first
/// and the second '#'; nothing is trimmed or converted.
bool ParseItemLine(std::string_view line, ItemEntry& entry);

/// A table file of at least this many bytes is read on two threads, one
/// reading its lines while the other splits them and fills the lists; the
/// entries are the same.
inline constexpr size_t kTwoStagesFrom = size_t{1} << 20;

/// Reads the item table at `path` into `table`, replacing what it held.
/// Throws IoError when the file cannot be opened (`table` is then unchanged)
/// or read (the entries read before stay in `table`).
void ReadItemTable(const NativePath& path, ItemTable& table);

}  // namespace zelbrin
