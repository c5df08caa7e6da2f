#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/item_table.h"
#include "core/sprite_path.h"
#include "platform/path_resolver.h"

namespace zelbrin {

/// What the results grid shows for one entry.
struct SpriteRow {
  std::string Number;      ///< entry index in decimal, from 0
  std::string_view Id;     ///< the entry's Id
  std::string SpriteFile;  ///< the SpriteName followed by ".bmp"
  std::string_view Mark;   ///< "?" when the bitmap is missing, else empty
};

/// One search: a table, the items folder it was looked up in, and which
/// entries have their bitmap. Rows and paths are built on demand, so a search
/// of a million entries costs little more than the table itself.
class SpriteSearch {
 public:
  SpriteSearch() = default;
  SpriteSearch(ItemTable table, std::string itemsFolder, std::vector<bool> found);

  size_t size() const { return found_.size(); }
  const ItemTable& Table() const { return table_; }
  const std::string& ItemsFolder() const { return itemsFolder_; }

  bool Found(size_t i) const { return found_[i]; }
  size_t FoundCount() const { return foundCount_; }
  size_t MissingCount() const { return size() - foundCount_; }

  SpriteRow Row(size_t i) const;

  /// Element i of the sprite path list: the full path text of the entry's
  /// bitmap when it exists, else the empty text.
  std::string SpritePath(size_t i) const;

 private:
  ItemTable table_;
  std::string itemsFolder_;
  std::vector<bool> found_;
  size_t foundCount_ = 0;
};

/// Resolves the items-folder text as every sprite path begins: the text
/// followed by '\'. A directory is there, or nothing that holds sprites is.
ResolvedPath ResolveItemsFolder(PathText itemsFolder);

/// The items folder of a search: its text, which every sprite path starts
/// with, and the directory it resolved to, if any. Listing it is the
/// search's file-system work, so it can run while the table is being read
/// (on another thread; it shares nothing).
class SpriteFolder {
 public:
  /// `folder` is the resolved directory, or nothing when there is none:
  /// every sprite is then missing.
  SpriteFolder(std::string itemsFolderText, std::optional<NativePath> folder);
  ~SpriteFolder();
  SpriteFolder(SpriteFolder&&) noexcept;
  SpriteFolder& operator=(SpriteFolder&&) noexcept;

  /// Reads the folder's listing now rather than at the first lookup; once
  /// read, it is not read again. Throws IoError("cannot list", folder, ...)
  /// when the folder cannot be listed or read (no read right, gone).
  void List();

 private:
  friend SpriteSearch LookUpSprites(ItemTable table, SpriteFolder folder);
  std::string text_;
  std::unique_ptr<PathResolver> resolver_;
  PathResolver::Directory* directory_ = nullptr;
};

/// Tests, for every entry of `table`, whether its bitmap exists in the
/// folder, and returns the search, which takes over the table. Throws
/// IoError when the folder is there but cannot be listed.
SpriteSearch LookUpSprites(ItemTable table, SpriteFolder folder);
/// The same for the items folder `itemsFolder`, resolved here.
SpriteSearch LookUpSprites(ItemTable table, PathText itemsFolder);

}  // namespace zelbrin
