#pragma once

#include <QAbstractTableModel>

#include <optional>
#include <string>

#include "core/row_index.h"
#include "core/search_pipeline.h"
#include "platform/native_path.h"

namespace zelbrin {

/// Where the picture of a row is: a native path opened as it stands, or a
/// path text that is resolved (and that messages name).
struct RowBitmap {
  std::optional<NativePath> file;
  std::string pathText;
};

/// The results grid's rows: a read-only table over the last search and its
/// findings, through a RowIndex that says which rows show and in what
/// order. It keeps the search itself (the bytes of every ID and name) and
/// decodes a cell's text only when the view asks for it, so a million
/// entries cost no more than the search. A row is an entry of the table or,
/// under RowFilter::kOrphanBitmaps, a bitmap that no entry uses.
class SpriteTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kNumberColumn, kIdColumn, kSpriteColumn, kViewColumn, kColumnCount };

  explicit SpriteTableModel(QObject* parent = nullptr);

  /// Replaces every row by those of `search`, keeping the filter, the find
  /// text and the order; `plan` names the table it read and the folder it
  /// looked in, where the orphan bitmaps are.
  void SetSearch(CheckedSearch search, const SearchPlan& plan);
  /// Drops every row.
  void Clear();
  /// The search and the findings the rows show.
  const SpriteSearch& Search() const { return checked_.search; }
  const Findings& SearchFindings() const { return checked_.findings; }
  /// Which rows show, and in what order.
  const RowIndex& Rows() const { return rows_; }
  /// The table file the search read; empty before the first.
  const NativePath& TableFile() const { return table_; }

  void SetFilter(RowFilter filter);
  /// See RowIndex::SetFind.
  void SetFind(const QString& text);
  void SetOrder(RowOrder order, bool descending);

  /// The entry that row `row` shows; nothing for an orphan bitmap.
  std::optional<size_t> EntryAt(int row) const;
  /// The RowIndex row that row `row` shows.
  uint32_t IndexRowAt(int row) const { return rows_[size_t(row)]; }
  /// Whether row `row` has a picture to draw: a found entry or an orphan.
  bool HasBitmap(int row) const;
  /// Where that picture is.
  RowBitmap BitmapOf(int row) const;
  /// The bitmap of row `row` as the file system spells it, relative to the
  /// items folder ('/' between folders); empty when it is missing.
  std::string FileOf(int row) const;
  /// The finding's note of row `row`, or the empty text.
  std::string_view NoteOf(int row) const;
  /// The status word of row `row`: "found", "case-mismatch", "missing" or
  /// "orphan".
  std::string_view StatusOf(int row) const;
  /// The full path text of the bitmap of row `row`: where it is, or where
  /// a missing one is looked for.
  std::string PathOf(int row) const;
  /// The table line an entry's row came from; 0 for an orphan bitmap.
  uint32_t LineOf(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  /// A new search replaced the rows (not a filter, a find or an order).
  void searchReplaced();

 private:
  CheckedSearch checked_;
  std::optional<NativePath> itemsFolder_;
  NativePath table_;
  RowIndex rows_;
};

}  // namespace zelbrin
