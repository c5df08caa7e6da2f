#pragma once

#include "platform/native_path.h"

namespace zelbrin {

/// The folder of the running executable as the system spells it, without a
/// trailing '/' except for the root ("/"): a native path, in which a '\' is
/// part of a name. Throws IoError("cannot read", "/proc/self/exe", ...) when
/// the system cannot tell.
NativePath ExecutableFolder();

}  // namespace zelbrin
