#include "platform/readable_file.h"

#include <windows.h>

#include <cerrno>
#include <utility>

#include "platform/windows/win32_error.h"

namespace zelbrin {
namespace {

// 100 ns ticks since 1601, as the system counts file times, in nanoseconds.
int64_t Nanoseconds(const FILETIME& time) {
  const uint64_t ticks = (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  return static_cast<int64_t>(ticks) * 100;
}

FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  const bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const uint64_t size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return {directory ? 0 : static_cast<int64_t>(size), Nanoseconds(info.ftLastWriteTime),
          info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, 0};
}

}  // namespace

int64_t ReadFromFile(FileHandle file, char* buffer, size_t size, int& error) {
  DWORD got = 0;
  const DWORD ask = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  if (::ReadFile(file, buffer, ask, &got, nullptr) != 0) return got;
  const DWORD failure = ::GetLastError();
  if (failure == ERROR_BROKEN_PIPE || failure == ERROR_HANDLE_EOF) return 0;
  error = ErrnoOf(failure);
  // A folder opened for reading fails its first read, as on POSIX.
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file, &info) != 0 &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = EISDIR;
  }
  return -1;
}

void CloseFile(FileHandle file) { ::CloseHandle(file); }

FileStamp StampOf(const NativePath& path) {
  const HANDLE file =
      ::CreateFileW(path.CStr(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {0, 0, 0, 0, LastErrno()};
  BY_HANDLE_FILE_INFORMATION info{};
  FileStamp stamp{0, 0, 0, 0, 0};
  if (::GetFileInformationByHandle(file, &info) != 0) {
    stamp = StampOf(info);
  } else {
    stamp.error = LastErrno();
  }
  ::CloseHandle(file);
  return stamp;
}

bool IsRegularFile(const NativePath& path) {
  const DWORD attributes = ::GetFileAttributesW(path.CStr());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

ReadableFile::ReadableFile(const NativePath& path, Accept accept) {
  // Others may read the file meanwhile, but not write it; a folder opens
  // only with backup semantics.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL |
                      (accept == Accept::kRegularFileOrDirectory ? FILE_FLAG_BACKUP_SEMANTICS : 0);
  fd_ = ::CreateFileW(path.CStr(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags,
                      nullptr);
  if (fd_ == INVALID_HANDLE_VALUE) {
    error_ = LastErrno();
    stamp_.error = error_;
    // A folder opened without backup semantics is denied: it is refused,
    // as on POSIX, not a matter of rights.
    if (error_ == EACCES && accept == Accept::kRegularFile) {
      const DWORD attributes = ::GetFileAttributesW(path.CStr());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error_ = EINVAL;
        refused_ = true;
        stamp_.error = 0;
      }
    }
    return;
  }
  open_ = true;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(fd_, &info) == 0) {
    error_ = LastErrno();
    stamp_.error = error_;
  } else {
    stamp_ = StampOf(info);
    const bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A pipe, console or device named by a native path is refused.
    const bool accepted = directory ? accept == Accept::kRegularFileOrDirectory
                                    : ::GetFileType(fd_) == FILE_TYPE_DISK;
    if (!accepted) {
      error_ = EINVAL;
      refused_ = true;
    }
  }
  if (error_ != 0) {
    ::CloseHandle(std::exchange(fd_, INVALID_HANDLE_VALUE));
    open_ = false;
  }
}

ReadableFile::~ReadableFile() {
  if (open_) ::CloseHandle(fd_);
}

FileHandle ReadableFile::Release() {
  open_ = false;
  return std::exchange(fd_, INVALID_HANDLE_VALUE);
}

}  // namespace zelbrin
