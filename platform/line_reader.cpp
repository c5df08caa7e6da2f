#include "platform/line_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/byte_scan.h"
#include "platform/io_error.h"
#include "platform/readable_file.h"

namespace zelbrin {
namespace {

constexpr size_t kBlockSize = 1 << 20;
// A file smaller than a block is read into a block that just holds it, so
// that reading a small settings file does not clear a whole MiB; this floor
// serves the files whose size says nothing (those of /proc report 0).
constexpr size_t kMinBlockSize = 1 << 16;
constexpr char kLf = '\n';
constexpr char kCr = '\r';
constexpr char kEof = 26;  // Ctrl+Z

}  // namespace

LineReader::LineReader(NativePath path, size_t maxChars)
    : path_(std::move(path)), maxChars_(maxChars) {
  ReadableFile file(path_, ReadableFile::Accept::kRegularFileOrDirectory);
  if (file.Error() != 0) throw IoError("cannot open", path_, file.Error());
  fileSize_ = static_cast<size_t>(file.Stamp().size);
  fd_ = file.Release();
  open_ = true;
  block_.resize(std::clamp(fileSize_ + 1, kMinBlockSize, kBlockSize));
}

LineReader::~LineReader() {
  if (open_) CloseFile(fd_);
}

void LineReader::SetHeadFilter(size_t headChars,
                               std::function<bool(std::string_view head)> keepWhole) {
  headChars_ = headChars;
  keepWhole_ = std::move(keepWhole);
}

// Refills the block with the next bytes of the file; false at its end.
bool LineReader::Fill() {
  int error = 0;
  const int64_t got = ReadFromFile(fd_, block_.data(), block_.size(), error);
  if (got < 0) throw IoError("cannot read", path_, error);
  if (got == 0) return false;
  begin_ = 0;
  end_ = static_cast<size_t>(got);
  return true;
}

bool LineReader::Next(std::string_view& line) {
  if (ended_) return false;
  if (begin_ == end_ && !Fill()) {
    ended_ = true;
    return false;
  }
  // Fast path: the whole line lies in the block, is short enough, and holds
  // neither byte 26 nor a CR other than the one before its LF (nor any other
  // byte below 27, to keep the test to one comparison).
  const char* start = block_.data() + begin_;
  const char* lf = static_cast<const char*>(std::memchr(start, kLf, end_ - begin_));
  if (lf != nullptr) {
    size_t length = static_cast<size_t>(lf - start);
    size_t text = length > 0 && start[length - 1] == kCr ? length - 1 : length;
    if (text <= maxChars_ && !byte_scan::HasByteBelow(std::string_view(start, text), 27)) {
      line = std::string_view(start, text);
      begin_ += length + 1;
      return true;
    }
  }
  return NextSlow(line);
}

// Walks the line byte by byte, across blocks, by the full rules.
bool LineReader::NextSlow(std::string_view& line) {
  line_.clear();
  bool skipping = false;  // past maxChars_, or past a byte 26 in the text
  bool passing = false;   // past the head of a line that keepWhole_ turned down
  bool consumed = false;  // some byte of this line has been read
  for (;;) {
    if (begin_ == end_ && !Fill()) {
      ended_ = true;
      break;
    }
    if (skipping || passing) {
      // Only an LF or a byte 26 matters in the rest of a line. In the rest of
      // a line passed over, still text, a byte 26 ends the text; in a part
      // being skipped it ends the file.
      const char* at = block_.data() + begin_;
      const size_t left = end_ - begin_;
      const char* lf = static_cast<const char*>(std::memchr(at, kLf, left));
      const char* eof = static_cast<const char*>(std::memchr(at, kEof, lf ? lf - at : left));
      if (eof != nullptr && skipping) {
        ended_ = true;
        break;
      }
      if (eof != nullptr) {
        begin_ += static_cast<size_t>(eof - at) + 1;
        passing = false;
        skipping = true;
        continue;
      }
      if (lf != nullptr) {
        begin_ += static_cast<size_t>(lf - at) + 1;
        break;
      }
      begin_ = end_;
      continue;
    }
    char c = block_[begin_++];
    if (c == kLf) break;
    if (c == kCr) {  // dropped, or part of the line end when an LF follows
      consumed = true;
      continue;
    }
    if (c == kEof) {
      if (!consumed) {  // where a line begins: the end of the file
        ended_ = true;
        return false;
      }
      if (line_.size() >= maxChars_) {  // in the part being skipped: the end too
        ended_ = true;
        break;
      }
      skipping = true;  // inside the text: ends the text
      continue;
    }
    consumed = true;
    if (line_.size() >= maxChars_) {
      skipping = true;
      --begin_;  // this byte is the first of the skipped part: look at it again
    } else if (line_.size() == headChars_ && !keepWhole_(line_)) {
      passing = true;  // this byte is the first one passed over
    } else {
      line_.push_back(c);
    }
  }
  line = line_;
  return true;
}

}  // namespace zelbrin
