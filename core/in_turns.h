#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <future>
#include <vector>

#include "platform/cores.h"

namespace zelbrin {

/// The entries [0, count) cut into runs of `size` (the last may be
/// shorter), or into one run when there are fewer than `sharedFrom`, where
/// starting threads would cost more than it saves.
class Runs {
 public:
  Runs(size_t count, size_t size, size_t sharedFrom = 0)
      : count_(count), size_(count < sharedFrom ? std::max<size_t>(count, 1) : size) {}
  size_t size() const { return (count_ + size_ - 1) / size_; }
  size_t Begin(size_t run) const { return run * size_; }
  size_t End(size_t run) const { return std::min(count_, (run + 1) * size_); }

 private:
  size_t count_;
  size_t size_;
};

/// How many threads share `runs` runs of work: as many as the system runs
/// at once for this process (see CoresAvailable), at least two so that
/// work on one core still overlaps, and no more than there are runs.
inline size_t ThreadsFor(size_t runs) {
  static const size_t cores = std::max<size_t>(2, CoresAvailable());
  return std::max<size_t>(1, std::min(cores, runs));
}

/// Runs `thread(next)` on this thread and on ThreadsFor(runs) - 1 others:
/// each calls next() for the run to do after the one before, until it
/// gives `runs`, so that no thread waits long for the others however
/// unevenly the work is spread over the runs.
template <typename Thread>
void InTurns(size_t runs, Thread thread) {
  std::atomic<size_t> taken{0};
  const auto next = [&taken, runs] { return std::min(taken.fetch_add(1), runs); };
  const auto run = [&] { thread(next); };
  std::vector<std::future<void>> others;
  for (size_t k = 1; k < ThreadsFor(runs); ++k) {
    others.push_back(std::async(std::launch::async, run));
  }
  run();
  for (std::future<void>& other : others) other.get();
}

/// Calls `work(r)` for each run r in [0, runs), the runs taken in turn by
/// threads as InTurns shares them, for work that needs nothing of its
/// thread's own.
template <typename Work>
void EachInTurns(size_t runs, Work work) {
  InTurns(runs, [&](const auto& next) {
    for (size_t r = next(); r < runs; r = next()) work(r);
  });
}

/// The lists that runs made, one a run, joined in the order of the runs.
template <typename T>
std::vector<T> Joined(const std::vector<std::vector<T>>& lists) {
  size_t size = 0;
  for (const std::vector<T>& list : lists) size += list.size();
  std::vector<T> joined;
  joined.reserve(size);
  for (const std::vector<T>& list : lists) joined.insert(joined.end(), list.begin(), list.end());
  return joined;
}

}  // namespace zelbrin
