#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zelbrin::byte_scan {

// Word-at-a-time tests over short byte strings (names, fields, lines). They
// run once or twice per table entry and so decide the speed of a big search.

inline constexpr uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr uint64_t kHigh = 0x8080808080808080ULL;

/// Up to eight bytes of `text` from `at` on as one word; the bytes past the
/// end of `text` are 0x80, which no ASCII byte equals and no limit exceeds.
inline uint64_t LoadWord(std::string_view text, size_t at) {
  uint64_t word = kHigh;
  size_t count = text.size() - at < 8 ? text.size() - at : 8;
  std::memcpy(&word, text.data() + at, count);
  return word;
}

/// Whether any byte of `word` equals the ASCII byte `byte`.
inline bool WordHasByte(uint64_t word, char byte) {
  uint64_t x = word ^ (kOnes * static_cast<unsigned char>(byte));
  return ((x - kOnes) & ~x & kHigh) != 0;
}

/// Whether `text` holds any of the ASCII `bytes`.
template <typename... Bytes>
bool HasAnyOf(std::string_view text, Bytes... bytes) {
  for (size_t at = 0; at < text.size(); at += 8) {
    uint64_t word = LoadWord(text, at);
    if ((WordHasByte(word, bytes) || ...)) return true;
  }
  return false;
}

/// Whether `text` holds a byte below `limit` (at most 128).
inline bool HasByteBelow(std::string_view text, unsigned char limit) {
  for (size_t at = 0; at < text.size(); at += 8) {
    uint64_t word = LoadWord(text, at);
    if (((word - kOnes * limit) & ~word & kHigh) != 0) return true;
  }
  return false;
}

}  // namespace zelbrin::byte_scan
