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
  // Each slot holds an entry's index plus one in its low half (0: free)
  // and the top half of its Id's hash in its high half, so that a probe
  // reads another entry's Id only when their hashes agree there. The first
  // entry of each Id stays in its slot, so later ones find it.
  std::vector<uint64_t, LargeAllocator<uint64_t>> slots(capacity, 0);
  const size_t mask = capacity - 1;
  const std::hash<std::string_view> hash;
  const auto tagOf = [](size_t h) { return static_cast<uint64_t>(h) >> 32 << 32; };
  // The slots of a big table are far apart in memory: each is asked for
  // several entries before it is read.
  constexpr size_t kAhead = 8;
  size_t hashes[kAhead];
  for (size_t i = 0; i < std::min(count, kAhead); ++i) {
    hashes[i] = hash(table.IdList[i]);
    __builtin_prefetch(&slots[hashes[i] & mask]);
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t start = hashes[i % kAhead];
    if (i + kAhead < count) {
      const size_t next = hash(table.IdList[i + kAhead]);
      hashes[i % kAhead] = next;
      __builtin_prefetch(&slots[next & mask]);
    }
    const uint64_t tag = tagOf(start);
    for (size_t at = start & mask;; at = (at + 1) & mask) {
      const uint64_t slot = slots[at];
      if (slot == 0) {
        slots[at] = tag | static_cast<uint32_t>(i + 1);
        break;
      }
      if ((slot & ~uint64_t{0xFFFFFFFF}) != tag) continue;
      const size_t first = static_cast<uint32_t>(slot) - 1;
      if (table.IdList[first] == table.IdList[i]) {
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
