#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zelbrin::byte_scan {

// Word-at-a-time tests over short byte strings (names, fields, lines). They
// run once or twice per table entry and so decide the speed of a big search.

inline constexpr uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr uint64_t kHigh = 0x8080808080808080ULL;

/// Calls `visit` with words that together cover every byte of `text` and
/// hold nothing else: whole words, then one last word that overlaps the one
/// before; for texts under eight bytes, two overlapping halves or the first,
/// middle and last byte, with the unused bytes 0x80, which no ASCII byte
/// equals and no limit up to 128 exceeds. Fixed-size loads only, so the
/// compiler keeps them inline.
template <typename Visit>
inline void ForEachWord(std::string_view text, Visit visit) {
  const char* p = text.data();
  size_t n = text.size();
  if (n >= 8) {
    uint64_t word;
    for (size_t at = 0; at + 8 <= n; at += 8) {
      std::memcpy(&word, p + at, 8);
      visit(word);
    }
    if (n % 8 != 0) {
      std::memcpy(&word, p + n - 8, 8);
      visit(word);
    }
  } else if (n >= 4) {
    uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);
    visit(low | uint64_t{high} << 32);
  } else if (n > 0) {
    auto byte = [p](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
    visit(byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16 | (kHigh & ~uint64_t{0xFFFFFF}));
  }
}

/// The high bit of each byte of `word` that equals the ASCII byte `byte`.
/// Only a byte above one that equals it may be marked wrongly: the lowest
/// mark is always right.
inline uint64_t ByteMarks(uint64_t word, char byte) {
  const uint64_t x = word ^ (kOnes * static_cast<unsigned char>(byte));
  return (x - kOnes) & ~x & kHigh;
}

/// Whether any byte of `word` equals the ASCII byte `byte`.
inline bool WordHasByte(uint64_t word, char byte) { return ByteMarks(word, byte) != 0; }

/// Whether any byte of `word` is below `limit` (at most 128).
inline bool WordHasByteBelow(uint64_t word, unsigned char limit) {
  return ((word - kOnes * limit) & ~word & kHigh) != 0;
}

/// Copies the `n` bytes at `from` to `at` with moves of a fixed size, which
/// stay inline: a short text costs a few instructions, not a call. From 4
/// bytes on, as two words that may overlap.
[[gnu::always_inline]] inline void CopyShort(char* at, const char* from, size_t n) {
  const auto twoWords = [at, from, n](auto word) {
    decltype(word) head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(at, &head, sizeof head);
    std::memcpy(at + n - sizeof tail, &tail, sizeof tail);
  };
  if (n >= 16) {
    std::memcpy(at, from, n);
  } else if (n >= 8) {
    twoWords(uint64_t{});
  } else if (n >= 4) {
    twoWords(uint32_t{});
  } else if (n > 0) {
    at[0] = from[0];
    at[n / 2] = from[n / 2];
    at[n - 1] = from[n - 1];
  }
}

/// Where the first byte of `text` that is `a` or `b` (ASCII) stands, or
/// text.size() when there is none: the lowest of a word's ByteMarks.
inline size_t FindFirstOf(std::string_view text, char a, char b) {
  const char* p = text.data();
  const size_t n = text.size();
  const auto first = [p, n, a, b](size_t from) -> size_t {
    for (size_t at = from; at < n; ++at) {
      if (p[at] == a || p[at] == b) return at;
    }
    return n;
  };
  if constexpr (std::endian::native != std::endian::little) return first(0);
  const auto marks = [a, b](uint64_t word) { return ByteMarks(word, a) | ByteMarks(word, b); };
  if (n < 8) return first(0);
  uint64_t word;
  size_t at = 0;
  for (; at + 8 <= n; at += 8) {
    std::memcpy(&word, p + at, 8);
    if (const uint64_t found = marks(word); found != 0) {
      return at + static_cast<size_t>(std::countr_zero(found)) / 8;
    }
  }
  if (at == n) return n;
  // The last word overlaps the one before, whose bytes held none.
  std::memcpy(&word, p + n - 8, 8);
  const uint64_t found = marks(word);
  return found == 0 ? n : n - 8 + static_cast<size_t>(std::countr_zero(found)) / 8;
}

/// A 64-bit hash of `text`, a word at a time (see ForEachWord), each word
/// first given to `map`: texts that `map` makes alike hash alike.
template <typename Map>
inline uint64_t WordHash(std::string_view text, Map map) {
  // The length is mixed in first, so that it does not cancel out against
  // the low bytes of the first word.
  uint64_t h = (0x243F6A8885A308D3ULL ^ text.size()) * 0xBF58476D1CE4E5B9ULL;
  ForEachWord(text, [&](uint64_t word) {
    h = (h ^ map(word)) * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 29;
  });
  h *= 0xBF58476D1CE4E5B9ULL;
  return h ^ (h >> 32);
}

/// A 64-bit hash of the bytes of `text`.
inline uint64_t WordHash(std::string_view text) {
  return WordHash(text, [](uint64_t word) { return word; });
}

/// Whether `text` holds any of the ASCII `bytes`.
template <typename... Bytes>
bool HasAnyOf(std::string_view text, Bytes... bytes) {
  bool found = false;
  ForEachWord(text, [&](uint64_t word) { found = found || (WordHasByte(word, bytes) || ...); });
  return found;
}

/// Whether `text` holds a byte below `limit` (at most 128).
inline bool HasByteBelow(std::string_view text, unsigned char limit) {
  bool found = false;
  ForEachWord(text, [&](uint64_t word) { found = found || WordHasByteBelow(word, limit); });
  return found;
}

}  // namespace zelbrin::byte_scan
