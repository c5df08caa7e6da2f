#include "core/duplicate_ids.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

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

// A canonical decimal Id ("0", or up to 18 digits with no leading 0) as
// its number; other Ids give nothing. Two canonical Ids are the same bytes
// exactly when they are the same number.
std::optional<uint64_t> DecimalValue(std::string_view id) {
  if (id.empty() || id.size() > 18 || (id[0] == '0' && id.size() > 1)) return std::nullopt;
  uint64_t value = 0;
  for (const char c : id) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// Bits for the numbers below a limit, all 0 at first; a big set is a
// block of the system's whose pages are touched only where a number falls.
class NumberBits {
 public:
  explicit NumberBits(uint64_t limit) : words_((limit + 63) / 64) {
    if (words_ * sizeof(uint64_t) >= LargeAllocator<char>::kLargeBytes) {
      large_ = static_cast<uint64_t*>(AllocateLargeBlock(words_ * sizeof(uint64_t)));
      bits_ = large_;
    } else {
      small_.assign(words_, 0);
      bits_ = small_.data();
    }
  }
  ~NumberBits() {
    if (large_ != nullptr) FreeLargeBlock(large_, words_ * sizeof(uint64_t));
  }
  NumberBits(const NumberBits&) = delete;
  NumberBits& operator=(const NumberBits&) = delete;

  bool Has(uint64_t number) const { return (bits_[number / 64] >> (number % 64) & 1) != 0; }
  // Sets the bit of `number`; whether it was set before.
  bool TestAndSet(uint64_t number) {
    uint64_t& word = bits_[number / 64];
    const uint64_t bit = uint64_t{1} << (number % 64);
    const bool was = (word & bit) != 0;
    word |= bit;
    return was;
  }

 private:
  size_t words_;
  std::vector<uint64_t> small_;
  uint64_t* large_ = nullptr;
  uint64_t* bits_ = nullptr;
};

// FindRepeated for a table whose Ids are all canonical decimal numbers
// below `limit`, as item tables mostly number their items: the numbers
// seen are bits, which a table numbered upward writes one after another,
// and only the repeated numbers are looked up again for their first line.
// False, with nothing found, when an Id is not such a number.
bool FindRepeatedNumbers(const ItemTable& table, uint64_t limit, std::vector<uint32_t>& entries,
                         std::vector<uint32_t>& firstLines) {
  const size_t count = table.IdList.size();
  NumberBits seen(limit), repeated(limit);
  for (size_t i = 0; i < count; ++i) {
    const std::optional<uint64_t> number = DecimalValue(table.IdList[i]);
    if (!number || *number >= limit) {
      entries.clear();
      return false;
    }
    if (seen.TestAndSet(*number)) {
      repeated.TestAndSet(*number);
      entries.push_back(static_cast<uint32_t>(i));
    }
  }
  if (entries.empty()) return true;
  // The first line of each repeated number, from the entries up to the
  // last repeat.
  std::unordered_map<uint64_t, uint32_t> firstLineOf;
  for (size_t i = 0; i <= entries.back(); ++i) {
    const uint64_t number = *DecimalValue(table.IdList[i]);
    if (repeated.Has(number)) firstLineOf.try_emplace(number, table.LineList[i]);
  }
  firstLines.reserve(entries.size());
  for (const uint32_t i : entries) {
    firstLines.push_back(firstLineOf.at(*DecimalValue(table.IdList[i])));
  }
  return true;
}

}  // namespace

DuplicateIds::DuplicateIds(const ItemTable& table) {
  // Numbers up to 64 times as many as the entries take at most 8 bytes an
  // entry in bits, most of them never touched.
  const uint64_t limit = uint64_t{64} * table.IdList.size() + 4096;
  if (FindRepeatedNumbers(table, limit, entries_, firstLines_)) return;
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
