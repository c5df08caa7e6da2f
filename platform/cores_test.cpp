#include "platform/cores.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace zelbrin {
namespace {

// The cores are those the process may run on, not all the machine has:
// narrowed to one, the work is not spread over threads that would only
// take turns on it.
TEST(CoresAvailable, FollowTheAffinity) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(CoresAvailable(), static_cast<size_t>(CPU_COUNT(&all)));
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const size_t narrowed = CoresAvailable();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(narrowed, 1u);
}

}  // namespace
}  // namespace zelbrin
