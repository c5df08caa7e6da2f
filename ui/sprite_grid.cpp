#include "ui/sprite_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

#include "platform/code_page.h"
#include "platform/path_resolver.h"
#include "ui/display_text.h"
#include "ui/row_copy.h"
#include "ui/sprite_table_model.h"
#include "ui/user_dialogs.h"

namespace zelbrin {
namespace {

// A horizontal header whose height is fixed: QTableView sizes its header by
// the header's size hint, which follows the font.
class FixedHeightHeader : public QHeaderView {
 public:
  FixedHeightHeader(int height, QWidget* parent)
      : QHeaderView(Qt::Horizontal, parent), height_(height) {}

  QSize sizeHint() const override {
    QSize hint = QHeaderView::sizeHint();
    hint.setHeight(height_);
    return hint;
  }

 private:
  int height_;
};

// The mark of a bitmap that does not load: a red box, crossed.
void DrawBrokenMark(QPainter& painter, QPoint topLeft) {
  const QRect box(topLeft + QPoint(1, 4), QSize(13, 13));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor(192, 0, 0), 2));
  painter.setBrush(Qt::white);
  painter.drawRect(box);
  painter.drawLine(box.topLeft() + QPoint(3, 3), box.bottomRight() - QPoint(3, 3));
  painter.drawLine(box.topRight() + QPoint(-3, 3), box.bottomLeft() + QPoint(3, -3));
  painter.restore();
}

}  // namespace

SpriteGrid::SpriteGrid(QWidget* parent) : QTableView(parent) {
  auto* header = new FixedHeightHeader(kHeaderHeight, this);
  header->setMinimumHeight(kHeaderHeight);
  header->setMaximumHeight(kHeaderHeight);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setMinimumSectionSize(1);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  setHorizontalHeader(header);

  // Every data row has the same fixed height, which keeps a million rows
  // cheap to lay out and scroll.
  QHeaderView* rows = verticalHeader();
  rows->setMinimumSectionSize(1);
  rows->setDefaultSectionSize(kRowHeight);
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->hide();

  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWordWrap(false);
  setCornerButtonEnabled(false);

  connect(header, &QHeaderView::sectionClicked, this, &SpriteGrid::SortBy);
  connect(header, &QHeaderView::sectionResized, this, &SpriteGrid::ColumnResized);
}

void SpriteGrid::SetSpriteModel(SpriteTableModel* model) {
  spriteModel_ = model;
  setModel(model);
  // A new search starts with no pictures: files may have changed meanwhile.
  connect(model, &SpriteTableModel::SearchReplaced, this, [this] {
    thumbnails_.Clear();
    MeasureTextColumns();
  });
  connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &SpriteGrid::RememberView);
  connect(model, &QAbstractItemModel::modelReset, this, &SpriteGrid::RestoreView);
}

uint32_t SpriteGrid::KeptRow(int row) const {
  const uint32_t indexRow = spriteModel_->IndexRowAt(row);
  const RowIndex& rows = spriteModel_->Rows();
  return rows.IsOrphan(indexRow) ? kOrphanBit | uint32_t(rows.OrphanOf(indexRow)) : indexRow;
}

void SpriteGrid::RememberView() {
  kept_ = {};
  kept_.scroll = verticalScrollBar()->value();
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row)
      kept_.selected.push_back(KeptRow(row));
  }
  if (currentIndex().isValid()) kept_.current = KeptRow(currentIndex().row());
  if (const int top = rowAt(0); top > 0) kept_.top = KeptRow(top);
}

