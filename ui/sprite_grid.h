#pragma once

#include <QTableView>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/native_path.h"
#include "ui/thumbnail_cache.h"

class QMenu;

namespace zelbrin {

class SpriteTableModel;
class UserDialogs;

/// The results grid: a table view with a header row and data rows of fixed
/// heights, a vertical scroll bar only, and cells that cannot be edited. It
/// draws the sprite of every found row on screen in the "View" column, 2
/// pixels right of the cell's left edge, at the cell's top, at its own size:
/// a sprite taller than its row is drawn over the rows below, as far as the
/// grid reaches, and the next row's own sprite covers it again. Rows are
/// selected whole, several at a time; a new search, filter, find text or
/// order keeps the selected rows, the current one and the top row on screen
/// where they still show.
class SpriteGrid : public QTableView {
  Q_OBJECT

 signals:
  /// Ctrl and the wheel ask for a zoom one step in (`steps` > 0) or out.
  void ZoomAsked(int steps);

 public:
  static constexpr int kHeaderHeight = 18;
  static constexpr int kRowHeight = 22;
  /// The width of "View" at the sprites' own size.
  static constexpr int kViewWidth = 27;
  static constexpr int kMaxZoom = 4;
  /// Where a sprite starts, right of the "View" cell's left edge.
  static constexpr int kSpriteIndent = 2;

  explicit SpriteGrid(QWidget* parent = nullptr);

  /// Shows `model`; its sprites are loaded from the paths of its search: the
  /// file the lookup found when it read the table in a code page, else the
  /// path text.
  void SetSpriteModel(SpriteTableModel* model);

  /// Where the grid hands files and folders to the desktop and reports a
  /// failed action; must outlive the grid.
  void SetDialogs(UserDialogs* dialogs) { dialogs_ = dialogs; }

  /// The selected rows of the view, in view order.
  std::vector<int> SelectedRows() const;
  /// Puts the selected rows on the clipboard as RowsAsText gives them.
  /// Ctrl+C does this.
  void CopySelection();
  /// The context menu for the rows at `pos` in the viewport: the selected
  /// rows when the row there is one of them, else that row, which it
  /// selects. Copy, Copy path, Copy file name, Open bitmap, Show in
  /// folder, Copy table line.
  std::unique_ptr<QMenu> ContextMenuAt(QPoint pos);

  /// Clears the selection and goes back to the top, so that the next reset
  /// keeps nothing: for a search of other files.
  void ForgetView();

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

  /// Draws the sprites `zoom` times their size (1 to kMaxZoom), pixels as
  /// squares; rows and "View" grow with them, and "View" loses a width
  /// the user gave it.
  void SetZoom(int zoom);
  int Zoom() const { return zoom_; }
  /// The width "View" has at the zoom, unless the user set one.
  int ViewWidth() const { return kViewWidth * zoom_; }
  /// Whether magenta pixels are drawn transparent (see ThumbnailCache).
  void SetMagentaTransparent(bool transparent);

  /// The tooltip of a cell: its whole text where the cell cuts it; the
  /// table line of an entry's number; for "View", the file as the file
  /// system spells it, its size and bits per pixel, or why it does not
  /// load, and the finding's note.
  QString CellToolTip(const QModelIndex& index);

  const ThumbnailCache& Thumbnails() const { return thumbnails_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // What RememberView keeps of a row across a reset: an entry's index, or
  // an orphan's index with kOrphanBit, which a new search may shift.
  static constexpr uint32_t kOrphanBit = 0x80000000;
  uint32_t KeptRow(int row) const;
  void RememberView();
  void RestoreView();
  // Runs one action of the context menu; an error is shown, not thrown.
  void Guarded(const std::function<void()>& work);
  // The native path of the file of `row`, or of the folder that holds it.
  NativePath FileToOpen(int row) const;
  NativePath FolderToShow(int row) const;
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
  UserDialogs* dialogs_ = nullptr;
  ThumbnailCache thumbnails_;
  struct KeptView {
    std::vector<uint32_t> selected;
    std::optional<uint32_t> current;
    std::optional<uint32_t> top;
    int scroll = 0;
  } kept_;
  std::array<int, 2> textWidths_{};  // number, ID
  std::array<std::optional<int>, 4> userWidths_;
  bool settingWidths_ = false;
  int zoom_ = 1;
  int wheelTurn_ = 0;
};

}  // namespace zelbrin
