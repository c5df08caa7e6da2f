#include "platform/large_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zelbrin {
namespace {

constexpr size_t kMiB = size_t{1} << 20;

// A large block takes whole huge pages when that wastes at most half of
// one, else whole small pages: never fewer bytes than asked for, and the
// same block when its own size is asked for again.
TEST(LargeBlockBytes, RoundsUpToWholePages) {
  const struct {
    size_t asked, held;
  } cases[] = {
      {1000, 1000},                       // small: the usual allocator's
      {kMiB, 2 * kMiB},                   // a huge page
      {2 * kMiB, 2 * kMiB},               // exactly one
      {2 * kMiB + 1, 2 * kMiB + 4096},    // a second would be mostly waste
      {3 * kMiB + kMiB / 2, 4 * kMiB},    // half a page or less is added
      {4 * kMiB + 100, 4 * kMiB + 4096},  // more than half is not
      {3 * kMiB - 1, 4 * kMiB},           // counted in whole small pages
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LargeBlockBytes(c.asked), c.held) << c.asked;
    EXPECT_EQ(LargeBlockBytes(c.held), c.held) << c.asked;
  }
}

// A list grown through ReserveToGrow keeps its elements, and once big uses
// whole blocks: every byte of its capacity can be written.
TEST(ReserveToGrow, GrowsIntoWholeBlocksAndKeepsTheElements) {
  std::vector<uint32_t, LargeAllocator<uint32_t>> list;
  for (uint32_t k = 0; k < 3 * kMiB; ++k) {
    ReserveToGrow(list, 1);
    list.push_back(k);
    if (list.capacity() * sizeof(uint32_t) >= kMiB) {
      ASSERT_EQ(LargeBlockBytes(list.capacity() * sizeof(uint32_t)),
                list.capacity() * sizeof(uint32_t));
    }
  }
  for (uint32_t k = 0; k < list.size(); ++k) ASSERT_EQ(list[k], k);
  list.resize(list.capacity(), 7);
  EXPECT_EQ(list.back(), 7u);
}

}  // namespace
}  // namespace zelbrin
