#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/large_allocator.h"
#include "platform/native_path.h"
#include "platform/readable_file.h"

namespace zelbrin {

/// Reads a text file line by line, in large blocks:
///  - a line ends at LF; a CR directly before that LF belongs to the line end;
///    any other CR is dropped and does not count as a character;
///  - a byte 26 (Ctrl+Z) where a line begins ends the file; one inside a
///    line's text ends that text and the rest of the line is skipped; one in
///    a part of a line being skipped ends the file (the line is still given);
///  - at most `maxChars` characters of a line are kept; the rest of the line
///    up to its end is skipped and does not become a line of its own;
///  - the last line needs no line end, and a line end at the very end of the
///    file makes no extra empty line.
/// Every other byte, NUL included, is passed on unchanged.
class LineReader {
 public:
  static constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

  /// Opens the file at `path` by the ReadableFile rule, directories allowed
  /// (their first read fails). Throws IoError("cannot open", path, ...) when
  /// that fails or the path names a FIFO, device or socket.
  explicit LineReader(NativePath path, size_t maxChars = kNoLimit);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  /// Sets `line` to the next line's text, valid until the next call, and
  /// returns true; returns false at the end of the file. Throws
  /// IoError("cannot read", path, ...) when a read fails.
  bool Next(std::string_view& line);

  /// Lets a caller that needs only some lines whole hold no more of the
  /// others than it takes to tell them apart: once a line's text grows past
  /// `headChars` characters, `keepWhole` is asked with those first headChars.
  /// When it says no, the rest of the text streams past without being held
  /// and Next gives the head alone (a line that lies in one block may still
  /// come whole). The line rules stay as they are: the first byte 26 in the
  /// rest ends the text, a further one the file.
  void SetHeadFilter(size_t headChars, std::function<bool(std::string_view head)> keepWhole);

  /// The size of the file when it was opened, in bytes.
  size_t FileSize() const { return fileSize_; }

 private:
  bool Fill();
  bool NextSlow(std::string_view& line);

  NativePath path_;
  size_t maxChars_;
  size_t headChars_ = kNoLimit;
  std::function<bool(std::string_view)> keepWhole_;
  FileHandle fd_{};
  bool open_ = false;
  size_t fileSize_ = 0;
  bool ended_ = false;  // a byte 26 or the end of the file was reached
  std::vector<char, LargeAllocator<char>> block_;
  size_t begin_ = 0;  // next unread byte of block_
  size_t end_ = 0;    // bytes of block_ that hold file data
  std::string line_;  // a line that had to be copied
};

}  // namespace zelbrin
