// libFuzzer target: the painter's bitmap loading (ThumbnailCache, through
// QImageReader) on any file.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/bitmap_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault =
      zelbrin::test_support::CheckBitmapBytes({reinterpret_cast<const char*>(data), size});
  if (!fault.empty()) {
    std::fprintf(stderr, "bitmap: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