void SpriteGrid::RestoreView() {
  // The scroll bar's range follows the new rows only once they are laid out.
  executeDelayedItemsLayout();
  const SpriteSearch& search = spriteModel_->Search();
  const size_t orphans = spriteModel_->SearchFindings().Orphans().size();
  // Back to rows of the search on screen, which may hold fewer of either.
  const auto rowsOf = [&](const std::vector<uint32_t>& kept) {
    std::vector<uint32_t> rows;
    rows.reserve(kept.size());
    for (const uint32_t row : kept) {
      const uint32_t index = row & ~kOrphanBit;
      if ((row & kOrphanBit) == 0 ? index < search.size() : index < orphans)
        rows.push_back((row & kOrphanBit) == 0 ? index : uint32_t(search.size() + index));
    }
    return rows;
  };
  const RowIndex& rows = spriteModel_->Rows();
  const int lastColumn = SpriteTableModel::kColumnCount - 1;
  if (!kept_.selected.empty()) {
    QItemSelection selection;
    const std::vector<size_t> positions = rows.PositionsOf(rowsOf(kept_.selected));
    for (size_t k = 0; k < positions.size();) {
      size_t end = k + 1;
      while (end < positions.size() && positions[end] == positions[end - 1] + 1) ++end;
      selection.select(model()->index(int(positions[k]), 0),
                       model()->index(int(positions[end - 1]), lastColumn));
      k = end;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  }
  if (kept_.current) {
    const std::vector<size_t> at = rows.PositionsOf(rowsOf({*kept_.current}));
    if (!at.empty())
      selectionModel()->setCurrentIndex(model()->index(int(at[0]), 0),
                                        QItemSelectionModel::NoUpdate);
  }
  verticalScrollBar()->setValue(kept_.scroll);
  if (kept_.top) {
    const std::vector<size_t> at = rows.PositionsOf(rowsOf({*kept_.top}));
    if (!at.empty()) verticalScrollBar()->setValue(int(at[0]));
  }
  kept_ = {};
}

void SpriteGrid::ForgetView() {
  clearSelection();
  selectionModel()->clearCurrentIndex();
  scrollToTop();
}

std::vector<int> SpriteGrid::SelectedRows() const {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void SpriteGrid::CopySelection() {
  const std::vector<int> rows = SelectedRows();
  if (!rows.empty()) QApplication::clipboard()->setText(RowsAsText(*spriteModel_, rows));
}

NativePath SpriteGrid::FileToOpen(int row) const {
  RowBitmap bitmap = spriteModel_->BitmapOf(row);
  return bitmap.file ? std::move(*bitmap.file) : ResolvePath(bitmap.pathText).path;
}

// A missing bitmap's folder is where it is looked for, or the items folder
// when that is not there either.
NativePath SpriteGrid::FolderToShow(int row) const {
  const NativePath file =
      spriteModel_->HasBitmap(row) ? FileToOpen(row) : ResolvePath(spriteModel_->PathOf(row)).path;
  NativePath folder(ParentFolderOf(file.Native()));
  if (!spriteModel_->HasBitmap(row) && !ResolvePath(folder.Native()).IsDirectory())
    return ResolveItemsFolder(spriteModel_->Search().ItemsFolder()).path;
  return folder;
}

std::unique_ptr<QMenu> SpriteGrid::ContextMenuAt(QPoint pos) {
  auto menu = std::make_unique<QMenu>(this);
  const int row = rowAt(pos.y());
  if (spriteModel_ == nullptr || row < 0) return menu;
  if (!selectionModel()->isRowSelected(row, {})) {
    selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
  }
  const std::vector<int> rows = SelectedRows();
  const auto copy = [this,
                     rows](QString (*text)(const SpriteTableModel&, const std::vector<int>&)) {
    return [this, rows, text] {
      Guarded([&] { QApplication::clipboard()->setText(text(*spriteModel_, rows)); });
    };
  };
  const auto open = [this](NativePath path) {
    return [this, path = std::move(path)] {
      if (dialogs_ != nullptr)
        dialogs_->OpenUrl(QUrl::fromLocalFile(QFile::decodeName(path.CStr())));
    };
  };
  menu->addAction(QStringLiteral("Copy"), QKeySequence::Copy, this, copy(RowsAsText));
  menu->addAction(QStringLiteral("Copy path"), this, copy(PathsOf));
  menu->addAction(QStringLiteral("Copy file name"), this, copy(FileNamesOf));
  menu->addSeparator();
  QAction* openBitmap = menu->addAction(QStringLiteral("Open bitmap"), this, open(FileToOpen(row)));
  openBitmap->setEnabled(spriteModel_->HasBitmap(row));
  menu->addAction(QStringLiteral("Show in folder"), this, open(FolderToShow(row)));
  menu->addSeparator();
  QAction* tableLine = menu->addAction(QStringLiteral("Copy table line"), this, copy(TableLinesOf));
  tableLine->setEnabled(std::any_of(rows.begin(), rows.end(), [this](int selected) {
    return spriteModel_->LineOf(selected) != 0;
  }));
  return menu;
}

void SpriteGrid::Guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    if (dialogs_ != nullptr)
      dialogs_->ShowException(this, QCoreApplication::applicationName(), DisplayText(error.what()));
  }
}

