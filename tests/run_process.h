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

}  // namespace zelbrin::test_support
