#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/native_path.h"

namespace zelbrin {

/// An open file as the system hands it out: a descriptor on POSIX, a
/// handle on Windows.
#ifdef _WIN32
using FileHandle = void*;
#else
using FileHandle = int;
#endif

/// Reads up to `size` bytes of `file` into `buffer`; returns how many were
/// read, 0 at the end of the file, or -1 with `error` set to the errno of a
/// failed read.
int64_t ReadFromFile(FileHandle file, char* buffer, size_t size, int& error);

/// Closes a file handed over by ReadableFile::Release.
void CloseFile(FileHandle file);

/// What tells one state of a file from another: its size, modification time
/// and identity, or the error that looking it up gave.
struct FileStamp {
  int64_t size = 0;
  int64_t modifiedNs = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  int error = 0;  ///< errno of a failed lookup; 0 when the file was found

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

/// The stamp of the file at `path`, after following symbolic links.
FileStamp StampOf(const NativePath& path);

/// Whether a regular file is at `path`, after following symbolic links: the
/// test that ResolvePath makes of a path text, for a path that is native.
bool IsRegularFile(const NativePath& path);

/// A file opened for reading by the rule that every reader of outside files
/// follows: read-only, without blocking, so that a FIFO put where a file
/// was expected cannot hang the open, and refused unless it is a regular
/// file (or, when allowed, a directory, whose first read then fails).
/// Closed when it goes.
class ReadableFile {
 public:
  enum class Accept { kRegularFile, kRegularFileOrDirectory };

  /// Opens `path`; check Error() for the outcome. Never throws.
  explicit ReadableFile(const NativePath& path, Accept accept = Accept::kRegularFile);
  ~ReadableFile();
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  /// 0 when the file is open; otherwise the errno of the failed open, or
  /// EINVAL for an entry that was refused (FIFO, device, socket, directory).
  int Error() const { return error_; }
  /// Whether the open failed because the entry is not a file the rule accepts.
  bool Refused() const { return refused_; }

  /// Whether the file is open.
  bool IsOpen() const { return open_; }
  /// The open descriptor or handle; meaningless when the open failed.
  FileHandle Descriptor() const { return fd_; }
  /// Hands the descriptor over to the caller, who closes it from then on.
  FileHandle Release();

  /// The file's stamp at the open; its size is 0 for a directory.
  const FileStamp& Stamp() const { return stamp_; }

 private:
  FileHandle fd_{};
  bool open_ = false;
  int error_ = 0;
  bool refused_ = false;
  FileStamp stamp_;
};

}  // namespace zelbrin
