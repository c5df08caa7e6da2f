#pragma once

#include <string>
#include <vector>

namespace zelbrin::test_support {

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

/// Runs `program` with `arguments`, waits for it, and returns what it printed.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments);

/// Runs the zelbrin-check binary with `arguments`; unless they name a
/// settings file, with one that is not there, so that a Settings.cfg
/// beside the binary (the GUI's, with its code page) takes no part.
ProcessResult RunCheck(std::vector<std::string> arguments);

}  // namespace zelbrin::test_support
