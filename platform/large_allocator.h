#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace zelbrin {

/// A block of `bytes` straight from the system, on huge pages where it can
/// give them; throws std::bad_alloc when it has none.
void* AllocateLargeBlock(size_t bytes);
/// Gives back a block of AllocateLargeBlock.
void FreeLargeBlock(void* block, size_t bytes) noexcept;

/// An allocator for the few big buffers of a search (a million-entry table,
/// a folder index): blocks of 1 MiB and more come straight from the system
/// (mmap, marked for transparent huge pages, or VirtualAlloc), which spares
/// hundreds of thousands of page faults and TLB misses; smaller ones go to
/// the usual allocator.
template <typename T>
struct LargeAllocator {
  using value_type = T;
  static constexpr size_t kLargeBytes = size_t{1} << 20;

  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}

  T* allocate(size_t count) {
    size_t bytes = count * sizeof(T);
    if (bytes < kLargeBytes) return std::allocator<T>().allocate(count);
    return static_cast<T*>(AllocateLargeBlock(bytes));
  }

  void deallocate(T* block, size_t count) noexcept {
    size_t bytes = count * sizeof(T);
    if (bytes < kLargeBytes) {
      std::allocator<T>().deallocate(block, count);
    } else {
      FreeLargeBlock(block, bytes);
    }
  }

  template <typename U>
  bool operator==(const LargeAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace zelbrin
