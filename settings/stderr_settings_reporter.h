#pragma once

#include <iostream>
#include <ostream>
#include <string>
#include <utility>

#include "settings/settings_file.h"

namespace zelbrin {

/// Writes each report as one line "<prefix><caption>: <text>" to a stream,
/// stderr unless told otherwise; for programs without a window.
class StderrSettingsReporter : public SettingsReporter {
 public:
  /// `prefix` starts every line, e.g. "zelbrin-check: ".
  explicit StderrSettingsReporter(std::string prefix, std::ostream& out = std::cerr)
      : prefix_(std::move(prefix)), out_(out) {}

  void ShowInfo(const std::string& caption, const std::string& text) override;

 private:
  std::string prefix_;
  std::ostream& out_;
};

}  // namespace zelbrin
