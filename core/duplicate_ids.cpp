#include "core/duplicate_ids.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string_view>

#include "platform/large_allocator.h"

namespace zelbrin {

namespace {

// Finds the entries of `table` whose Id appeared on an earlier line, in
// slots of type Slot. Each slot holds an entry's index plus one in its low
// `indexBits` bits (0: free) and as many top bits of its Id's hash as the
// rest of the slot holds, so that a probe reads another entry's Id only
// when those agree. The first entry of each Id stays in its slot, so later
// ones find it.
template <typename Slot>
void FindRepeated(const ItemTable& table, unsigned indexBits, std::vector<uint32_t>& entries,
                  std::vector<uint32_t>& firstLines) {
  const size_t count = table.IdList.size();
  size_t capacity = 16;
  while (capacity < count * 2) capacity *= 2;
  std::vector<Slot, LargeAllocator<Slot>> slots(capacity, 0);
  const size_t mask = capacity - 1;
  const Slot indexMask = (Slot{1} << indexBits) - 1;
  const unsigned tagBits = 8 * sizeof(Slot) - indexBits;
  const std::hash<std::string_view> hash;
  const auto tagOf = [&](uint64_t h) {
    return static_cast<Slot>(h >> (64 - tagBits)) << indexBits;
  };
  // The slots of a big table are far apart in memory: each is asked for
  // several entries before it is read.
  constexpr size_t kAhead = 8;
  uint64_t hashes[kAhead];
  for (size_t i = 0; i < std::min(count, kAhead); ++i) {
    hashes[i] = hash(table.IdList[i]);
    __builtin_prefetch(&slots[hashes[i] & mask]);
  }
  for (size_t i = 0; i < count; ++i) {
    const uint64_t start = hashes[i % kAhead];
    if (i + kAhead < count) {
      const uint64_t next = hash(table.IdList[i + kAhead]);
      hashes[i % kAhead] = next;
      __builtin_prefetch(&slots[next & mask]);
    }
    const Slot tag = tagOf(start);
    for (size_t at = start & mask;; at = (at + 1) & mask) {
      const Slot slot = slots[at];
      if (slot == 0) {
        slots[at] = tag | static_cast<Slot>(i + 1);
        break;
      }
      if ((slot & ~indexMask) != tag) continue;
      const size_t first = static_cast<size_t>(slot & indexMask) - 1;
      if (table.IdList[first] == table.IdList[i]) {
        entries.push_back(static_cast<uint32_t>(i));
        firstLines.push_back(table.LineList[first]);
        break;
      }
    }
  }
}

}  // namespace

DuplicateIds::DuplicateIds(const ItemTable& table) {
  // Four bytes a slot while they leave a tag of a byte or more beside the
  // index, eight for tables of more than 2^24 entries.
  const auto indexBits = static_cast<unsigned>(std::bit_width(table.IdList.size()));
  if (indexBits <= 24) {
    FindRepeated<uint32_t>(table, indexBits, entries_, firstLines_);
  } else {
    FindRepeated<uint64_t>(table, 32, entries_, firstLines_);
  }
}

uint32_t DuplicateIds::FirstLineOf(size_t i) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), i);
  if (at == entries_.end() || *at != i) return 0;
  return firstLines_[static_cast<size_t>(at - entries_.begin())];
}

}  // namespace zelbrin
