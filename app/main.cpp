#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "ui/about.h"
#include "ui/qt_user_dialogs.h"
#include "ui/zelbrin_core.h"

namespace {

// The write end of the pipe on which a termination signal is passed to the
// event loop: a signal handler may do little more than write a byte.
int signalSocket = -1;

void PassSignalOn(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalSocket, &byte, 1);
}

// A logout or `kill` sends SIGTERM, and Ctrl+C in a terminal SIGINT: both
// close the window as the user would, so that the settings are saved.
void CloseOnTerminationSignals(QWidget& window) {
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return;
  signalSocket = sockets[0];
  auto* notifier = new QSocketNotifier(sockets[1], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier] {
    char byte;
    [[maybe_unused]] const ssize_t read = ::read(int(notifier->socket()), &byte, 1);
    window.close();
  });
  struct sigaction action {};
  action.sa_handler = PassSignalOn;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // The installed menu entry and icon, for the desktop to match the window to.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.zelbrin.Zelbrin"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("zelbrin")));
  zelbrin::QtUserDialogs dialogs;
  zelbrin::TFmZelbrin FmZelbrin(dialogs);
  zelbrin::TFmAbout FmAbout(dialogs);
  FmZelbrin.SetAboutWindow(&FmAbout);
  CloseOnTerminationSignals(FmZelbrin);
  FmZelbrin.show();
  return QApplication::exec();
}
