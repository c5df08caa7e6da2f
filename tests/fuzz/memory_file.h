#pragma once

#ifdef _WIN32
#include "tests/temp_dir.h"
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

namespace zelbrin::test_support {

#ifdef _WIN32
/// Windows has no file in memory that another open can reach by a path
/// while others may not write it: a file in a folder of its own.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) : path_(folder_.Write("input", bytes)) {}

  /// A path that opens the file afresh, at its first byte.
  std::string path() const { return path_; }

 private:
  TempDir folder_;
  std::string path_;
};
#else
/// A file that lives only in memory (memfd), filled with given bytes and
/// reachable by a path, so that the readers open it like any file without
/// touching the disk.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) {
    fd_ = ::memfd_create("zelbrin-input", MFD_CLOEXEC);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "memfd_create");
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written <= 0) {
        const int error = written < 0 ? errno : EIO;
        ::close(fd_);
        throw std::system_error(error, std::generic_category(), "write to memfd");
      }
      bytes.remove_prefix(static_cast<size_t>(written));
    }
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  /// A path that opens the file afresh, at its first byte.
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_ = -1;
};
#endif

}  // namespace zelbrin::test_support
