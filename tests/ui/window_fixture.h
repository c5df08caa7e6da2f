#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "tests/ui/fake_user_dialogs.h"
#include "tests/ui/test_files.h"
#include "ui/zelbrin_core.h"

namespace zelbrin {

/// For the window tests: a temporary folder, a FakeUserDialogs, and a main
/// window whose settings file is bin/Settings.cfg in that folder.
class WindowFixture {
 protected:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<FakeUserDialogs> dialogs_;
  std::unique_ptr<TFmZelbrin> window_;

  /// Call from the test's init(); false when no folder could be made.
  bool StartFixture() {
    dir_ = std::make_unique<QTemporaryDir>();
    dialogs_ = std::make_unique<FakeUserDialogs>();
    return dir_->isValid() && QDir().mkpath(Path("bin"));
  }
  /// Call from the test's cleanup().
  void StopFixture() {
    window_.reset();
    dialogs_.reset();
    dir_.reset();
  }

  QString Path(const QString& name) const { return dir_->filePath(name); }
  QString SettingsFile() const { return Path("bin/Settings.cfg"); }

  TFmZelbrin& Window() {
    window_ = std::make_unique<TFmZelbrin>(*dialogs_, [this] {
      return NativePath(Bytes(SettingsFile()));
    });
    return *window_;
  }
  TFmZelbrin& ShownWindow() {
    TFmZelbrin& window = Window();
    window.show();
    return window;
  }
  /// Puts the two paths into the boxes and clicks "SEARCH".
  void Search(const QString& items, const QString& table) {
    window_->EdtItemsDir->setText(items);
    window_->EdtTableDir->setText(table);
    QTest::mouseClick(window_->BtnSearch, Qt::LeftButton);
  }
};

}  // namespace zelbrin
