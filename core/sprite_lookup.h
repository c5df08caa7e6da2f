#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/item_table.h"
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

/// The file name of a sprite: its name followed by ".bmp".
std::string SpriteFileName(std::string_view spriteName);

/// The full path text of a sprite file: the folder text, '\', and the file,
/// joined as plain text (a folder ending in '\' gives two in a row).
std::string JoinSpritePath(std::string_view itemsFolder, std::string_view spriteFile);

/// An items folder made ready for a search: found, and its listing read.
/// Building one is the search's file-system work, so it can run while the
/// table is being read (on another thread; it shares nothing).
class SpriteFolder {
 public:
  explicit SpriteFolder(std::string itemsFolder);
  ~SpriteFolder();
  SpriteFolder(SpriteFolder&&) noexcept;
  SpriteFolder& operator=(SpriteFolder&&) noexcept;

 private:
  friend SpriteSearch LookUpSprites(ItemTable table, SpriteFolder folder);
  std::string text_;
  std::unique_ptr<PathResolver> resolver_;
  PathResolver::Directory* directory_ = nullptr;
};

/// Tests, for every entry of `table`, whether its bitmap exists in
/// `itemsFolder`, and returns the search, which takes over the table.
SpriteSearch LookUpSprites(ItemTable table, std::string itemsFolder);
SpriteSearch LookUpSprites(ItemTable table, SpriteFolder folder);

}  // namespace zelbrin
