#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/item_table.h"

namespace zelbrin {

/// The entries of a table whose Id appeared on an earlier line, each with
/// the first line that Id appeared on. Ids are compared by their bytes.
class DuplicateIds {
 public:
  DuplicateIds() = default;
  /// Finds them in `table` with one pass over its Ids through a hash index.
  explicit DuplicateIds(const ItemTable& table);

  /// How many entries repeat an earlier entry's Id.
  size_t size() const { return entries_.size(); }
  /// Those entries, ascending.
  const std::vector<uint32_t>& Entries() const { return entries_; }

  /// The line of the first entry with the Id of entry i, when an earlier
  /// entry has it; else 0.
  uint32_t FirstLineOf(size_t i) const;
  /// The same for a walk of the entries in ascending order: `cursor`
  /// starts at 0 and is kept from one call to the next.
  uint32_t FirstLineOf(size_t i, size_t& cursor) const {
    while (cursor < entries_.size() && entries_[cursor] < i) ++cursor;
    return cursor < entries_.size() && entries_[cursor] == i ? firstLines_[cursor] : 0;
  }

 private:
  std::vector<uint32_t> entries_;  // ascending
  std::vector<uint32_t> firstLines_;
};

}  // namespace zelbrin
