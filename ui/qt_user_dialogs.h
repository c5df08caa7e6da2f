#pragma once

#include "ui/user_dialogs.h"

namespace zelbrin {

/// UserDialogs through Qt's own dialogs, message boxes and QDesktopServices.
class QtUserDialogs : public UserDialogs {
 public:
  std::optional<QString> SelectDirectory(QWidget* owner, const QString& start) override;
  std::optional<QString> RunOpenFile(QWidget* owner, OpenFileDialogState& state) override;
  std::optional<QString> ChooseExportFile(QWidget* owner, const QString& start) override;
  void ShowErrorDialog(QWidget* owner, const QString& text) override;
  void ShowException(QWidget* owner, const QString& caption, const QString& text) override;
  void OpenUrl(const QUrl& url) override;
  void ShowInfo(const QString& caption, const QString& text) override;
};

}  // namespace zelbrin
