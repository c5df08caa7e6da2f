#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <new>

namespace zelbrin {

/// An allocator for the few big buffers of a search (a million-entry table,
/// a folder index): blocks of 1 MiB and more come straight from mmap and are
/// marked for transparent huge pages, which spares hundreds of thousands of
/// page faults and TLB misses; smaller ones go to the usual allocator.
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
    void* block =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    ::madvise(block, bytes, MADV_HUGEPAGE);
    return static_cast<T*>(block);
  }

  void deallocate(T* block, size_t count) noexcept {
    size_t bytes = count * sizeof(T);
    if (bytes < kLargeBytes) {
      std::allocator<T>().deallocate(block, count);
    } else {
      ::munmap(block, bytes);
    }
  }

  template <typename U>
  bool operator==(const LargeAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace zelbrin
