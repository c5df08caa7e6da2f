#pragma once

class QWidget;

namespace zelbrin {

/// Moves `window` so that its outer frame is centred on the primary screen:
/// left = screen width / 2 - window width / 2, top likewise, in whole pixels.
void CentreOnPrimaryScreen(QWidget& window);

/// Gives `window` the windows' own font: a sans serif, 11 pixels high.
void UseWindowFont(QWidget& window);

}  // namespace zelbrin
