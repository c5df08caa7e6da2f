/*
 * Turns the results of a sprite search into one ordered list of findings, each marked known or
 * failing, and gives the spellings of the finding kinds. Without a baseline the constructor only
 * adds up counts, and the list is built when All is first called. With one, it builds the list at
 * once, matches every finding's key against the baseline's lines, then sets the failing marks and
 * keeps the lines left over as fixed. List runs under one once-flag, so either path fills the list
 * a single time.
 */
#include "cli/finding_list.h"

#include <algorithm>
#include <array>
#include <vector>

#include "cli/baseline.h"
#include "cli/report_parts.h"
#include "core/in_turns.h"
#include "core/sprite_path.h"

namespace zelbrin {

// These words are also the first field of a baseline key and what ParseKindWord accepts, so
// changing one makes lines already written with it stop matching.
std::string_view KindWord(FindingKind kind) {
  switch (kind) {
    case FindingKind::kMissing: return "missing";
    case FindingKind::kCaseMismatch: return "case-mismatch";
    case FindingKind::kOrphan: return "orphan";
    case FindingKind::kDuplicateId: return "duplicate-id";
  }
  return "missing";
}

// Compares exactly, case included, against KindWord of each kind in kFindingKinds, so a kind
// absent from that array cannot be parsed.
std::optional<FindingKind> ParseKindWord(std::string_view word) {
  for (const FindingKind kind : kFindingKinds) {
    if (KindWord(kind) == word) return kind;
  }
  return std::nullopt;
}

std::string_view KindRule(FindingKind kind) {
  switch (kind) {
    case FindingKind::kMissing: return "missing-sprite";
    case FindingKind::kCaseMismatch: return "case-mismatch";
    case FindingKind::kOrphan: return "orphan-bitmap";
    case FindingKind::kDuplicateId: return "duplicate-id";
  }
  return "missing-sprite";
}

std::string_view KindTitle(FindingKind kind) {
  switch (kind) {
    case FindingKind::kMissing: return "missing sprite";
    case FindingKind::kCaseMismatch: return "case mismatch";
    case FindingKind::kOrphan: return "orphan bitmap";
    case FindingKind::kDuplicateId: return "duplicate id";
  }
  return "missing sprite";
}

// Stops at the first word that is no kind: "missing,foo,orphan" gives the kind missing and the
// unknown word "foo", and orphan is never read. An empty word, as after the comma in "missing,",
// counts as unknown too.
KindList ParseKindList(std::string_view text) {
  KindList list;
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view word = text.substr(0, comma);
    if (const std::optional<FindingKind> kind = ParseKindWord(word)) {
      list.kinds.Add(*kind);
    } else {
      list.unknown = std::string(word);
      return list;
    }
    if (comma == std::string_view::npos) return list;
    text.remove_prefix(comma + 1);
  }
}

class BaselineKeys::Disk : public DiskText {
  using DiskText::DiskText;
};

BaselineKeys::BaselineKeys(const SpriteSearch& search, const Findings& findings)
    : search_(search), findings_(findings), disk_(std::make_unique<Disk>(search)) {}

// Defined here because destroying the unique_ptr needs the complete Disk type.
BaselineKeys::~BaselineKeys() = default;

// Fields are escaped, so the tabs between them stay the only raw ones. An orphan has no Id and
// keeps that field empty: "orphan", two tabs, then its file.
void BaselineKeys::Of(const Finding& finding, std::string& key) {
  key.assign(KindWord(finding.kind));
  key += '\t';
  if (finding.kind == FindingKind::kOrphan) {
    key += '\t';
    AppendBaselineField(key, disk_->Shown(findings_.Orphans()[finding.at]));
    return;
  }
  AppendBaselineField(key, search_.IdText(finding.at));
  key += '\t';
  AppendBaselineField(key, search_.SpriteNameText(finding.at));
  key += kSpriteExtension;
}

