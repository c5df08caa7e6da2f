#include "core/duplicate_ids.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "platform/large_allocator.h"

namespace zelbrin {

DuplicateIds::DuplicateIds(const ItemTable& table) {
  const size_t count = table.IdList.size();
  size_t capacity = 16;
  while (capacity < count * 2) capacity *= 2;
  // Each slot holds an entry's index plus one; 0 is free. The first entry
  // of each Id stays in its slot, so later ones find it.
  std::vector<uint32_t, LargeAllocator<uint32_t>> slots(capacity, 0);
  const size_t mask = capacity - 1;
  const std::hash<std::string_view> hash;
  // The slots of a big table are far apart in memory: each is asked for
  // several entries before it is read.
  constexpr size_t kAhead = 8;
  size_t hashes[kAhead];
  for (size_t i = 0; i < std::min(count, kAhead); ++i) {
    hashes[i] = hash(table.IdList[i]);
    __builtin_prefetch(&slots[hashes[i] & mask]);
  }
  for (size_t i = 0; i < count; ++i) {
    const std::string_view id = table.IdList[i];
    const size_t start = hashes[i % kAhead];
    if (i + kAhead < count) {
      const size_t next = hash(table.IdList[i + kAhead]);
      hashes[i % kAhead] = next;
      __builtin_prefetch(&slots[next & mask]);
    }
    for (size_t at = start & mask;; at = (at + 1) & mask) {
      if (slots[at] == 0) {
        slots[at] = static_cast<uint32_t>(i + 1);
        break;
      }
      const size_t first = slots[at] - 1;
      if (table.IdList[first] == id) {
        entries_.push_back(static_cast<uint32_t>(i));
        firstLines_.push_back(table.LineList[first]);
        break;
      }
    }
  }
}

uint32_t DuplicateIds::FirstLineOf(size_t i) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), i);
  if (at == entries_.end() || *at != i) return 0;
  return firstLines_[static_cast<size_t>(at - entries_.begin())];
}

}  // namespace zelbrin
