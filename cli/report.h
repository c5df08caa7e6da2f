#pragma once

#include <string>
#include <string_view>

#include "core/sprite_lookup.h"

namespace zelbrin {

/// How zelbrin-check prints a search.
enum class ReportFormat { Text, Csv, Json };

/// Buffered output to a file descriptor that remembers the first write error.
class OutputBuffer {
 public:
  explicit OutputBuffer(int fd) : fd_(fd) { buffer_.reserve(kFlushAt + 4096); }
  ~OutputBuffer() { Flush(); }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void Append(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushAt) Flush();
  }
  void Append(char byte) { buffer_.push_back(byte); }
  void AppendNumber(size_t number);

  /// Writes out what is buffered; returns false once any write has failed.
  bool Flush();
  /// The errno of the first failed write, or 0.
  int Error() const { return error_; }

 private:
  static constexpr size_t kFlushAt = 1 << 20;
  int fd_;
  int error_ = 0;
  std::string buffer_;
};

/// Writes `search` to `out` in `format`; with `missingOnly`, only the rows of
/// entries whose bitmap is missing.
///  - Csv: header "number,id,sprite,status,path", one row per entry, LF line
///    ends, RFC 4180 quoting, every other byte raw.
///  - Text: one line "number<TAB>id<TAB>sprite file" per missing entry, then
///    "N entries, F found, M missing".
///  - Json: an object with the counts and the rows; text that is not valid
///    UTF-8 is written with U+FFFD in place of each bad byte, and the exact
///    bytes go in a sibling field "<name>_hex".
void WriteReport(const SpriteSearch& search, ReportFormat format, bool missingOnly, OutputBuffer& out);

}  // namespace zelbrin
