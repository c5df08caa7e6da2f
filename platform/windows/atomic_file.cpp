#include "platform/atomic_file.h"

#include <windows.h>
// The system's header names its ReplaceFileW so: this file defines the
// program's own.
#undef ReplaceFile

#include <atomic>
#include <string>
#include <utility>

#include "platform/io_error.h"
#include "platform/windows/win32_error.h"

namespace zelbrin {
namespace {

constexpr int kMaxTempNameAttempts = 100;
// Another program (a virus scanner, an indexer, an editor) may hold the
// file open without delete sharing for a moment: the rename is tried again
// for about a second before the save fails.
constexpr int kReplaceAttempts = 20;
constexpr DWORD kReplacePauseMs = 50;

// A temporary file being written: closed and removed unless handed on.
struct PendingFile {
  NativePath::String path;
  HANDLE handle = INVALID_HANDLE_VALUE;

  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    if (!path.empty()) ::DeleteFileW(path.c_str());
  }
};

// A fresh name beside `target`, unique within this process and marked with
// its id so that parallel writers do not meet.
NativePath::String TempNameFor(const NativePath::String& target) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = target.find_last_of(L"\\/");
  const size_t baseStart = slash == NativePath::String::npos ? 0 : slash + 1;
  return target.substr(0, baseStart) + L"." + target.substr(baseStart, 200) + L"." +
         std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) + L".tmp";
}

// Returns 0 or the errno of the failed write.
int WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD ask = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (::WriteFile(file, bytes.data(), ask, &written, nullptr) == 0) return LastErrno();
    if (written == 0) return EIO;
    bytes.remove_prefix(written);
  }
  return 0;
}

// The errno of a failed creation of `name`: a folder on its way that is a
// file says so, as on POSIX, where Windows says only that the path is not
// found.
int CreateError(DWORD error, const NativePath::String& name) {
  if (error == ERROR_PATH_NOT_FOUND) {
    const size_t slash = name.find_last_of(L"\\/");
    if (slash != NativePath::String::npos) {
      const DWORD attributes = ::GetFileAttributesW(name.substr(0, slash).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return ENOTDIR;
      }
    }
  }
  return ErrnoOf(error);
}

// Creates a fresh temporary file beside `target` into `temp`, which others
// may read but not write. Returns 0, or the errno of the failure.
int CreateTempFile(const NativePath::String& target, PendingFile& temp) {
  for (int attempt = 1;; ++attempt) {
    NativePath::String name = TempNameFor(target);
    temp.handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (temp.handle != INVALID_HANDLE_VALUE) {
      temp.path = std::move(name);
      return 0;
    }
    const DWORD error = ::GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) ||
        attempt == kMaxTempNameAttempts) {
      return CreateError(error, name);
    }
  }
}

// Where no new file can be made in the folder, the file itself is cut to
// nothing, written and flushed; only an existing file is rewritten so.
void RewriteInPlace(const NativePath& path, std::string_view contents, int createError) {
  const HANDLE file = ::CreateFileW(path.CStr(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw IoError("cannot write", path, createError);
  struct Closer {
    HANDLE file;
    ~Closer() { ::CloseHandle(file); }
  } closer{file};
  if (const int error = WriteAll(file, contents)) throw IoError("cannot write", path, error);
  if (::FlushFileBuffers(file) == 0) throw IoError("cannot sync", path, LastErrno());
}

}  // namespace

void ReplaceFile(const NativePath& path, std::string_view contents) {
  PendingFile temp;
  if (const int error = CreateTempFile(path.Native(), temp); error != 0) {
    RewriteInPlace(path, contents, error);
    return;
  }
  if (const int error = WriteAll(temp.handle, contents)) throw IoError("cannot write", path, error);
  if (::FlushFileBuffers(temp.handle) == 0) throw IoError("cannot sync", path, LastErrno());
  if (::CloseHandle(std::exchange(temp.handle, INVALID_HANDLE_VALUE)) == 0) {
    throw IoError("cannot write", path, LastErrno());
  }
  const DWORD attributes = ::GetFileAttributesW(path.CStr());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw IoError("cannot replace", path, EISDIR);
  }
  for (int attempt = 1;; ++attempt) {
    if (::MoveFileExW(temp.path.c_str(), path.CStr(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
      break;
    }
    const DWORD error = ::GetLastError();
    const bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                      error == ERROR_LOCK_VIOLATION;
    if (!held || attempt == kReplaceAttempts) throw IoError("cannot replace", path, ErrnoOf(error));
    ::Sleep(kReplacePauseMs);
  }
  temp.path.clear();
}

int CreateNewFile(const NativePath& path) {
  // No access asked, no sharing, and create-new: an entry of that name,
  // file or folder, makes it fail.
  const HANDLE file =
      ::CreateFileW(path.CStr(), 0, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastErrno();
  ::CloseHandle(file);
  return 0;
}

}  // namespace zelbrin
