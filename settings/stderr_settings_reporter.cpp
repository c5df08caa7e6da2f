#include "settings/stderr_settings_reporter.h"

namespace zelbrin {

void StderrSettingsReporter::ShowInfo(const std::string& caption, const std::string& text) {
  out_ << prefix_ << caption << ": " << text << std::endl;
}

}  // namespace zelbrin
