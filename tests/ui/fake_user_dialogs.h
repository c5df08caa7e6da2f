#pragma once

#include <QList>
#include <QStringList>

#include <functional>

#include "ui/display_text.h"
#include "ui/user_dialogs.h"

namespace zelbrin {

/// UserDialogs for tests: answers from fields, every request recorded.
class FakeUserDialogs : public UserDialogs {
 public:
  struct Report {
    QString caption;
    QString text;
  };

  std::optional<QString> directoryAnswer;  // nothing: the user cancels
  std::optional<QString> openFileAnswer;
  std::optional<QString> exportAnswer;
  std::function<void()> beforeAnswer;  // runs inside either chooser, may throw

  QStringList directoryStarts;
  QStringList openFileStarts;
  QStringList exportStarts;
  QStringList errorDialogs;
  QList<Report> exceptions;
  QList<Report> infos;
  QList<QUrl> urls;

  std::optional<QString> SelectDirectory(QWidget*, const QString& start) override {
    directoryStarts << start;
    if (beforeAnswer) beforeAnswer();
    return directoryAnswer;
  }
  std::optional<QString> RunOpenFile(QWidget*, OpenFileDialogState& dialog) override {
    openFileStarts << dialog.InitialDir;
    if (beforeAnswer) beforeAnswer();
    if (openFileAnswer) dialog.FileName = *openFileAnswer;
    return openFileAnswer;
  }
  std::optional<QString> ChooseExportFile(QWidget*, const QString& start) override {
    exportStarts << start;
    return exportAnswer;
  }
  void ShowErrorDialog(QWidget*, const QString& text) override { errorDialogs << text; }
  void ShowException(QWidget*, const QString& caption, const QString& text) override {
    exceptions.push_back({caption, text});
  }
  void OpenUrl(const QUrl& url) override { urls << url; }
  void ShowInfo(const QString& caption, const QString& text) override {
    infos.push_back({caption, text});
  }
};

}  // namespace zelbrin
