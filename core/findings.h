#pragma once

#include <string>
#include <vector>

#include "core/folder_tree.h"
#include "core/sprite_lookup.h"
#include "platform/large_allocator.h"
#include "platform/native_path.h"

namespace zelbrin {

/// The bitmaps of `tree` that no entry of `search` resolves to: every file
/// whose name ends in ".bmp" in any case and that is not the File() of a
/// found entry, sorted by their bytes.
std::vector<std::string> FindOrphanBitmaps(const SpriteSearch& search, const FolderTree& tree);
/// The same for the items folder `folder`, walked here (see FolderTree).
std::vector<std::string> FindOrphanBitmaps(const SpriteSearch& search, const NativePath& folder);

/// The hint for a missing entry, from indexes of a tree made once: the most
/// useful of, in this order, the same name with another image extension
/// (.png, .jpg, .tga, .gif, .dds) in the same folder, and the same file in
/// another folder below the items folder, and a name one edit away in the
/// same folder (a byte added, dropped or changed, or two neighbours
/// swapped; the first by its bytes). Names are compared ignoring case
/// as the search did. "did you mean Sub/alpha.png?" names the file as the
/// file system spells it.
class MissingHints {
 public:
  /// `codePage` folds case as a search in that code page does; none, ASCII.
  MissingHints(const FolderTree& tree, std::optional<CodePage> codePage);
  MissingHints(const FolderTree& tree, const SpriteSearch& search);

  /// The hint for the sprite file that was looked up as `lookedUp` (folders
  /// and the file, '\\' or '/' between), or the empty text.
  std::string For(std::string_view lookedUp) const;

 private:
  struct Keyed {
    uint64_t hash;
    uint32_t file;
    friend bool operator<(const Keyed& a, const Keyed& b) { return a.hash < b.hash; }
  };
  std::string Fold(std::string_view text) const;

  const FolderTree& tree_;
  std::optional<CodePage> codePage_;
  mutable std::optional<TextDecoder> decoder_;
  std::vector<std::string> folders_;  // each file's folder, folded
  std::vector<std::string> names_;    // each file's name, folded
  std::vector<Keyed> byStem_;         // folder, NUL and the name before its last '.'
  std::vector<Keyed> byName_;         // the name alone
  // Each name and each name with one byte dropped, hashed with its folder,
  // in open addressing: a name one edit away from a missing one shares a key
  // with it.
  struct Near {
    uint32_t hash;
    uint32_t file;  // + 1; 0 is free
  };
  void AddNear(uint32_t hash, uint32_t file);
  std::vector<Near, LargeAllocator<Near>> near_;
  size_t nearMask_ = 0;
};

/// The note of an entry found only by ignoring case, when its folder holds
/// several case variants of its file: "2 files differ only in case:
/// POTION.bmp, potion.bmp", the names in byte order; else the empty text.
/// Case is folded as the search folded it (ASCII, or Unicode in a code page).
std::string CaseVariantNote(const SpriteSearch& search, const FolderTree& tree, size_t i);

}  // namespace zelbrin
