#pragma once

#include <QWidget>

class QLabel;

namespace zelbrin {

class LinkLabel;
class UserDialogs;

/// The credits of the build, shown by the About window.
struct Credits {
  QString name;       ///< the authors' name
  QString email;      ///< the feedback e-mail address
  QString web;        ///< the web address, with its scheme
  QString messenger;  ///< the instant-messenger contact line
};

/// The credits this program was built with.
Credits BuildCredits();

/// The About window "Авторы": fixed size, always on top, centred on every
/// show. Its e-mail and web labels open the mail client and the browser and
/// then turn maroon.
class TFmAbout : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 384;
  static constexpr int kClientHeight = 172;

  /// `dialogs` must outlive the window.
  explicit TFmAbout(UserDialogs& dialogs, const Credits& credits = BuildCredits(),
                    QWidget* parent = nullptr);

  QLabel* Label2;
  QLabel* Label3;
  LinkLabel* Label5;
  LinkLabel* Label6;
  QLabel* Label7;

 public slots:
  void Label5Click();
  void Label6Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  UserDialogs& dialogs_;
};

}  // namespace zelbrin
