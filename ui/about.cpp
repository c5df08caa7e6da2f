#include "ui/about.h"

#include <QLabel>
#include <QShowEvent>
#include <QUrl>

#include "ui/link_label.h"
#include "ui/user_dialogs.h"
#include "ui/window_placement.h"

namespace zelbrin {
namespace {

void Place(QLabel* label, int left, int top) {
  label->adjustSize();
  label->move(left, top);
}

}  // namespace

Credits BuildCredits() {
  return {QStringLiteral(ZELBRIN_CREDIT_NAME), QStringLiteral(ZELBRIN_CREDIT_EMAIL),
          QStringLiteral(ZELBRIN_CREDIT_WEB), QStringLiteral(ZELBRIN_CREDIT_MESSENGER)};
}

TFmAbout::TFmAbout(UserDialogs& dialogs, const Credits& credits, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      dialogs_(dialogs) {
  setWindowTitle(QStringLiteral("Авторы"));
  // Closing this window only hides it; it never keeps the program running.
  setAttribute(Qt::WA_QuitOnClose, false);
  UseWindowFont(*this);
  setFixedSize(kClientWidth, kClientHeight);

  Label3 = new QLabel(credits.name, this);
  QFont large(QStringLiteral("Arial"));
  large.setStyleHint(QFont::SansSerif);
  large.setPixelSize(32);
  large.setBold(true);
  Label3->setFont(large);
  Place(Label3, 160, 52);

  Label2 = new QLabel(QStringLiteral("Обратная связь:"), this);
  Place(Label2, 144, 106);

  Label5 = new LinkLabel(credits.email, this);
  Label5->MakeLinkLook();
  Place(Label5, 144, 122);
  connect(Label5, &LinkLabel::clicked, this, &TFmAbout::Label5Click);

  Label6 = new LinkLabel(credits.web, this);
  Label6->MakeLinkLook();
  Place(Label6, 144, 138);
  connect(Label6, &LinkLabel::clicked, this, &TFmAbout::Label6Click);

  Label7 = new QLabel(credits.messenger, this);
  Place(Label7, 144, 154);
}

void TFmAbout::Label5Click() {
  dialogs_.OpenUrl(QUrl(QStringLiteral("mailto:") + Label5->text() +
                        QStringLiteral("?subject=Tallowby")));
  Label5->SetTextColor(kMaroon);
}

void TFmAbout::Label6Click() {
  dialogs_.OpenUrl(QUrl(Label6->text()));
  Label6->SetTextColor(kMaroon);
}

void TFmAbout::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) CentreOnPrimaryScreen(*this);
}

}  // namespace zelbrin
