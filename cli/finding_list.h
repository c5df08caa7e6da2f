#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/findings.h"
#include "core/sprite_lookup.h"
#include "platform/large_allocator.h"

namespace zelbrin {

class Baseline;

/// The kinds of finding that a run can fail on and a baseline can hold.
enum class FindingKind : uint8_t { kMissing, kCaseMismatch, kOrphan, kDuplicateId };

inline constexpr FindingKind kFindingKinds[] = {FindingKind::kMissing, FindingKind::kCaseMismatch,
                                                FindingKind::kOrphan, FindingKind::kDuplicateId};

/// The word for a kind in --fail-on and in a baseline: "missing",
/// "case-mismatch", "orphan", "duplicate-id".
std::string_view KindWord(FindingKind kind);
/// The kind a word names, or nothing.
std::optional<FindingKind> ParseKindWord(std::string_view word);
/// The rule of a kind in SARIF and JUnit: "missing-sprite", "case-mismatch",
/// "orphan-bitmap", "duplicate-id".
std::string_view KindRule(FindingKind kind);
/// The title of a kind in annotations: "missing sprite", "case mismatch",
/// "orphan bitmap", "duplicate id".
std::string_view KindTitle(FindingKind kind);

/// A set of kinds.
class KindSet {
 public:
  constexpr KindSet() = default;
  constexpr explicit KindSet(FindingKind kind) { Add(kind); }
  constexpr void Add(FindingKind kind) { bits_ |= Bit(kind); }
  constexpr bool Has(FindingKind kind) const { return (bits_ & Bit(kind)) != 0; }

 private:
  static constexpr uint8_t Bit(FindingKind kind) {
    return static_cast<uint8_t>(1U << static_cast<unsigned>(kind));
  }
  uint8_t bits_ = 0;
};

/// Parses a --fail-on list: kind words separated by commas. Returns the
/// first word that names no kind when one does not.
struct KindList {
  KindSet kinds;
  std::optional<std::string> unknown;
};
KindList ParseKindList(std::string_view text);

/// One finding: an entry whose bitmap is missing or found only ignoring
/// case, an entry whose Id appeared on an earlier line, or an orphan bitmap.
struct Finding {
  uint32_t at;  ///< the entry; for an orphan, its index in Findings::Orphans()
  FindingKind kind;
  bool known;    ///< the baseline holds it
  bool failing;  ///< of a kind the run fails on, and not known
};

/// A finding of a baseline that the check no longer finds.
struct FixedFinding {
  FindingKind kind;
  std::string id;
  std::string sprite;
};

/// Every finding of a check in report order: the entries in table order
/// (an entry's status first, then its repeated Id), then the orphans.
class FindingList {
 public:
  /// Findings of `kinds` fail the run unless `baseline` (when given) holds
  /// them; each finding the baseline holds uses up one of its lines. The
  /// search and its findings are read until the list is.
  FindingList(const SpriteSearch& search, const Findings& findings, KindSet failOn,
              Baseline* baseline);

  /// The findings, made at the first call when there is no baseline: a
  /// report that names no finding one by one reads only the counts.
  std::span<const Finding> All() const;
  size_t FailingCount() const { return failing_; }
  size_t KnownCount() const { return known_; }
  /// Whether a baseline was given, and its findings that are gone, sorted
  /// (orphans only when they were looked for).
  bool HasBaseline() const { return hasBaseline_; }
  const std::vector<FixedFinding>& Fixed() const { return fixed_; }

 private:
  // How many findings of `kind` the check made.
  size_t CountOf(FindingKind kind) const;
  // Lists the findings, none known yet, each failing when of a kind the
  // run fails on.
  void List() const;
  // Marks the findings that `baseline` holds, using its lines up.
  void MatchBaseline(Baseline& baseline);

  const SpriteSearch& search_;
  const Findings& findings_;
  KindSet failOn_;
  mutable std::once_flag listed_;
  mutable std::vector<Finding, LargeAllocator<Finding>> all_;
  size_t failing_ = 0;
  size_t known_ = 0;
  bool hasBaseline_ = false;
  std::vector<FixedFinding> fixed_;
};

/// The baseline keys of findings: the kind, the entry's Id and sprite file
/// as the report shows them (for an orphan, no Id and its file below the
/// items folder, '/' between folders), as a line of a baseline file.
class BaselineKeys {
 public:
  BaselineKeys(const SpriteSearch& search, const Findings& findings);
  ~BaselineKeys();
  BaselineKeys(const BaselineKeys&) = delete;
  BaselineKeys& operator=(const BaselineKeys&) = delete;
  /// Sets `key` to the key of `finding`, reusing its storage.
  void Of(const Finding& finding, std::string& key);

 private:
  class Disk;
  const SpriteSearch& search_;
  const Findings& findings_;
  std::unique_ptr<Disk> disk_;
};

}  // namespace zelbrin
