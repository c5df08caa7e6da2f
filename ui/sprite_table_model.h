#pragma once

#include <QAbstractTableModel>

#include <optional>
#include <string>

#include "core/row_index.h"
#include "core/search_pipeline.h"
#include "platform/native_path.h"
#include "ui/row_texts.h"

namespace zelbrin {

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
  const SpriteSearch& Search() const { return texts_.Checked().search; }
  const Findings& SearchFindings() const { return texts_.Checked().findings; }
  /// The texts of the rows, by their RowIndex rows.
  const RowTexts& Texts() const { return texts_; }
  /// Which rows show, and in what order.
  const RowIndex& Rows() const { return rows_; }
  /// The table file the search read; empty before the first.
  const NativePath& TableFile() const { return table_; }

  void SetFilter(RowFilter filter);
  /// See RowIndex::SetFind.
  void SetFind(const QString& text);
  void SetOrder(RowOrder order, bool descending);

  /// The entry that row `row` shows; nothing for an orphan bitmap.
  std::optional<size_t> EntryAt(int row) const { return texts_.EntryOf(IndexRowAt(row)); }
  /// The RowIndex row that row `row` shows.
  uint32_t IndexRowAt(int row) const { return rows_[size_t(row)]; }
  /// RowTexts of the RowIndex row that row `row` shows.
  bool HasBitmap(int row) const { return texts_.HasBitmap(IndexRowAt(row)); }
  RowBitmap BitmapOf(int row) const { return texts_.BitmapOf(IndexRowAt(row)); }
  std::string FileOf(int row) const { return texts_.FileOf(IndexRowAt(row)); }
  std::string_view NoteOf(int row) const { return texts_.NoteOf(IndexRowAt(row)); }
  std::string_view StatusOf(int row) const { return texts_.StatusOf(IndexRowAt(row)); }
  std::string PathOf(int row) const { return texts_.PathOf(IndexRowAt(row)); }
  uint32_t LineOf(int row) const { return texts_.LineOf(IndexRowAt(row)); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  /// A new search replaced the rows (not a filter, a find or an order).
  void SearchReplaced();

 private:
  RowTexts texts_;
  NativePath table_;
  RowIndex rows_;
};

}  // namespace zelbrin
