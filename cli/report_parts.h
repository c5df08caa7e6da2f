#pragma once

// Pieces that the report formats share.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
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
/// is made in runs of rows that as many threads as there are (see
/// ThreadsFor) take in turn, each into a part of its own; this thread
/// writes the parts out in order as they are done, and makes runs itself
/// while the next part to write is not ready. A window of two parts a
/// thread bounds the memory, whatever the size of the report.
template <typename Rows>
void WriteRows(size_t count, OutputBuffer& out, Rows rows) {
  // About 2^16 rows are in the window at a time, whatever the threads.
  constexpr size_t kRowsAtOnce = size_t{1} << 16;
  if (count < kRowsAtOnce) {
    rows(0, count, out);
    return;
  }
  const size_t threads = ThreadsFor(count / (kRowsAtOnce / 2));
  const size_t window = 2 * threads;
  const size_t run = std::max<size_t>(kRowsAtOnce / window, 4096);
  const size_t runs = (count + run - 1) / run;
  std::vector<std::unique_ptr<OutputBuffer>> parts;
  // Parts of a few hundred kilobytes stay on small pages; those of a
  // megabyte take huge ones (see OutputBuffer).
  constexpr size_t kRowBytes = 64;
  const OutputBuffer::Holding holding{std::min<size_t>(run * kRowBytes, size_t{1} << 20)};
  for (size_t k = 0; k < window; ++k) parts.push_back(std::make_unique<OutputBuffer>(holding));
  std::vector<char> ready(window, 0);
  std::mutex mutex;
  std::condition_variable changed;
  size_t taken = 0;    // runs begun
  size_t written = 0;  // runs written out
  std::exception_ptr failure;
  // Makes run r into its part and marks it ready; `lock` is held around,
  // not during, the making.
  const auto make = [&](std::unique_lock<std::mutex>& lock, size_t r) {
    lock.unlock();
    try {
      OutputBuffer& part = *parts[r % window];
      part.Clear();
      rows(r * run, std::min(count, (r + 1) * run), part);
    } catch (...) {
      lock.lock();
      if (!failure) failure = std::current_exception();
      taken = runs;  // nothing more is begun
      changed.notify_all();
      return;
    }
    lock.lock();
    ready[r % window] = 1;
    changed.notify_all();
  };
  const auto canTake = [&] { return taken < runs && taken < written + window; };
  std::vector<std::future<void>> others;
  for (size_t k = 1; k < threads; ++k) {
    others.push_back(std::async(std::launch::async, [&] {
      std::unique_lock lock(mutex);
      while (true) {
        changed.wait(lock, [&] { return taken == runs || canTake(); });
        if (taken == runs) return;
        make(lock, taken++);
      }
    }));
  }
  {
    std::unique_lock lock(mutex);
    while (written < runs && !failure) {
      if (ready[written % window] != 0) {
        // The part is not made again before it is written: no run takes
        // its place in the window until `written` passes it.
        lock.unlock();
        out.Pass(parts[written % window]->Held());
        lock.lock();
        ready[written % window] = 0;
        ++written;
        changed.notify_all();
      } else if (canTake()) {
        make(lock, taken++);
      } else {
        changed.wait(lock);
      }
    }
    taken = runs;
    changed.notify_all();
  }
  for (std::future<void>& other : others) other.get();
  if (failure) std::rethrow_exception(failure);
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
/// then orphans. Without a baseline none is, and the list is not read.
class KnownWalk {
 public:
  /// A walk of the findings of the entries from `first` on, then the orphans.
  explicit KnownWalk(const FindingList& list, size_t first = 0)
      : all_(list.HasBaseline() ? list.All() : std::span<const Finding>()) {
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
