#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

namespace zelbrin {

/// What the open-file dialog keeps from one run to the next.
struct OpenFileDialogState {
  QString Filter = QStringLiteral("*.*");  ///< the one filter entry, as shown
  QString InitialDir;                      ///< where the next run starts; may name a file
  QString FileName;                        ///< the name chosen last; empty when cleared
};

/// Every dialog, message box and shell request of the windows. The windows are
/// handed one, so that tests run every handler without a modal dialog.
class UserDialogs {
 public:
  virtual ~UserDialogs() = default;

  /// Lets the user pick an existing folder, starting at `start`. Returns its
  /// full path without a trailing separator (except the root), or nothing
  /// when the user cancels.
  virtual std::optional<QString> SelectDirectory(QWidget* owner, const QString& start) = 0;

  /// Runs the open-file dialog described by `dialog` and updates its state.
  /// Returns the chosen file name, which need not exist, or nothing on cancel.
  virtual std::optional<QString> RunOpenFile(QWidget* owner, OpenFileDialogState& dialog) = 0;

  /// Lets the user name the file to export to (a web page, CSV or JSON, by
  /// its extension), starting at `start`. Returns its path, or nothing when
  /// the user cancels.
  virtual std::optional<QString> ChooseExportFile(QWidget* owner, const QString& start) = 0;

  /// The error dialog: `text`, an error icon and a single OK button.
  virtual void ShowErrorDialog(QWidget* owner, const QString& text) = 0;

  /// The standard report of an error that escaped a handler: an error icon,
  /// `caption` (the application's title) and the error's text.
  virtual void ShowException(QWidget* owner, const QString& caption, const QString& text) = 0;

  /// An information box owned by the application: `text`, `caption`, an
  /// information icon and a single OK button.
  virtual void ShowInfo(const QString& caption, const QString& text) = 0;

  /// Hands `url` to the desktop (mail client, browser); the result is ignored.
  virtual void OpenUrl(const QUrl& url) = 0;
};

}  // namespace zelbrin
