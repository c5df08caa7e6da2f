#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/findings.h"
#include "core/sprite_lookup.h"

namespace zelbrin {

/// Which rows of a checked search a view shows.
enum class RowFilter : uint8_t {
  kAll,             ///< every entry
  kProblems,        ///< the missing entries and the case mismatches
  kMissing,         ///< the missing entries
  kCaseMismatches,  ///< the entries found only by ignoring case
  kDuplicateIds,    ///< the entries whose Id appeared on an earlier line
  kOrphanBitmaps,   ///< the bitmaps that no entry uses, and no entry
  kFound,           ///< the entries found exactly
};

/// The column a view is sorted by.
enum class RowOrder : uint8_t {
  kNumber,  ///< table order; orphans after the entries, by their paths
  kId,      ///< the Ids, runs of digits compared by their value
  kSprite,  ///< the sprite names (an orphan's path), ignoring ASCII case
  kStatus,  ///< missing, case mismatch, found, orphan
};

/// The rows a view shows of a search and its findings, in the view's
/// order: indexes into the search, never copies of its rows. Row r below
/// the search's size is entry r; row size + k is the k-th orphan bitmap.
/// Equal keys keep table order, in either direction.
class RowIndex {
 public:
  RowIndex() = default;

  /// Indexes `search` and `findings`, which must stay where they are while
  /// the index is used, under the filter, find text and order set before.
  void Reset(const SpriteSearch& search, const Findings& findings);
  /// Forgets the search; size() becomes 0.
  void Clear();

  void SetFilter(RowFilter filter);
  /// Keeps only the rows whose Id or sprite text (the sprite file name, an
  /// orphan's path) contains `text`, UTF-8, ignoring case as Unicode's
  /// simple upper-case mapping does; the empty text keeps every row. Texts
  /// are compared as they are shown: as UTF-8 when they are valid UTF-8,
  /// else one character per byte.
  void SetFind(std::string_view text);
  void SetOrder(RowOrder order, bool descending);

  RowFilter Filter() const { return filter_; }
  const std::string& Find() const { return find_; }
  RowOrder Order() const { return order_; }
  bool Descending() const { return descending_; }

  /// How many rows show, and the row at each position.
  size_t size() const { return identity_ ? entryCount_ : shown_.size(); }
  uint32_t operator[](size_t position) const {
    return identity_ ? uint32_t(position) : shown_[position];
  }
  /// Whether row r is an orphan bitmap, and which.
  bool IsOrphan(uint32_t row) const { return row >= entryCount_; }
  size_t OrphanOf(uint32_t row) const { return row - entryCount_; }

  /// Where each of `rows` shows now, for those that show, in view order.
  std::vector<size_t> PositionsOf(const std::vector<uint32_t>& rows) const;

 private:
  // What a filter asks of a row, kept a byte a row.
  enum Flag : uint8_t {
    kMissingFlag = 1,
    kCaseMismatchFlag = 2,
    kDuplicateFlag = 4,
    kOrphanFlag = 8,
  };

  bool Passes(uint32_t row) const;
  bool Matches(uint32_t row, std::string& scratch) const;
  // Whether `text`, shown, holds the find text ignoring case.
  bool Contains(std::string_view text, std::string& scratch) const;
  std::string_view IdOf(uint32_t row) const;
  std::string_view SpriteOf(uint32_t row) const;
  // The rows in view order before the filter: the sort's, or table order.
  void Sort();
  // matched_: which rows hold the find text; none when there is no text.
  void MarkMatches();
  // MarkMatches for the rows [begin, end).
  void MarkRows(uint32_t begin, uint32_t end);
  // Marks the rows among [begin, end) whose text in `list` holds the find
  // text; text k of the list is that of row first + k. One scan of the
  // list's bytes, then a look at the texts with bytes beyond ASCII.
  void MarkInList(const TextList& list, uint32_t first, uint32_t begin, uint32_t end,
                  std::string& scratch);
  // shown_: the rows in view order that pass the filter and the find text.
  void Select();

  const SpriteSearch* search_ = nullptr;
  const Findings* findings_ = nullptr;
  uint32_t entryCount_ = 0;
  uint32_t rowCount_ = 0;  // entries and orphans
  std::vector<uint8_t> flags_;

  RowFilter filter_ = RowFilter::kAll;
  std::string find_;       // as given
  std::string findUpper_;  // upper-cased
  bool findAscii_ = true;
  bool findInExtension_ = false;          // every sprite file's ".bmp" holds it
  std::vector<std::string> findInNames_;  // what a name must end in for the text to end in ".bmp"
  RowOrder order_ = RowOrder::kNumber;
  bool descending_ = false;

  std::vector<uint8_t> matched_;  // a byte a row, so that two threads can mark at once
  std::vector<uint32_t> sorted_;  // every row in view order; empty for table order
  bool identity_ = false;         // every entry shows, in table order: shown_ is not built
  std::vector<uint32_t> shown_;
};

}  // namespace zelbrin
