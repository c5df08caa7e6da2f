#include "tests/run_process.h"

#include <algorithm>

#include "tests/temp_dir.h"

namespace zelbrin::test_support {

ProcessResult RunCheck(std::vector<std::string> arguments) {
  if (std::find(arguments.begin(), arguments.end(), "--settings") == arguments.end()) {
    static const TempDir noSettings;
    arguments.insert(arguments.begin(), {"--settings", noSettings / "Settings.cfg"});
  }
  return RunProcess(ZELBRIN_CHECK_EXE, arguments);
}

}  // namespace zelbrin::test_support
