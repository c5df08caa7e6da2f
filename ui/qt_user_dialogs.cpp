#include "ui/qt_user_dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "ui/display_text.h"

namespace zelbrin {

std::optional<QString> QtUserDialogs::SelectDirectory(QWidget* owner, const QString& start) {
  QString chosen =
      QFileDialog::getExistingDirectory(owner, QString(), start, QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty()) return std::nullopt;
  return QDir::cleanPath(chosen);
}

std::optional<QString> QtUserDialogs::RunOpenFile(QWidget* owner, OpenFileDialogState& state) {
  QFileDialog dialog(owner);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Any name may be typed; the caller tells the user when no file is there.
  dialog.setFileMode(QFileDialog::AnyFile);
  // "*.*" means every file, as it does where item tables come from; a POSIX
  // "*.*" would hide names without a dot.
  dialog.setNameFilter(state.Filter + QStringLiteral(" (*)"));
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFilter(dialog.filter() | QDir::Hidden);
  dialog.setSidebarUrls({});
  const QString& start = state.FileName.isEmpty() ? state.InitialDir : state.FileName;
  if (!start.isEmpty()) {
    QFileInfo info(start);
    if (info.isDir()) {
      dialog.setDirectory(start);
    } else {
      dialog.setDirectory(info.absolutePath());
      dialog.selectFile(info.fileName());
    }
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  state.FileName = dialog.selectedFiles().front();
  return state.FileName;
}

std::optional<QString> QtUserDialogs::ChooseExportFile(QWidget* owner, const QString& start) {
  QFileDialog dialog(owner, QObject::tr("Export"), QFileInfo(start).absolutePath());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The format goes by the extension; a name typed without one gets the
  // chosen filter's.
  const QStringList filters{QObject::tr("Web page with pictures (*.html)"),
                            QObject::tr("CSV (*.csv)"), QObject::tr("JSON (*.json)")};
  const QStringList suffixes{QStringLiteral("html"), QStringLiteral("csv"), QStringLiteral("json")};
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(suffixes.front());
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, filters, suffixes](const QString& filter) {
                     const qsizetype at = filters.indexOf(filter);
                     if (at >= 0) dialog.setDefaultSuffix(suffixes[at]);
                   });
  dialog.selectFile(QFileInfo(start).fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

void QtUserDialogs::ShowErrorDialog(QWidget* owner, const QString& text) {
  QMessageBox::critical(owner, QObject::tr("Error"), text, QMessageBox::Ok);
}

void QtUserDialogs::ShowException(QWidget* owner, const QString& caption, const QString& text) {
  QMessageBox::critical(owner, caption, text, QMessageBox::Ok);
}

void QtUserDialogs::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

void QtUserDialogs::ShowInfo(const QString& caption, const QString& text) {
  QMessageBox::information(nullptr, caption, text, QMessageBox::Ok);
}

}  // namespace zelbrin
