#include "platform/large_allocator.h"

#include <sys/mman.h>

namespace zelbrin {

void* AllocateLargeBlock(size_t bytes) {
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  ::madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

void FreeLargeBlock(void* block, size_t bytes) noexcept { ::munmap(block, bytes); }

}  // namespace zelbrin
