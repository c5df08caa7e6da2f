#include "platform/readable_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace zelbrin {
namespace {

FileStamp StampOf(const struct stat& status) {
  return {status.st_size, int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
          status.st_dev, status.st_ino, 0};
}

}  // namespace

FileStamp StampOf(const NativePath& path) {
  struct stat status {};
  if (::stat(path.CStr(), &status) != 0) return {0, 0, 0, 0, errno};
  return StampOf(status);
}

bool IsRegularFile(const NativePath& path) {
  struct stat status {};
  return ::stat(path.CStr(), &status) == 0 && S_ISREG(status.st_mode);
}

int64_t ReadFromFile(FileHandle file, char* buffer, size_t size, int& error) {
  for (;;) {
    const ssize_t got = ::read(file, buffer, size);
    if (got >= 0) return got;
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

void CloseFile(FileHandle file) { ::close(file); }

ReadableFile::ReadableFile(const NativePath& path, Accept accept) {
  fd_ = ::open(path.CStr(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) {
    error_ = errno;
    stamp_.error = error_;
    return;
  }
  open_ = true;
  struct stat status {};
  if (::fstat(fd_, &status) != 0) {
    error_ = errno;
    stamp_.error = error_;
  } else {
    stamp_ = StampOf(status);
    const bool accepted = S_ISREG(status.st_mode) ||
                          (accept == Accept::kRegularFileOrDirectory && S_ISDIR(status.st_mode));
    if (!accepted) {
      error_ = EINVAL;
      refused_ = true;
    } else if (!S_ISREG(status.st_mode)) {
      stamp_.size = 0;
    }
  }
  if (error_ != 0) {
    ::close(std::exchange(fd_, -1));
    open_ = false;
  }
}

ReadableFile::~ReadableFile() {
  if (open_) ::close(fd_);
}

FileHandle ReadableFile::Release() {
  open_ = false;
  return std::exchange(fd_, -1);
}

}  // namespace zelbrin
