#include "platform/large_allocator.h"

#include <windows.h>

namespace zelbrin {

// Large pages need a privilege that a user's process seldom holds: plain
// committed pages, which still spare the heap's bookkeeping.
void* AllocateLargeBlock(size_t bytes) {
  void* block = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void FreeLargeBlock(void* block, size_t) noexcept { ::VirtualFree(block, 0, MEM_RELEASE); }

// The Windows heap has no settings of this kind that would help.
void SetUpHeapForOneRun() {}

}  // namespace zelbrin
