#pragma once

// Pieces that the report formats share.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report.h"
#include "core/findings.h"
#include "core/folder_tree.h"
#include "core/in_turns.h"
#include "core/sprite_lookup.h"
#include "platform/code_page.h"

namespace zelbrin {

/// Writes rows 0 to count - 1 (of entries, or of findings) to `out` with
/// `rows(from, to, buffer)`, which writes rows from up to to. A big report
/// is made in runs of rows, as many at a time as there are threads (see
/// ThreadsFor): the first on this thread, the others on threads of their
/// own into memory, and written in order.
template <typename Rows>
void WriteRows(size_t count, OutputBuffer& out, Rows rows) {
  // About 2^16 rows are made at a time, whatever the threads: the memory
  // their parts take stays the same.
  constexpr size_t kRowsAtOnce = size_t{1} << 16;
  if (count < kRowsAtOnce) {
    rows(0, count, out);
    return;
  }
  const size_t threads = ThreadsFor(count / (kRowsAtOnce / 2));
  const size_t run = std::max<size_t>(kRowsAtOnce / threads, 4096);
  std::vector<std::unique_ptr<OutputBuffer>> parts;
  for (size_t k = 1; k < threads; ++k) parts.push_back(std::make_unique<OutputBuffer>());
  std::vector<std::future<void>> others;
  for (size_t from = 0; from < count; from += threads * run) {
    others.clear();
    for (size_t k = 1; k < threads && from + k * run < count; ++k) {
      others.push_back(std::async(std::launch::async, [&, k, from] {
        OutputBuffer& part = *parts[k - 1];
        part.Clear();
        rows(from + k * run, std::min(from + (k + 1) * run, count), part);
      }));
    }
    rows(from, std::min(from + run, count), out);
    for (size_t k = 0; k < others.size(); ++k) {
      others[k].get();
      out.Append(parts[k]->Held());
    }
  }
}

/// A text written as the pieces it is made of, back to back.
using Pieces = std::span<const std::string_view>;

void AppendPieces(OutputBuffer& out, Pieces pieces);

/// `spelling` (see NativePath::SpellingOf) as a std::filesystem path.
inline std::filesystem::path FileSystemPathOf(const std::string& spelling) {
  return {NativePath::NativeFromSpelling(spelling)};
}

/// The spelling of `path` with '/' between its components, as URIs and
/// shell scripts write paths on every system.
inline std::string SlashedSpellingOf(const std::filesystem::path& path) {
  return NativePath::SpellingOf(path.generic_string<NativePath::String::value_type>());
}

/// The text summary: "N entries, F found, M missing" and the counts that
/// are not zero, without a line end.
void AppendSummary(const ReportInput& input, OutputBuffer& out);

/// Whether the baseline holds the findings of a report, asked in report
/// order: entries ascending (each one's status before its repeated Id),
/// then orphans.
class KnownWalk {
 public:
  /// A walk of the findings of the entries from `first` on, then the orphans.
  explicit KnownWalk(const FindingList& list, size_t first = 0) : all_(list.All()) {
    const uint64_t from = Rank(FindingKind::kMissing, first);
    next_ = static_cast<size_t>(
        std::partition_point(all_.begin(), all_.end(),
                             [from](const Finding& f) { return Rank(f.kind, f.at) < from; }) -
        all_.begin());
  }
  bool Known(FindingKind kind, size_t at) {
    const uint64_t wanted = Rank(kind, at);
    while (next_ < all_.size() && Rank(all_[next_].kind, all_[next_].at) < wanted) ++next_;
    return next_ < all_.size() && Rank(all_[next_].kind, all_[next_].at) == wanted &&
           all_[next_].known;
  }

 private:
  static uint64_t Rank(FindingKind kind, size_t at) {
    const uint64_t orphan = kind == FindingKind::kOrphan ? uint64_t{1} << 40 : 0;
    return orphan + uint64_t{at} * 2 + (kind == FindingKind::kDuplicateId ? 1 : 0);
  }
  std::span<const Finding> all_;
  size_t next_ = 0;
};

/// "fixed: KIND: SPRITE (id ID)", or "fixed: orphan: FILE", for a finding
/// of the baseline that is gone, without a line end.
void AppendFixed(const FixedFinding& fixed, OutputBuffer& out);

/// The baseline's findings that are gone, as a JSON array of
/// {"kind","id","sprite"} objects, one a line.
void AppendFixedJson(const FindingList& list, OutputBuffer& out);

/// The formats for CI and for fixing case mismatches (see WriteReport).
void WriteGithub(const ReportInput& input, OutputBuffer& out);
void WriteSarif(const ReportInput& input, OutputBuffer& out);
void WriteJunit(const ReportInput& input, OutputBuffer& out);
void WriteMarkdown(const ReportInput& input, OutputBuffer& out);
void WriteRenameScript(const ReportInput& input, OutputBuffer& out);

/// The pieces as one JSON string, in quotes: each byte that belongs to no
/// valid UTF-8 sequence becomes U+FFFD.
void AppendJsonString(OutputBuffer& out, Pieces pieces);

/// The notes of a report's rows, walked once in entry order.
class NoteWalk {
 public:
  /// A walk of the entries from `first` on.
  explicit NoteWalk(const Findings& findings, size_t first = 0) : findings_(findings) {
    size_t after = findings.NoteCount();
    while (next_ < after) {
      const size_t middle = next_ + (after - next_) / 2;
      if (findings.NoteEntry(middle) < first) {
        next_ = middle + 1;
      } else {
        after = middle;
      }
    }
  }
  // The note of entry i; entries are asked for in ascending order.
  std::string_view At(size_t i) {
    while (next_ < findings_.NoteCount() && findings_.NoteEntry(next_) < i) ++next_;
    if (next_ < findings_.NoteCount() && findings_.NoteEntry(next_) == i) {
      return findings_.NoteText(next_);
    }
    return {};
  }

 private:
  const Findings& findings_;
  size_t next_ = 0;
};

/// Texts of the file system (a found file, an orphan) as a report shows
// them: read in a code page, a name that is not UTF-8 holds the code
// page's bytes and is shown decoded, each component of a path on its own;
// else as they are. A shown text lasts until the next one is asked for.
class DiskText {
 public:
  explicit DiskText(const SpriteSearch& search) {
    if (const DecodedTexts* decoded = search.Decoded()) decoder_.emplace(decoded->codePage);
  }
  std::string_view Shown(std::string_view raw) {
    if (!decoder_ || IsValidUtf8(raw)) return raw;
    shown_.clear();
    AppendShownPath(raw, &*decoder_, shown_);
    return shown_;
  }
  // Whether `raw` is valid neither as UTF-8 nor in the code page.
  bool Bad(std::string_view raw) {
    return !IsValidUtf8(raw) && (!decoder_ || !decoder_->IsValid(raw));
  }
  // Whether texts are shown decoded: read in a code page.
  bool Decodes() const { return decoder_.has_value(); }

 private:
  std::optional<TextDecoder> decoder_;
  std::string shown_;
};

}  // namespace zelbrin
