#pragma once

#include <string>
#include <vector>

#include "core/sprite_lookup.h"
#include "platform/native_path.h"

namespace zelbrin {

/// The bitmaps below the items folder `folder` that no entry of `search`
/// resolves to: every regular file whose name ends in ".bmp" in any case,
/// in the folder and its subfolders (links to folders are not followed, and
/// no folder is read twice), that is not the File() of a found entry. Paths
/// are relative to the folder, '/' between components, sorted by their
/// bytes. Throws IoError("cannot list", ...) when the folder itself cannot
/// be listed; a subfolder that cannot be listed is left out.
std::vector<std::string> FindOrphanBitmaps(const SpriteSearch& search, const NativePath& folder);

}  // namespace zelbrin
