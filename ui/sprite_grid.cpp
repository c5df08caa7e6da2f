#include "ui/sprite_grid.h"

#include <QHeaderView>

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

}  // namespace

SpriteGrid::SpriteGrid(QWidget* parent) : QTableView(parent) {
  auto* header = new FixedHeightHeader(HeaderHeight, this);
  header->setMinimumHeight(HeaderHeight);
  header->setMaximumHeight(HeaderHeight);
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
  rows->setDefaultSectionSize(RowHeight);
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

}  // namespace zelbrin
