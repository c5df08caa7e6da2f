#pragma once

#include <string>
#include <system_error>

namespace zelbrin {

/// A failed open, read, write or close of a file. what() reads
/// "<action> <path>: <system message>", e.g. "cannot open /x/t.txt: Permission denied".
class IoError : public std::system_error {
 public:
  IoError(const std::string& action, std::string path, int errorNumber);

  /// The path text the failed operation was given.
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

}  // namespace zelbrin
