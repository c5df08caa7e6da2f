#pragma once

#include <string>

namespace zelbrin {

/// The folder of the running executable, without a trailing '/' except for
/// the root ("/"). Throws IoError("cannot read", "/proc/self/exe", ...) when
/// the system cannot tell.
std::string ExecutableFolder();

}  // namespace zelbrin
