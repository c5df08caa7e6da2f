#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

namespace zelbrin {

/// A block of `bytes` straight from the system, on huge pages where it can
/// give them, its bytes all 0 and its pages not touched yet; throws
/// std::bad_alloc when it has none.
void* AllocateLargeBlock(size_t bytes);
/// Gives back a block of AllocateLargeBlock.
void FreeLargeBlock(void* block, size_t bytes) noexcept;

/// Sets the C heap up for a process that makes one big run and ends, such
/// as a check from the command line: the main thread's heap grown 64 MiB
/// at a time, on huge pages where the system gives them, blocks of up to
/// 32 MiB taken from the heaps rather than mapped one by one, and nothing
/// given back before the end. Each first touch of a small page of memory
/// costs a page fault, and a run of a million entries touches tens of
/// thousands of them. To be called first in main, before any thread
/// starts; does nothing where the C library has no such settings.
void SetUpHeapForOneRun();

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

/// The size of the blocks that large blocks are made of: a huge page.
inline constexpr size_t kLargeBlockUnit = size_t{2} << 20;

/// The bytes that a block of LargeAllocator asked for `bytes` really
/// holds: a large block is made of whole blocks of kLargeBlockUnit where
/// that adds at most half a unit, else of whole small pages. The bytes a
/// block holds, asked for again, give the same block.
inline size_t LargeBlockBytes(size_t bytes) {
  if (bytes < LargeAllocator<char>::kLargeBytes) return bytes;
  constexpr size_t kSmallPage = 4096;
  const size_t pages = (bytes + kSmallPage - 1) / kSmallPage * kSmallPage;
  const size_t whole = (pages + kLargeBlockUnit - 1) / kLargeBlockUnit * kLargeBlockUnit;
  return whole - pages <= kLargeBlockUnit / 2 ? whole : pages;
}

/// Makes room in `list`, a vector with a LargeAllocator, for `more` more
/// elements, as a list does that is likely to grow big: once past 1 MiB
/// it takes large blocks, each used whole. Every step of a vector's growth
/// lands on memory never touched before, and on small pages each of those
/// touches costs a page fault; but a huge page is cleared whole at its
/// first touch, so a list of a few hundred kilobytes stays on the heap.
template <typename List>
void ReserveToGrow(List& list, size_t more) {
  using T = typename List::value_type;
  const size_t needed = list.size() + more;
  if (needed <= list.capacity()) return;
  constexpr size_t kLargeFrom = (size_t{1} << 20) / sizeof(T);
  size_t capacity = std::max(needed, 2 * list.capacity());
  if (capacity >= kLargeFrom) {
    capacity =
        LargeBlockBytes(std::max(capacity * sizeof(T), LargeAllocator<T>::kLargeBytes)) / sizeof(T);
  }
  list.reserve(capacity);
}

}  // namespace zelbrin
