// libFuzzer target: ReadSetting on any file, and WriteSettings read back.

#include <cstdlib>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/fuzz/input_checks.h"

namespace {

// Where WriteSettings writes: a folder of its own on a memory file system
// when there is one, so that the flushes of every save cost nothing.
const std::string& ScratchFolder() {
  // Kept on the heap, so that it outlives the static destructors that run
  // before the removal at exit.
  static const std::string* folder = [] {
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::string pattern = (base / "zelbrin-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return new std::string(pattern);
  }();
  return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = zelbrin::test_support::CheckSettingsBytes(
      {reinterpret_cast<const char*>(data), size}, ScratchFolder());
  if (!fault.empty()) {
    std::fprintf(stderr, "settings: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
