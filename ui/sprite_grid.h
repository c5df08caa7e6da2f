#pragma once

#include <QTableView>

namespace zelbrin {

/// The results grid: a table view with a header row and data rows of fixed
/// heights, a vertical scroll bar only, and cells that cannot be edited.
class SpriteGrid : public QTableView {
  Q_OBJECT

 public:
  static constexpr int HeaderHeight = 18;
  static constexpr int RowHeight = 22;

  explicit SpriteGrid(QWidget* parent = nullptr);
};

}  // namespace zelbrin
