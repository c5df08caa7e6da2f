#pragma once

#include <QTableView>

#include <array>
#include <optional>

#include "ui/thumbnail_cache.h"

namespace zelbrin {

class SpriteTableModel;

/// The results grid: a table view with a header row and data rows of fixed
/// heights, a vertical scroll bar only, and cells that cannot be edited. It
/// draws the sprite of every found row on screen in the "View" column, 2
/// pixels right of the cell's left edge, at the cell's top, at its own size:
/// a sprite taller than its row is drawn over the rows below, as far as the
/// grid reaches, and the next row's own sprite covers it again.
class SpriteGrid : public QTableView {
  Q_OBJECT

 public:
  static constexpr int kHeaderHeight = 18;
  static constexpr int kRowHeight = 22;
  /// Where a sprite starts, right of the "View" cell's left edge.
  static constexpr int kSpriteIndent = 2;

  explicit SpriteGrid(QWidget* parent = nullptr);

  /// Shows `model`; its sprites are loaded from the paths of its search: the
  /// file the lookup found when it read the table in a code page, else the
  /// path text.
  void SetSpriteModel(SpriteTableModel* model);

  /// Checks the bitmap file of every found row on screen and repaints when
  /// one has changed since it was loaded. Rows off screen are not looked at.
  void RefreshVisibleThumbnails();

  /// Why the sprite of the row of `index` does not load; empty when it does.
  QString BrokenReason(const QModelIndex& index);

  /// Sorts the rows by `column`, ascending; again by the same column,
  /// the other way. A click on the column's header does this.
  void SortBy(int column);

  /// How wide `column` (number or ID) must be to show each of its texts
  /// whole, measured when a search lands; 0 for the other columns.
  int TextWidth(int column) const;
  /// The width the user gave `column` by dragging a border, if any. A
  /// border dragged between "Sprite" and "View" sets the width of "View".
  std::optional<int> UserWidth(int column) const { return userWidths_[size_t(column)]; }
  /// Sets the four columns' widths; they do not count as the user's.
  void SetColumnWidths(const std::array<int, 4>& widths);

  /// The tooltip of a cell: its whole text where the cell cuts it; the
  /// table line of an entry's number; for "View", the file as the file
  /// system spells it, its size and bits per pixel, or why it does not
  /// load, and the finding's note.
  QString CellToolTip(const QModelIndex& index);

  const ThumbnailCache& Thumbnails() const { return thumbnails_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void MeasureTextColumns();
  void ColumnResized(int column, int oldWidth, int newWidth);
  // Whether `index`'s text is wider than its cell shows.
  bool TextIsCut(const QModelIndex& index) const;
  QString ViewToolTip(int row);
  // The first and last row on screen; last < first when none is.
  std::pair<int, int> VisibleRows() const;
  // The part of the sprite of `row` that can show, from its top left corner.
  QSize ShownPart(int row) const;
  // ThumbnailCache::Get and Refresh for the bitmap of `row`, a row with one.
  const Thumbnail& ThumbnailOf(int row);
  bool RefreshThumbnail(int row);

  SpriteTableModel* spriteModel_ = nullptr;
  ThumbnailCache thumbnails_;
  std::array<int, 2> textWidths_{};  // number, ID
  std::array<std::optional<int>, 4> userWidths_;
  bool settingWidths_ = false;
};

}  // namespace zelbrin
