// libFuzzer target: the text-line reader through ReadItemTable.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/input_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault =
      zelbrin::test_support::CheckItemTableBytes({reinterpret_cast<const char*>(data), size});
  if (!fault.empty()) {
    std::fprintf(stderr, "item table: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
