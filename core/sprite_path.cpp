/*
 * Builds sprite file names and paths by summing the lengths of their pieces, reserving that size
 * once and appending them in order.
 */
#include "core/sprite_path.h"

#include <algorithm>
#include <cstddef>
#include <span>

namespace zelbrin {
namespace {

std::string Concatenate(std::span<const std::string_view> pieces) {
  size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  std::string text;
  text.reserve(size);
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

}  // namespace

std::string SpriteFileName(std::string_view spriteName) {
  return Concatenate(SpriteFilePieces(spriteName));
}

// The separator goes in unconditionally: an empty folder gives "\alpha.bmp", and a folder ending
// in '\' gets a second one.
std::string JoinSpritePath(std::string_view itemsFolder, std::string_view spriteFile) {
  const std::array<std::string_view, 3> pieces = {itemsFolder, kSpritePathSeparator, spriteFile};
  return Concatenate(pieces);
}

std::string RelativeFilePathText(std::string_view itemsFolder, std::string_view relativePath) {
  std::string text = JoinSpritePath(itemsFolder, relativePath);
  // Starts past the folder text so that any '/' in it survives: "/a/item" with "sub/x.bmp" gives
  // "/a/item\sub\x.bmp".
  std::replace(text.begin() + static_cast<std::ptrdiff_t>(itemsFolder.size()), text.end(), '/',
               '\\');
  return text;
}

std::string SpritePathText(std::string_view itemsFolder, std::string_view spriteName) {
  return Concatenate(SpritePathPieces(itemsFolder, spriteName));
}

}  // namespace zelbrin
