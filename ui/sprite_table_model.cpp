#include "ui/sprite_table_model.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>

#include "core/sprite_path.h"
#include "ui/display_text.h"

namespace zelbrin {

SpriteTableModel::SpriteTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void SpriteTableModel::SetSearch(CheckedSearch search, const SearchPlan& plan) {
  beginResetModel();
  checked_ = std::move(search);
  itemsFolder_ = plan.itemsFolder;
  table_ = plan.table;
  rows_.Reset(checked_.search, checked_.findings);
  endResetModel();
  emit searchReplaced();
}

void SpriteTableModel::Clear() {
  beginResetModel();
  rows_.Clear();
  checked_ = CheckedSearch();
  itemsFolder_.reset();
  table_ = NativePath();
  endResetModel();
  emit searchReplaced();
}

void SpriteTableModel::SetFilter(RowFilter filter) {
  beginResetModel();
  rows_.SetFilter(filter);
  endResetModel();
}

void SpriteTableModel::SetFind(const QString& text) {
  beginResetModel();
  rows_.SetFind(text.toStdString());
  endResetModel();
}

void SpriteTableModel::SetOrder(RowOrder order, bool descending) {
  beginResetModel();
  rows_.SetOrder(order, descending);
  endResetModel();
}

std::optional<size_t> SpriteTableModel::EntryAt(int row) const {
  const uint32_t indexRow = IndexRowAt(row);
  if (rows_.IsOrphan(indexRow)) return std::nullopt;
  return indexRow;
}

bool SpriteTableModel::HasBitmap(int row) const {
  const std::optional<size_t> entry = EntryAt(row);
  return !entry || checked_.search.Found(*entry);
}

RowBitmap SpriteTableModel::BitmapOf(int row) const {
  const SpriteSearch& search = checked_.search;
  if (const std::optional<size_t> entry = EntryAt(row))
    return {search.SpriteFile(*entry), search.SpritePath(*entry)};
  const std::string& orphan = checked_.findings.Orphans()[rows_.OrphanOf(IndexRowAt(row))];
  std::string pathText = RelativeFilePathText(search.ItemsFolderText(), orphan);
  if (!itemsFolder_) return {std::nullopt, std::move(pathText)};
  // The orphan is a file the folder's own listing named: opened as spelt.
  std::string native = itemsFolder_->Native();
  if (native.empty() || native.back() != '/') native.push_back('/');
  native += orphan;
  return {NativePath(std::move(native), pathText), pathText};
}

std::string SpriteTableModel::FileOf(int row) const {
  if (const std::optional<size_t> entry = EntryAt(row)) return checked_.search.File(*entry);
  return checked_.findings.Orphans()[rows_.OrphanOf(IndexRowAt(row))];
}

std::string_view SpriteTableModel::NoteOf(int row) const {
  const std::optional<size_t> entry = EntryAt(row);
  return entry ? checked_.findings.Note(*entry) : std::string_view();
}

std::string_view SpriteTableModel::StatusOf(int row) const {
  const std::optional<size_t> entry = EntryAt(row);
  if (!entry) return "orphan";
  switch (checked_.search.Status(*entry)) {
    case SpriteStatus::kFound: return "found";
    case SpriteStatus::kCaseMismatch: return "case-mismatch";
    case SpriteStatus::kMissing: return "missing";
  }
  return {};
}

std::string SpriteTableModel::PathOf(int row) const {
  const SpriteSearch& search = checked_.search;
  if (const std::optional<size_t> entry = EntryAt(row))
    return SpritePathText(search.ItemsFolderText(), search.SpriteNameText(*entry));
  return BitmapOf(row).pathText;
}

uint32_t SpriteTableModel::LineOf(int row) const {
  const std::optional<size_t> entry = EntryAt(row);
  const auto& lines = checked_.search.Table().LineList;
  return entry && *entry < lines.size() ? lines[*entry] : 0;
}

int SpriteTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SpriteTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant SpriteTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size()) return {};
  const std::optional<size_t> entry = EntryAt(index.row());
  switch (role) {
    case Qt::DisplayRole: {
      if (!entry) {
        if (index.column() != kSpriteColumn) return QString();
        return DisplayText(FileOf(index.row()));
      }
      const SpriteRow row = checked_.search.Row(*entry);
      switch (index.column()) {
        case kNumberColumn: return DisplayText(row.Number);
        case kIdColumn: return DisplayText(row.Id);
        case kSpriteColumn: return DisplayText(row.SpriteFile);
        case kViewColumn: return DisplayText(row.Mark);
      }
      return {};
    }
    case Qt::ToolTipRole:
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
