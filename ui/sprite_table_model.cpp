/*
 * Presents the filtered and ordered rows of a search to a Qt view. A cell request maps the view
 * row through rows_ to a row number that texts_ turns into text, so the two must describe the same
 * search. Each change to either runs between beginResetModel and endResetModel, which makes
 * attached views drop their indexes and read afresh. SearchReplaced follows only when the search
 * itself is set or cleared.
 */
#include "ui/sprite_table_model.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>

namespace zelbrin {

SpriteTableModel::SpriteTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void SpriteTableModel::SetSearch(CheckedSearch search, const SearchPlan& plan) {
  beginResetModel();
  texts_ = RowTexts(std::make_shared<const CheckedSearch>(std::move(search)), plan.itemsFolder);
  table_ = plan.table;
  // Reads the search back through texts_, because `search` was moved from above; texts_ must
  // therefore be assigned first.
  rows_.Reset(texts_.Checked().search, texts_.Checked().findings);
  endResetModel();
  emit SearchReplaced();
}

void SpriteTableModel::Clear() {
  beginResetModel();
  rows_.Clear();
  texts_ = RowTexts();
  table_ = NativePath();
  endResetModel();
  emit SearchReplaced();
}

void SpriteTableModel::SetFilter(RowFilter filter) {
  beginResetModel();
  rows_.SetFilter(filter);
  endResetModel();
}

void SpriteTableModel::SetFind(const QString& text) {
  beginResetModel();
  // toStdString gives UTF-8, whatever code page the table's names are in.
  rows_.SetFind(text.toStdString());
  endResetModel();
}

void SpriteTableModel::SetOrder(RowOrder order, bool descending) {
  beginResetModel();
  rows_.SetOrder(order, descending);
  endResetModel();
}

int SpriteTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table has no children, so a valid parent gets 0 rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SpriteTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant SpriteTableModel::data(const QModelIndex& index, int role) const {
  // Must precede EntryAt, which indexes rows_ by this row: with 5 rows, row 5 returns an empty
  // value here.
  if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size()) return {};
  const std::optional<size_t> entry = EntryAt(index.row());
  switch (role) {
    case Qt::DisplayRole: return texts_.Cell(IndexRowAt(index.row()), index.column());
    case Qt::ToolTipRole:
      // An orphan bitmap has no entry and so gets no line tooltip.
      if (entry && index.column() == kNumberColumn)
        return QStringLiteral("line %1").arg(LineOf(index.row()));
      return {};
    case Qt::BackgroundRole:
      // The number column looks like the header, as a fixed column does.
      if (index.column() == kNumberColumn) return QGuiApplication::palette().button();
      return {};
    default: return {};
  }
}

QVariant SpriteTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  switch (section) {
    case kNumberColumn: return QStringLiteral("№");
    case kIdColumn: return QStringLiteral("ID");
    case kSpriteColumn: return QStringLiteral("Sprite");
    case kViewColumn: return QStringLiteral("View");
  }
  return {};
}

Qt::ItemFlags SpriteTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace zelbrin
