#pragma once

#include <string>
#include <vector>

#include "core/folder_tree.h"
#include "core/sprite_lookup.h"
#include "platform/native_path.h"

namespace zelbrin {

/// The bitmaps of `tree` that no entry of `search` resolves to: every file
/// whose name ends in ".bmp" in any case and that is not the File() of a
/// found entry, sorted by their bytes.
std::vector<std::string> FindOrphanBitmaps(const SpriteSearch& search, const FolderTree& tree);
/// The same for the items folder `folder`, walked here (see FolderTree).
std::vector<std::string> FindOrphanBitmaps(const SpriteSearch& search, const NativePath& folder);

/// The note of an entry found only by ignoring case, when its folder holds
/// several case variants of its file: "2 files differ only in case:
/// POTION.bmp, potion.bmp", the names in byte order; else the empty text.
/// Case is folded as the search folded it (ASCII, or Unicode in a code page).
std::string CaseVariantNote(const SpriteSearch& search, const FolderTree& tree, size_t i);

}  // namespace zelbrin
