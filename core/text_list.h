#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/byte_scan.h"
#include "platform/large_allocator.h"

namespace zelbrin {

/// Bytes back to back in one block of LargeAllocator, for TextList: a
/// vector of chars that grows without first clearing the bytes it is about
/// to overwrite, and copies a short text with a few moves rather than a
/// call.
class ByteBuffer {
 public:
  using value_type = char;

  ByteBuffer() = default;
  ByteBuffer(const ByteBuffer& other) { Append(other.data(), other.size()); }
  ByteBuffer(ByteBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  ByteBuffer& operator=(ByteBuffer other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  ~ByteBuffer() {
    if (data_ != nullptr) LargeAllocator<char>().deallocate(data_, capacity_);
  }

  const char* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  void clear() { size_ = 0; }

  void reserve(size_t bytes) {
    if (bytes > capacity_) Reallocate(bytes);
  }

  void Append(const char* from, size_t count) {
    if (count > capacity_ - size_) Reallocate(std::max(size_ + count, 2 * capacity_));
    byte_scan::CopyShort(data_ + size_, from, count);
    size_ += count;
  }

  friend bool operator==(const ByteBuffer& a, const ByteBuffer& b) {
    return std::string_view(a.data_, a.size_) == std::string_view(b.data_, b.size_);
  }

 private:
  void Reallocate(size_t capacity) {
    LargeAllocator<char> allocator;
    char* grown = allocator.allocate(capacity);
    if (size_ > 0) std::memcpy(grown, data_, size_);
    if (data_ != nullptr) allocator.deallocate(data_, capacity_);
    data_ = grown;
    capacity_ = capacity;
  }

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

/// An ordered list of byte strings kept back to back in one buffer: a
/// million short texts cost their bytes plus four bytes each, not one heap
/// block each.
class TextList {
 public:
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }

  std::string_view operator[](size_t i) const {
    const size_t begin = i == 0 ? 0 : End(i - 1);
    return std::string_view(bytes_.data() + begin, End(i) - begin);
  }

  /// The bytes of every text back to back, and where text i ends in them:
  /// for a scan of all the texts at once.
  std::string_view Bytes() const { return {bytes_.data(), bytes_.size()}; }
  size_t End(size_t i) const {
    const size_t low = ends_[i];
    return highs_.empty() ? low : High(i) | low;
  }

  void push_back(std::string_view text) {
    const size_t before = bytes_.size();
    bytes_.Append(text.data(), text.size());
    const size_t after = bytes_.size();
    // An end is kept in 32 bits; the texts from where the ends pass a
    // multiple of 4 GiB on note the bits above, which few lists ever need.
    if (after >> 32 != before >> 32) highs_.push_back({ends_.size(), after >> 32 << 32});
    ends_.push_back(static_cast<uint32_t>(after));
  }

  void clear() {
    bytes_.clear();
    ends_.clear();
    highs_.clear();
  }

  /// Makes room for `count` texts of `bytes` bytes in all.
  void reserve(size_t count, size_t bytes) {
    ends_.reserve(count);
    bytes_.reserve(bytes);
  }

  /// Makes room for `count` more texts of `bytes` bytes in all, as a list
  /// does that is likely to grow bigger still (see ReserveToGrow).
  void ReserveToGrow(size_t count, size_t bytes) {
    zelbrin::ReserveToGrow(ends_, count);
    zelbrin::ReserveToGrow(bytes_, bytes);
  }

  friend bool operator==(const TextList&, const TextList&) = default;

 private:
  struct HighBits {
    size_t from;  // the first text whose end has them
    size_t bits;  // the end's bits above its low 32
    friend bool operator==(const HighBits&, const HighBits&) = default;
  };
  // The bits above the low 32 of text i's end.
  size_t High(size_t i) const {
    size_t bits = 0;
    for (const HighBits& high : highs_) {
      if (high.from > i) break;
      bits = high.bits;
    }
    return bits;
  }

  ByteBuffer bytes_;
  std::vector<uint32_t, LargeAllocator<uint32_t>> ends_;
  std::vector<HighBits> highs_;  // ascending
};

}  // namespace zelbrin
