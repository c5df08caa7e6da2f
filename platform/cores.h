#pragma once

#include <cstddef>

namespace zelbrin {

/// How many threads of this process the system runs at once: the cores it
/// may run on (its affinity, which `taskset` and containers narrow), at
/// least 1.
size_t CoresAvailable();

}  // namespace zelbrin
