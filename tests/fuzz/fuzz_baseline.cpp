// libFuzzer target: the baseline reader of zelbrin-check, and its writer.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/baseline_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault =
      zelbrin::test_support::CheckBaselineBytes({reinterpret_cast<const char*>(data), size});
  if (!fault.empty()) {
    std::fprintf(stderr, "baseline: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