void SpriteGrid::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopySelection();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void SpriteGrid::contextMenuEvent(QContextMenuEvent* event) {
  const std::unique_ptr<QMenu> menu = ContextMenuAt(event->pos());
  if (!menu->isEmpty()) menu->exec(event->globalPos());
}

void SpriteGrid::SortBy(int column) {
  if (spriteModel_ == nullptr || column < 0 || column >= SpriteTableModel::kColumnCount) return;
  constexpr RowOrder kOrders[] = {RowOrder::kNumber, RowOrder::kId, RowOrder::kSprite,
                                  RowOrder::kStatus};
  const RowIndex& rows = spriteModel_->Rows();
  const RowOrder order = kOrders[column];
  // Before any click the rows are in table order, with no arrow shown.
  const bool sorted = horizontalHeader()->isSortIndicatorShown();
  const bool descending = sorted && rows.Order() == order && !rows.Descending();
  spriteModel_->SetOrder(order, descending);
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(column,
                                       descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

int SpriteGrid::TextWidth(int column) const {
  if (column == SpriteTableModel::kNumberColumn) return textWidths_[0];
  if (column == SpriteTableModel::kIdColumn) return textWidths_[1];
  return 0;
}

// The widest number is the last one; the widest Id is measured from the
// advances of its bytes for ASCII Ids, and whole for the longest of the
// others, so that a million Ids cost one pass over their bytes.
void SpriteGrid::MeasureTextColumns() {
  textWidths_ = {};
  const SpriteSearch& search = spriteModel_->Search();
  if (search.size() == 0) return;
  const QFontMetrics metrics = fontMetrics();
  const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
                      1;  // the grid line
  textWidths_[0] = metrics.horizontalAdvance(QString::number(search.size() - 1)) + margins;
  std::array<int, 128> advances{};
  for (int c = 0; c < 128; ++c) advances[size_t(c)] = metrics.horizontalAdvance(QChar(c));
  constexpr size_t kWholeMeasured = 64;
  std::vector<std::pair<size_t, size_t>> longest;  // bytes, entry
  int widest = 0;
  for (size_t i = 0; i < search.size(); ++i) {
    const std::string_view id = search.IdText(i);
    if (IsAscii(id)) {
      int width = 0;
      for (const char c : id) width += advances[uint8_t(c)];
      widest = std::max(widest, width);
    } else if (longest.size() < kWholeMeasured || id.size() > longest.front().first) {
      const auto byBytes = [](const auto& a, const auto& b) { return a.first > b.first; };
      if (longest.size() == kWholeMeasured) {
        std::pop_heap(longest.begin(), longest.end(), byBytes);
        longest.pop_back();
      }
      longest.emplace_back(id.size(), i);
      std::push_heap(longest.begin(), longest.end(), byBytes);
    }
  }
  for (const auto& [bytes, entry] : longest)
    widest = std::max(widest, metrics.horizontalAdvance(DisplayText(search.IdText(entry))));
  textWidths_[1] = widest + margins;
}

void SpriteGrid::SetColumnWidths(const std::array<int, 4>& widths) {
  settingWidths_ = true;
  for (int column = 0; column < SpriteTableModel::kColumnCount; ++column)
    setColumnWidth(column, widths[size_t(column)]);
  settingWidths_ = false;
}

void SpriteGrid::ColumnResized(int column, int oldWidth, int newWidth) {
  if (settingWidths_) return;
  if (column == SpriteTableModel::kSpriteColumn) {
    // "Sprite" takes what the others leave: its right border is the left
    // one of "View".
    const int view = userWidths_[SpriteTableModel::kViewColumn].value_or(
        columnWidth(SpriteTableModel::kViewColumn));
    userWidths_[SpriteTableModel::kViewColumn] = std::max(1, view - (newWidth - oldWidth));
    return;
  }
  userWidths_[size_t(column)] = newWidth;
}

bool SpriteGrid::TextIsCut(const QModelIndex& index) const {
  const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
  return fontMetrics().horizontalAdvance(index.data().toString()) + margins >
         columnWidth(index.column());
}

QString SpriteGrid::CellToolTip(const QModelIndex& index) {
  if (spriteModel_ == nullptr || !index.isValid()) return {};
  if (index.column() == SpriteTableModel::kViewColumn) return ViewToolTip(index.row());
  QStringList lines;
  if (TextIsCut(index)) lines << index.data().toString();
  const QString own = index.data(Qt::ToolTipRole).toString();
  if (!own.isEmpty()) lines << own;
  return lines.join(u'\n');
}

QString SpriteGrid::ViewToolTip(int row) {
  QStringList lines;
  const std::string_view status = spriteModel_->StatusOf(row);
  if (spriteModel_->HasBitmap(row)) {
    const QString file = DisplayText(spriteModel_->FileOf(row));
    lines << (status == "case-mismatch" ? file + QStringLiteral(", found only by ignoring case")
                                        : file);
    const Thumbnail& thumbnail = ThumbnailOf(row);
    if (thumbnail.Broken()) {
      lines << thumbnail.error;
    } else if (thumbnail.whole.isEmpty()) {
      lines << QStringLiteral("an empty file");
    } else {
      lines << QStringLiteral("%1 x %2 pixels, %3 bits per pixel")
                   .arg(thumbnail.whole.width())
                   .arg(thumbnail.whole.height())
                   .arg(thumbnail.bitsPerPixel);
    }
  } else {
    lines << QStringLiteral("missing");
  }
  const std::string_view note = spriteModel_->NoteOf(row);
  if (!note.empty()) lines << DisplayText(note);
  if (status == "orphan") lines << QStringLiteral("no entry uses it");
  return lines.join(u'\n');
}

std::pair<int, int> SpriteGrid::VisibleRows() const {
  if (spriteModel_ == nullptr) return {0, -1};
  const int first = rowAt(0);
  if (first < 0) return {0, -1};
  const int last = rowAt(viewport()->height() - 1);
  return {first, last < 0 ? spriteModel_->rowCount() - 1 : last};
}

// A sprite is drawn at its own size from the View cell's left (+2) and the
// row's top, over the rows below, clipped by the viewport alone. So of its
// picture no more can ever show than the viewport's width right of that
// point and its height below the row's top, whatever the rows below hold;
// that is the part the painter keeps, and loads again only when the row
// moves up or the grid grows. (What the sprites below leave uncovered would
// be tighter, but it changes with every picture below it.)
QSize SpriteGrid::ShownPart(int row) const {
  const int left = columnViewportPosition(SpriteTableModel::kViewColumn) + kSpriteIndent;
  const auto sourcePixels = [this](int shown) { return (shown + zoom_ - 1) / zoom_; };
  return {sourcePixels(viewport()->width() - left),
          sourcePixels(viewport()->height() - rowViewportPosition(row))};
}

void SpriteGrid::SetZoom(int zoom) {
  zoom = std::clamp(zoom, 1, kMaxZoom);
  if (zoom == zoom_) return;
  zoom_ = zoom;
  verticalHeader()->setDefaultSectionSize(kRowHeight * zoom_);
  userWidths_[SpriteTableModel::kViewColumn].reset();
  viewport()->update();
}

void SpriteGrid::SetMagentaTransparent(bool transparent) {
  thumbnails_.SetMagentaTransparent(transparent);
  viewport()->update();
}

void SpriteGrid::wheelEvent(QWheelEvent* event) {
  if ((event->modifiers() & Qt::ControlModifier) == 0) {
    QTableView::wheelEvent(event);
    return;
  }
  // A notch is 120; a touchpad sends less at a time, which adds up.
  wheelTurn_ += event->angleDelta().y();
  const int steps = wheelTurn_ / QWheelEvent::DefaultDeltasPerStep;
  wheelTurn_ -= steps * QWheelEvent::DefaultDeltasPerStep;
  if (steps != 0) emit ZoomAsked(steps);
  event->accept();
}

// With a code page the lookup may have found a file whose name is spelt in
// that code page's bytes, 0x5C among them: its path text, decoded for
// showing, would name another file or none, so the native path it found is
// opened as it stands.
const Thumbnail& SpriteGrid::ThumbnailOf(int row) {
  const RowBitmap bitmap = spriteModel_->BitmapOf(row);
  if (bitmap.file) return thumbnails_.Get(*bitmap.file, ShownPart(row));
  return thumbnails_.Get(bitmap.pathText, ShownPart(row));
}

bool SpriteGrid::RefreshThumbnail(int row) {
  const RowBitmap bitmap = spriteModel_->BitmapOf(row);
  if (bitmap.file) return thumbnails_.Refresh(*bitmap.file, ShownPart(row));
  return thumbnails_.Refresh(bitmap.pathText, ShownPart(row));
}

void SpriteGrid::RefreshVisibleThumbnails() {
  const auto [first, last] = VisibleRows();
  if (last < first) return;
  bool changed = false;
  thumbnails_.StartPass();
  for (int row = first; row <= last; ++row) {
    if (spriteModel_->HasBitmap(row) && RefreshThumbnail(row)) changed = true;
  }
  thumbnails_.EndPass();
  if (changed) viewport()->update();
}

QString SpriteGrid::BrokenReason(const QModelIndex& index) {
  if (spriteModel_ == nullptr || !index.isValid() || index.row() >= spriteModel_->rowCount() ||
      !spriteModel_->HasBitmap(index.row())) {
    return {};
  }
  return ThumbnailOf(index.row()).error;
}

void SpriteGrid::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  const auto [first, last] = VisibleRows();
  if (last < first) return;
  // The sprites go over the painted cells and grid lines, row by row from
  // the top, so that each row's sprite covers what the row above left on it.
  // The painter is clipped to the region being repainted.
  const int left = columnViewportPosition(SpriteTableModel::kViewColumn) + kSpriteIndent;
  QPainter painter(viewport());
  thumbnails_.StartPass();
  for (int row = first; row <= last; ++row) {
    if (!spriteModel_->HasBitmap(row)) continue;
    const QPoint topLeft(left, rowViewportPosition(row));
    const Thumbnail& thumbnail = ThumbnailOf(row);
    if (thumbnail.Broken()) {
      DrawBrokenMark(painter, topLeft);
    } else if (!thumbnail.image.isNull()) {
      // Without smoothing, a scaled picture keeps its pixels as squares.
      painter.drawImage(QRect(topLeft, thumbnail.image.size() * zoom_), thumbnail.image);
    }
  }
  thumbnails_.EndPass();
}

bool SpriteGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString tip = CellToolTip(index);
    if (tip.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
    }
    return true;
  }
  return QTableView::viewportEvent(event);
}

}  // namespace zelbrin
