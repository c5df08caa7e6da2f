#include "ui/sprite_table_model.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>

#include "ui/display_text.h"

namespace zelbrin {

SpriteTableModel::SpriteTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void SpriteTableModel::SetSearch(SpriteSearch search) {
  beginResetModel();
  search_ = std::move(search);
  endResetModel();
}

void SpriteTableModel::Clear() { SetSearch(SpriteSearch()); }

int SpriteTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(search_.size());
}

int SpriteTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant SpriteTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<size_t>(index.row()) >= search_.size()) return {};
  switch (role) {
    case Qt::DisplayRole: {
      const SpriteRow row = search_.Row(static_cast<size_t>(index.row()));
      switch (index.column()) {
        case kNumberColumn: return DisplayText(row.Number);
        case kIdColumn: return DisplayText(row.Id);
        case kSpriteColumn: return DisplayText(row.SpriteFile);
        case kViewColumn: return DisplayText(row.Mark);
      }
      return {};
    }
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
