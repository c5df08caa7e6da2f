#pragma once

#include <QLabel>

namespace zelbrin {

/// A label that reports a left-button click, for the links of the windows.
class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

  /// Shows the label underlined, with a hand cursor.
  void MakeLinkLook();

  /// Sets the colour of the label's text.
  void SetTextColor(const QColor& color);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

/// Maroon, the colour of a link that has been followed.
inline const QColor kMaroon{128, 0, 0};

}  // namespace zelbrin
