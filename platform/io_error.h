#pragma once

#include <string>
#include <system_error>

#include "platform/native_path.h"

namespace zelbrin {

/// A failed open, read, write or close of a file. what() reads
/// "<action> <path>: <system message>", e.g. "cannot open /x/t.txt: Permission denied",
/// with the path as the user gave it (NativePath::Shown).
class IoError : public std::system_error {
 public:
  IoError(const std::string& action, const NativePath& path, int errorNumber);

  /// The path as the failed operation's caller named it.
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

}  // namespace zelbrin
