#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/large_allocator.h"

namespace zelbrin {

/// An ordered list of byte strings kept back to back in one buffer: a
/// million short texts cost their bytes plus one offset each, not one heap
/// block each.
class TextList {
 public:
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }

  std::string_view operator[](size_t i) const {
    size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_.data() + begin, ends_[i] - begin);
  }

  /// The bytes of every text back to back, and where text i ends in them:
  /// for a scan of all the texts at once.
  std::string_view Bytes() const { return {bytes_.data(), bytes_.size()}; }
  size_t End(size_t i) const { return ends_[i]; }

  void push_back(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    ends_.push_back(bytes_.size());
  }

  void clear() {
    bytes_.clear();
    ends_.clear();
  }

  /// Makes room for `count` texts of `bytes` bytes in all.
  void reserve(size_t count, size_t bytes) {
    ends_.reserve(count);
    bytes_.reserve(bytes);
  }

  friend bool operator==(const TextList&, const TextList&) = default;

 private:
  std::vector<char, LargeAllocator<char>> bytes_;
  std::vector<uint64_t, LargeAllocator<uint64_t>> ends_;
};

}  // namespace zelbrin
