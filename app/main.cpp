#include <QApplication>

#include "ui/about.h"
#include "ui/qt_user_dialogs.h"
#include "ui/zelbrin_core.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  zelbrin::QtUserDialogs dialogs;
  zelbrin::TFmZelbrin FmZelbrin(dialogs);
  zelbrin::TFmAbout FmAbout(dialogs);
  FmZelbrin.SetAboutWindow(&FmAbout);
  FmZelbrin.show();
  return QApplication::exec();
}
