#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace zelbrin {

void CentreOnPrimaryScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  // Before the first show the frame is not known yet; the client size is
  // then the best guess of the outer size.
  const QSize outer = window.frameGeometry().size().expandedTo(window.size());
  window.move(area.x() + area.width() / 2 - outer.width() / 2,
              area.y() + area.height() / 2 - outer.height() / 2);
}

void UseWindowFont(QWidget& window) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  window.setFont(font);
}

}  // namespace zelbrin
