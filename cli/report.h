#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/finding_list.h"
#include "core/findings.h"
#include "core/sprite_lookup.h"
#include "platform/large_allocator.h"

namespace zelbrin {

/// How zelbrin-check prints a search.
enum class ReportFormat { kText, kCsv, kJson, kGithub, kSarif, kJunit, kMarkdown, kRenameScript };

/// Buffered output to a file descriptor that remembers the first write error.
class OutputBuffer {
 public:
  explicit OutputBuffer(int fd) : fd_(fd), buffer_(NewBlock(kCapacity)) {}
  /// A buffer whose output is appended to `sink` instead of written out.
  explicit OutputBuffer(std::string& sink) : sink_(&sink), buffer_(NewBlock(kCapacity)) {}
  /// A buffer that keeps all its output (see Held), `capacity` bytes to
  /// begin with: a part of a report made on another thread, written out by
  /// the thread that writes the report.
  struct Holding {
    size_t capacity = kCapacity;
  };
  explicit OutputBuffer(Holding holding)
      : holds_(true),
        buffer_(NewBlock(LargeBlockBytes(holding.capacity))),
        capacity_(LargeBlockBytes(holding.capacity)) {}
  OutputBuffer() : OutputBuffer(Holding{}) {}
  ~OutputBuffer() { Flush(); }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void Append(std::string_view bytes) {
    if (bytes.empty()) return;  // an empty view may hold no pointer, which memcpy must not get
    if (bytes.size() > capacity_ - used_) {
      if (!holds_) {
        Flush();
        if (bytes.size() > capacity_) {
          WriteAll(bytes.data(), bytes.size());
          return;
        }
      } else {
        MakeRoom(bytes.size());
      }
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void Append(char byte) {
    if (used_ == capacity_) MakeRoom(1);
    buffer_[used_++] = byte;
  }
  void AppendNumber(size_t number);
  /// Appends `bytes`, a big piece written out as it is, after what is
  /// buffered, rather than copied into the buffer.
  void Pass(std::string_view bytes) {
    if (holds_ || sink_ != nullptr || bytes.size() < kCapacity / 4) {
      Append(bytes);
      return;
    }
    Flush();
    WriteAll(bytes.data(), bytes.size());
  }

  /// Room for `bytes` more bytes, made by writing out what is buffered when
  /// they would not fit (and by a bigger buffer for more than it holds):
  /// write up to that many bytes from the pointer returned, then hand the
  /// end of what was written to Commit. A row written so costs one test of
  /// room, not one a field.
  char* Room(size_t bytes) {
    if (bytes > capacity_ - used_) MakeRoom(bytes);
    return buffer_.get() + used_;
  }
  void Commit(const char* end) { used_ = static_cast<size_t>(end - buffer_.get()); }

  /// Writes out what is buffered; returns false once any write has failed.
  /// A buffer that holds its output keeps it.
  bool Flush();
  /// The errno of the first failed write, or 0.
  int Error() const { return error_; }

  /// What a buffer that holds its output holds, and its emptying, which
  /// keeps its memory for the next part.
  std::string_view Held() const { return {buffer_.get(), used_}; }
  void Clear() { used_ = 0; }

 private:
  static constexpr size_t kCapacity = 1 << 20;
  // Buffers of a megabyte and more are made of huge pages (LargeAllocator):
  // a fresh buffer is touched all through, and small pages would each cost
  // a page fault.
  struct BlockDeleter {
    size_t size;
    void operator()(char* block) const { LargeAllocator<char>().deallocate(block, size); }
  };
  using Block = std::unique_ptr<char[], BlockDeleter>;
  static Block NewBlock(size_t size) { return {LargeAllocator<char>().allocate(size), {size}}; }
  void WriteAll(const char* bytes, size_t size);
  void MakeRoom(size_t bytes);

  int fd_ = -1;
  std::string* sink_ = nullptr;
  bool holds_ = false;
  int error_ = 0;
  Block buffer_;
  size_t capacity_ = kCapacity;
  size_t used_ = 0;
};

/// What a report is made of: the search, its findings, and the two paths
/// as the user gave them, which the text format starts its lines with.
struct ReportInput {
  const SpriteSearch& search;
  const Findings& findings;
  std::string_view tableText;
  std::string_view itemsText;
  bool missingOnly = false;  ///< only the rows of entries whose bitmap is missing
  /// The findings, which of them fail the run and which the baseline holds.
  const FindingList& list;
  /// The spellings (see NativePath::SpellingOf) of the table file and the
  /// items folder (empty when there is none), for the formats that locate
  /// files.
  std::string_view tableSpelling;
  std::string_view itemsSpelling;
  /// When given, CSV and JSON write only these rows, in this order, as a
  /// view of the search shows them: entry i as i, the k-th orphan as the
  /// entry count plus k; `missingOnly` is then not asked, and the counts
  /// stay whole. The other formats write every finding.
  std::optional<std::span<const uint32_t>> rows;
  /// Asked, for `rows`, with how many of them are written, every few
  /// thousand rows; when it returns false the report stops unfinished.
  std::function<bool(size_t)> keepGoing;
};

/// Writes a report to `out` in `format`. Rows are the entries in table
/// order, then the orphan bitmaps when they were listed.
///  - Csv: header "number,id,sprite,status,path,line,file,note", LF line
///    ends, RFC 4180 quoting, every other byte raw.
///  - Text: a line per finding, "TABLE:LINE: missing: SPRITE (id ID)",
///    "TABLE:LINE: case-mismatch: SPRITE is FILE on disk (id ID)" and
///    "ITEMS/FILE: orphan: no entry uses it", each with "; NOTE" when it has
///    one; then "N entries, F found, M missing" and the counts that are not
///    zero.
///  - Json: an object with the counts and the rows; text that is not valid
///    UTF-8 is written with U+FFFD in place of each bad byte, and the exact
///    bytes go in a sibling field "<name>_hex".
void WriteReport(const ReportInput& input, ReportFormat format, OutputBuffer& out);

}  // namespace zelbrin
