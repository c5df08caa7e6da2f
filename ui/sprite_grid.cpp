#include "ui/sprite_grid.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <optional>

#include "ui/sprite_table_model.h"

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
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setSectionsClickable(false);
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
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWordWrap(false);
  setCornerButtonEnabled(false);
}

void SpriteGrid::SetSpriteModel(SpriteTableModel* model) {
  spriteModel_ = model;
  setModel(model);
  // A new search starts with no pictures: files may have changed meanwhile.
  connect(model, &SpriteTableModel::searchReplaced, this, [this] { thumbnails_.Clear(); });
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
  return {viewport()->width() - left, viewport()->height() - rowViewportPosition(row)};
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
      painter.drawImage(topLeft, thumbnail.image);
    }
  }
  thumbnails_.EndPass();
}

bool SpriteGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.column() == SpriteTableModel::kViewColumn) {
      const QString reason = BrokenReason(index);
      if (!reason.isEmpty()) {
        QToolTip::showText(help->globalPos(), reason, viewport(), visualRect(index));
        return true;
      }
    }
  }
  return QTableView::viewportEvent(event);
}

}  // namespace zelbrin
