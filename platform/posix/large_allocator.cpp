#include "platform/large_allocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zelbrin {
namespace {

// The kernel gives a transparent huge page only to a whole, aligned 2 MiB
// of a mapping: a block starts on a huge page and is mostly made of whole
// ones (see LargeBlockBytes), so that little of it is faulted in 4 KiB at
// a time.
constexpr size_t kHugePage = kLargeBlockUnit;

// The bytes from `at` up to the next huge page boundary (none when it is one).
size_t BytesToHugePage(const void* at) {
  return (kHugePage - reinterpret_cast<uintptr_t>(at) % kHugePage) % kHugePage;
}

}  // namespace

void* AllocateLargeBlock(size_t bytes) {
  const size_t size = LargeBlockBytes(bytes);
  // Mapped one huge page too long, then trimmed to an aligned start.
  void* mapped =
      ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  // The bytes before the first huge page boundary go, and what is left
  // past the block's end.
  const size_t lead = BytesToHugePage(mapped);
  char* block = static_cast<char*>(mapped) + lead;
  if (lead > 0) ::munmap(mapped, lead);
  ::munmap(block + size, kHugePage - lead);
  ::madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void FreeLargeBlock(void* block, size_t bytes) noexcept { ::munmap(block, LargeBlockBytes(bytes)); }

void SetUpHeapForOneRun() {
#if defined(__GLIBC__)
  // Big blocks from the heap, reused once freed, not mapped afresh; and
  // the heap never shrunk, since the break grown again would be a mapping
  // of its own, without huge pages.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
  ::mallopt(M_TOP_PAD, 64 << 20);
  // A block from the heap's top to just before its first huge page
  // boundary grows the heap by the pad now, and the grown part is marked
  // for huge pages from that boundary on. The block is kept and never
  // touched, so that the heap's later blocks come from huge pages rather
  // than from the small ones before the boundary; and the header that the
  // heap writes where the block ends is before the boundary, since a page
  // touched past it before the marking would keep the first huge page's
  // 2 MiB on small pages.
  // The heap is made, with its top, if it was not yet.
  void* volatile first = std::malloc(1);
  std::free(first);
  auto* const before = static_cast<char*>(::sbrk(0));
  size_t lead = BytesToHugePage(before);
  constexpr size_t kHeaders = 64;  // the block's header and the free rest's, with room
  if (lead <= kHeaders) lead += kHugePage;
  const size_t top = ::mallinfo2().keepcost;  // the free bytes at the heap's top, up to `before`
  // Volatile, or the compiler drops a block that is never used.
  [[maybe_unused]] static void* volatile kept = std::malloc(top + lead - kHeaders);
  auto* const after = static_cast<char*>(::sbrk(0));
  // A break that cannot be read or did not move (no heap there): nothing.
  if (after <= before) return;
  if (lead < static_cast<size_t>(after - before)) {
    ::madvise(before + lead, static_cast<size_t>(after - before) - lead, MADV_HUGEPAGE);
  }
#endif
}

}  // namespace zelbrin
