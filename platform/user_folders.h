#pragma once

#include "platform/native_path.h"

namespace zelbrin {

/// The user's folder for programs' settings: $XDG_CONFIG_HOME when it is
/// an absolute path, else ".config" in the user's home ($HOME when it is
/// absolute, else the home the password database names). Throws
/// IoError("cannot find", "$HOME", ENOENT) when no home is known.
NativePath UserConfigFolder();

/// Whether this process may create a file in `folder`: a directory it can
/// write and search, on a file system mounted for writing.
bool CanCreateIn(const NativePath& folder);

/// Creates `folder` and whichever of its parents are missing, each new one
/// readable by its owner alone. Returns 0, or the errno of the first
/// folder that could not be made.
int CreateFolders(const NativePath& folder);

}  // namespace zelbrin
