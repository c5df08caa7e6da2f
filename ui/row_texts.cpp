#include "ui/row_texts.h"

#include "core/sprite_path.h"
#include "ui/display_text.h"
#include "ui/sprite_table_model.h"

namespace zelbrin {

const std::string& RowTexts::OrphanOf(uint32_t row) const {
  return checked_->findings.Orphans()[row - checked_->search.size()];
}

QString RowTexts::Cell(uint32_t row, int column) const {
  const std::optional<size_t> entry = EntryOf(row);
  if (!entry)
    return column == SpriteTableModel::kSpriteColumn ? DisplayText(OrphanOf(row)) : QString();
  const SpriteRow cells = checked_->search.Row(*entry);
  switch (column) {
    case SpriteTableModel::kNumberColumn: return DisplayText(cells.Number);
    case SpriteTableModel::kIdColumn: return DisplayText(cells.Id);
    case SpriteTableModel::kSpriteColumn: return DisplayText(cells.SpriteFile);
    case SpriteTableModel::kViewColumn: return DisplayText(cells.Mark);
    default: return {};
  }
}

bool RowTexts::HasBitmap(uint32_t row) const {
  const std::optional<size_t> entry = EntryOf(row);
  return !entry || checked_->search.Found(*entry);
}

RowBitmap RowTexts::BitmapOf(uint32_t row) const {
  const SpriteSearch& search = checked_->search;
  if (const std::optional<size_t> entry = EntryOf(row))
    return {search.SpriteFile(*entry), search.SpritePath(*entry)};
  const std::string& orphan = OrphanOf(row);
  std::string pathText = RelativeFilePathText(search.ItemsFolderText(), orphan);
  if (!itemsFolder_) return {std::nullopt, std::move(pathText)};
  // The orphan is a file the folder's own listing named: opened as spelt.
  std::string native = itemsFolder_->Native();
  if (native.empty() || native.back() != '/') native.push_back('/');
  native += orphan;
  return {NativePath(std::move(native), pathText), pathText};
}

std::string RowTexts::FileOf(uint32_t row) const {
  if (const std::optional<size_t> entry = EntryOf(row)) return checked_->search.File(*entry);
  return OrphanOf(row);
}

std::string_view RowTexts::NoteOf(uint32_t row) const {
  const std::optional<size_t> entry = EntryOf(row);
  return entry ? checked_->findings.Note(*entry) : std::string_view();
}

std::string_view RowTexts::StatusOf(uint32_t row) const {
  const std::optional<size_t> entry = EntryOf(row);
  if (!entry) return "orphan";
  switch (checked_->search.Status(*entry)) {
    case SpriteStatus::kFound: return "found";
    case SpriteStatus::kCaseMismatch: return "case-mismatch";
    case SpriteStatus::kMissing: return "missing";
  }
  return {};
}

std::string RowTexts::PathOf(uint32_t row) const {
  const SpriteSearch& search = checked_->search;
  if (const std::optional<size_t> entry = EntryOf(row))
    return SpritePathText(search.ItemsFolderText(), search.SpriteNameText(*entry));
  return BitmapOf(row).pathText;
}

uint32_t RowTexts::LineOf(uint32_t row) const {
  const std::optional<size_t> entry = EntryOf(row);
  const auto& lines = checked_->search.Table().LineList;
  return entry && *entry < lines.size() ? lines[*entry] : 0;
}

}  // namespace zelbrin
