#pragma once

#include <QAbstractTableModel>

#include "core/sprite_lookup.h"

namespace zelbrin {

/// The results grid's rows: a read-only table over the last search. It keeps
/// the search itself (the bytes of every ID and name) and decodes a cell's
/// text only when the view asks for it, so a million entries cost no more
/// than the search.
class SpriteTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kNumberColumn, kIdColumn, kSpriteColumn, kViewColumn, kColumnCount };

  explicit SpriteTableModel(QObject* parent = nullptr);

  /// Replaces every row by those of `search`.
  void SetSearch(SpriteSearch search);
  /// Drops every row.
  void Clear();
  /// The search the rows show.
  const SpriteSearch& Search() const { return search_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  SpriteSearch search_;
};

}  // namespace zelbrin
