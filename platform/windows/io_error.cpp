#include "platform/io_error.h"

#include <cerrno>
#include <cstring>
#include <windows.h>

#include "platform/windows/win32_error.h"

namespace zelbrin {
namespace {

// The errno values' messages as Linux gives them; compared as errno values
// (std::errc) like the generic category.
class SystemMessages : public std::error_category {
 public:
  const char* name() const noexcept override { return "zelbrin-system"; }
  std::string message(int condition) const override { return LinuxMessage(condition); }
  std::error_condition default_error_condition(int condition) const noexcept override {
    return {condition, std::generic_category()};
  }
};

const std::error_category& Messages() {
  static const SystemMessages messages;
  return messages;
}

struct ErrorText {
  int errorNumber;
  const char* text;
};

constexpr ErrorText kLinuxMessages[] = {
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {EINTR, "Interrupted system call"},
    {EIO, "Input/output error"},
    {EBADF, "Bad file descriptor"},
    {ENOMEM, "Cannot allocate memory"},
    {EACCES, "Permission denied"},
    {EBUSY, "Device or resource busy"},
    {EEXIST, "File exists"},
    {EXDEV, "Invalid cross-device link"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {EMFILE, "Too many open files"},
    {EFBIG, "File too large"},
    {ENOSPC, "No space left on device"},
    {EROFS, "Read-only file system"},
    {EPIPE, "Broken pipe"},
    {ENAMETOOLONG, "File name too long"},
    {ENOTEMPTY, "Directory not empty"},
    {ENOTSUP, "Operation not supported"},
};

struct ErrorMapping {
  DWORD win32;
  int errorNumber;
};

constexpr ErrorMapping kErrnoOf[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_CURRENT_DIRECTORY, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_NOT_SUPPORTED, ENOTSUP},
    {ERROR_FILE_TOO_LARGE, EFBIG},
};

}  // namespace

int ErrnoOf(unsigned long error) {
  for (const ErrorMapping& mapping : kErrnoOf) {
    if (mapping.win32 == error) return mapping.errorNumber;
  }
  return EIO;
}

int LastErrno() { return ErrnoOf(::GetLastError()); }

std::string LinuxMessage(int errorNumber) {
  for (const ErrorText& known : kLinuxMessages) {
    if (known.errorNumber == errorNumber) return known.text;
  }
  return std::strerror(errorNumber);
}

IoError::IoError(const std::string& action, const NativePath& path, int errorNumber)
    : std::system_error(errorNumber, Messages(), action + " " + path.Shown()),
      path_(path.Shown()) {}

}  // namespace zelbrin
