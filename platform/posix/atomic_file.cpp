#include "platform/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/io_error.h"

namespace zelbrin {
namespace {

// Keeps the temporary name, with its suffix, within the 255 bytes of a name.
constexpr size_t kMaxBaseNameInTempName = 200;
constexpr int kMaxTempNameAttempts = 100;

// A temporary file being written: closed and removed unless handed on.
struct PendingFile {
  std::string path;
  int fd = -1;

  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// The file that the bytes are for: the one a symbolic link points to, else `path`.
std::string ResolveTarget(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;  // a dangling link is replaced like a file
  std::string target(resolved);
  std::free(resolved);
  return target;
}

// A fresh name beside `target`, hidden, unique within this process and
// marked with its id so that parallel writers do not meet.
std::string TempNameFor(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = target.rfind('/');
  const size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, baseStart) + "." + target.substr(baseStart, kMaxBaseNameInTempName) +
         "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

std::string FolderOf(const std::string& target) {
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return target.substr(0, slash);
}

// Returns 0 or the errno of the failed write.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

// Makes the rename durable. A folder that may not be opened for reading
// cannot be flushed; the replaced file stands all the same.
void SyncFolder(const std::string& folder, const NativePath& path) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // EINVAL: the file system does not flush folders.
  const int error = ::fsync(fd) != 0 ? errno : 0;
  ::close(fd);
  if (error != 0 && error != EINVAL) throw IoError("cannot sync", path, error);
}

// Creates a fresh temporary file beside `target` into `temp`. Returns 0, or
// the errno of the failure: the folder may not be written, no inode is
// free, or every name tried was taken.
int CreateTempFile(const std::string& target, PendingFile& temp) {
  for (int attempt = 1;; ++attempt) {
    std::string name = TempNameFor(target);
    temp.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (temp.fd >= 0) {
      temp.path = std::move(name);
      return 0;
    }
    if (errno != EEXIST || attempt == kMaxTempNameAttempts) return errno;
  }
}

// The second way, for a file that may be written where no new file can be
// made (a folder shared read-only, no free inode): the file itself is cut to
// nothing, written and flushed. Its bytes are not kept if this fails part-way.
// Only an existing regular file is rewritten; otherwise the failure to make
// the temporary file, `createError`, is what is reported.
void RewriteInPlace(const std::string& target, std::string_view contents, const NativePath& path,
                    int createError) {
  // O_NONBLOCK: a FIFO put where the file was must not hang the open.
  const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw IoError("cannot write", path, createError);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    throw IoError("cannot write", path, createError);
  }
  if (::ftruncate(fd, 0) != 0) throw IoError("cannot write", path, errno);
  if (const int error = WriteAll(fd, contents)) throw IoError("cannot write", path, error);
  if (::fsync(fd) != 0) throw IoError("cannot sync", path, errno);
}

}  // namespace

void ReplaceFile(const NativePath& path, std::string_view contents) {
  const std::string target = ResolveTarget(path.Native());
  PendingFile temp;
  if (const int error = CreateTempFile(target, temp); error != 0) {
    RewriteInPlace(target, contents, path, error);
    return;
  }
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (const int error = WriteAll(temp.fd, contents)) throw IoError("cannot write", path, error);
  // Only the rwx bits: a set-user-id bit must not move onto a file that may
  // now have another owner.
  if (replacing && ::fchmod(temp.fd, old.st_mode & 0777) != 0) {
    throw IoError("cannot write", path, errno);
  }
  if (::fsync(temp.fd) != 0) throw IoError("cannot sync", path, errno);
  // After EINTR Linux has closed the descriptor all the same.
  if (::close(std::exchange(temp.fd, -1)) != 0 && errno != EINTR) {
    throw IoError("cannot write", path, errno);
  }
  if (::rename(temp.path.c_str(), target.c_str()) != 0)
    throw IoError("cannot replace", path, errno);
  temp.path.clear();
  SyncFolder(FolderOf(target), path);
}

int CreateNewFile(const NativePath& path) {
  const int fd = ::open(path.CStr(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

}  // namespace zelbrin