void FindingList::MatchBaseline(Baseline& baseline) {
  // Where each finding's key is kept is found in runs that threads take in
  // turn, each with keys of its own, in batches whose slots are asked for
  // ahead: the table is far larger than the caches, and a key costs a miss
  // or two. The lines are then used up in the order of the findings, as a
  // key may be in the baseline fewer times than among the findings.
  std::vector<uint32_t> found(all_.size());
  const Runs runs(all_.size(), 8192, 20000);
  InTurns(runs.size(), [&](const auto& next) {
    constexpr size_t kBatch = 16;
    BaselineKeys keys(search_, findings_);
    std::array<std::string, kBatch> batch;
    std::array<uint64_t, kBatch> hashes{};
    for (size_t r = next(); r < runs.size(); r = next()) {
      for (size_t start = runs.Begin(r); start < runs.End(r); start += kBatch) {
        // The last batch of a run may be short: 20 findings go as 16 and 4.
        const size_t count = std::min(kBatch, runs.End(r) - start);
        for (size_t k = 0; k < count; ++k) {
          keys.Of(all_[start + k], batch[k]);
          hashes[k] = Baseline::Hash(batch[k]);
          baseline.Prefetch(hashes[k]);
        }
        for (size_t k = 0; k < count; ++k) baseline.PrefetchKey(hashes[k]);
        // Each finding has its own element of the vector, so the threads write without a lock.
        for (size_t k = 0; k < count; ++k) found[start + k] = baseline.Find(batch[k], hashes[k]);
      }
    }
  });
  constexpr size_t kAhead = 16;
  for (size_t k = 0; k < all_.size(); ++k) {
    if (k + kAhead < found.size()) baseline.PrefetchFound(found[k + kAhead]);
    // Two findings with the same key get the same place; if the baseline has that line once, only
    // the first becomes known.
    all_[k].known = baseline.TakeAt(found[k]);
  }
}

FindingList::FindingList(const SpriteSearch& search, const Findings& findings, KindSet failOn,
                         Baseline* baseline)
    : search_(search), findings_(findings), failOn_(failOn), hasBaseline_(baseline != nullptr) {
  if (baseline == nullptr) {
    // Nothing is known: the failing findings are those of the kinds failed on.
    for (const FindingKind kind : kFindingKinds) failing_ += failOn.Has(kind) ? CountOf(kind) : 0;
    return;
  }
  // MatchBaseline sizes its work by the list, so the list must be filled before it.
  std::call_once(listed_, [this] { List(); });
  MatchBaseline(*baseline);
  for (Finding& finding : all_) {
    // Replaces the mark List made from the kind alone: a known finding does not fail.
    finding.failing = failOn.Has(finding.kind) && !finding.known;
    known_ += finding.known ? 1 : 0;
    failing_ += finding.failing ? 1 : 0;
  }
  // Must follow the matching, which uses up the lines still found.
  fixed_ = baseline->Left();
  // Orphans not looked for are not gone.
  if (!findings.OrphansListed()) {
    std::erase_if(fixed_,
                  [](const FixedFinding& fixed) { return fixed.kind == FindingKind::kOrphan; });
  }
}

// May build the list although const; call_once makes concurrent first callers wait for it.
std::span<const Finding> FindingList::All() const {
  std::call_once(listed_, [this] { List(); });
  return all_;
}

size_t FindingList::CountOf(FindingKind kind) const {
  switch (kind) {
    case FindingKind::kMissing: return search_.MissingCount();
    case FindingKind::kCaseMismatch: return search_.CaseMismatchCount();
    case FindingKind::kOrphan: return findings_.Orphans().size();
    case FindingKind::kDuplicateId: return search_.Duplicates().size();
  }
  return 0;
}

void FindingList::List() const {
  size_t count = 0;
  for (const FindingKind kind : kFindingKinds) count += CountOf(kind);
  all_.reserve(count);
  // An entry's status comes before its repeated Id.
  size_t duplicateAt = 0;
  // Without a baseline these marks are final: not known, and failing by kind alone.
  const auto add = [this](uint32_t at, FindingKind kind) {
    all_.push_back({at, kind, false, failOn_.Has(kind)});
  };
  search_.ForEachOfNote(0, search_.size(), [&](size_t i, bool repeated) {
    const auto at = static_cast<uint32_t>(i);
    switch (search_.Status(i)) {
      case SpriteStatus::kFound: break;
      case SpriteStatus::kCaseMismatch: add(at, FindingKind::kCaseMismatch); break;
      case SpriteStatus::kMissing: add(at, FindingKind::kMissing);
    }
    // One entry may give two findings, such as missing and then duplicate-id.
    if (repeated && search_.Duplicates().FirstLineOf(i, duplicateAt) != 0) {
      add(at, FindingKind::kDuplicateId);
    }
  });
  // For an orphan the stored position indexes Orphans(), not the table's entries.
  for (size_t k = 0; k < findings_.Orphans().size(); ++k) {
    add(static_cast<uint32_t>(k), FindingKind::kOrphan);
  }
}

}  // namespace zelbrin
