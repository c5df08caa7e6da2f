#include "platform/large_allocator.h"

#include <sys/mman.h>

#include <cstdint>

namespace zelbrin {
namespace {

// The kernel gives a transparent huge page only to a whole, aligned 2 MiB
// of a mapping: a block starts on a huge page and is mostly made of whole
// ones (see LargeBlockBytes), so that little of it is faulted in 4 KiB at
// a time.
constexpr size_t kHugePage = kLargeBlockUnit;

}  // namespace

void* AllocateLargeBlock(size_t bytes) {
  const size_t size = LargeBlockBytes(bytes);
  // Mapped one huge page too long, then trimmed to an aligned start.
  void* mapped =
      ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  // The bytes before the first huge page boundary go, and what is left
  // past the block's end.
  const size_t lead = (kHugePage - reinterpret_cast<uintptr_t>(mapped) % kHugePage) % kHugePage;
  char* block = static_cast<char*>(mapped) + lead;
  if (lead > 0) ::munmap(mapped, lead);
  ::munmap(block + size, kHugePage - lead);
  ::madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void FreeLargeBlock(void* block, size_t bytes) noexcept { ::munmap(block, LargeBlockBytes(bytes)); }

}  // namespace zelbrin
