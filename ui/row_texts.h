#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/search_pipeline.h"
#include "platform/native_path.h"

namespace zelbrin {

/// Where the picture of a row is: a native path opened as it stands, or a
/// path text that is resolved (and that messages name).
struct RowBitmap {
  std::optional<NativePath> file;
  std::string pathText;
};

/// What one row of a checked search shows and tells, by its RowIndex row:
/// row r below the search's size is entry r, row size + k the k-th orphan
/// bitmap. It only reads the search it shares, so a copy may be used on
/// another thread while the window goes on.
class RowTexts {
 public:
  RowTexts() : RowTexts(std::make_shared<const CheckedSearch>(), {}) {}
  /// `itemsFolder` is the folder the search looked in, where the orphans are.
  RowTexts(std::shared_ptr<const CheckedSearch> checked, std::optional<NativePath> itemsFolder)
      : checked_(std::move(checked)), itemsFolder_(std::move(itemsFolder)) {}

  const CheckedSearch& Checked() const { return *checked_; }
  const std::shared_ptr<const CheckedSearch>& Shared() const { return checked_; }
  const std::optional<NativePath>& ItemsFolder() const { return itemsFolder_; }

  /// The entry of `row`; nothing for an orphan bitmap.
  std::optional<size_t> EntryOf(uint32_t row) const {
    if (row >= checked_->search.size()) return std::nullopt;
    return row;
  }
  /// The text of a cell of the grid: the number, the ID, the sprite file
  /// (an orphan's path) and the "View" mark; an orphan has no number or ID.
  QString Cell(uint32_t row, int column) const;
  /// Whether `row` has a picture: a found entry or an orphan.
  bool HasBitmap(uint32_t row) const;
  RowBitmap BitmapOf(uint32_t row) const;
  /// The bitmap as the file system spells it, relative to the items folder
  /// ('/' between folders); empty when it is missing.
  std::string FileOf(uint32_t row) const;
  /// The finding's note, or the empty text.
  std::string_view NoteOf(uint32_t row) const;
  /// "found", "case-mismatch", "missing" or "orphan".
  std::string_view StatusOf(uint32_t row) const;
  /// The full path text of the bitmap: where it is, or where a missing one
  /// is looked for.
  std::string PathOf(uint32_t row) const;
  /// The table line of an entry; 0 for an orphan bitmap.
  uint32_t LineOf(uint32_t row) const;

 private:
  const std::string& OrphanOf(uint32_t row) const;

  std::shared_ptr<const CheckedSearch> checked_;
  std::optional<NativePath> itemsFolder_;
};

}  // namespace zelbrin
