#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zelbrin {

/// How a sprite's file and path are spelt: the file is the sprite name
/// followed by ".bmp"; its path is the items-folder text, '\' and the file,
/// joined as plain text (a folder ending in '\' gives two in a row, an empty
/// folder a path that starts at the root). Nothing is normalised.
inline constexpr std::string_view kSpriteExtension = ".bmp";
inline constexpr std::string_view kSpritePathSeparator = "\\";

/// The pieces of a sprite's file name, in order: for writers that copy them
/// out without building the text.
inline std::array<std::string_view, 2> SpriteFilePieces(std::string_view spriteName) {
  return {spriteName, kSpriteExtension};
}

/// The pieces of a sprite's full path text, in order.
inline std::array<std::string_view, 4> SpritePathPieces(std::string_view itemsFolder,
                                                        std::string_view spriteName) {
  return {itemsFolder, kSpritePathSeparator, spriteName, kSpriteExtension};
}

/// Sets `file` to the file name of a sprite, reusing its storage.
inline void AssignSpriteFileName(std::string& file, std::string_view spriteName) {
  file.assign(spriteName).append(kSpriteExtension);
}

/// The file name of a sprite: its name followed by ".bmp".
std::string SpriteFileName(std::string_view spriteName);

/// The full path text of a sprite file: the folder text, '\', and the file.
std::string JoinSpritePath(std::string_view itemsFolder, std::string_view spriteFile);

/// The path text of a file below the items folder named by its relative
/// path (components joined by '/'): the folder text, '\' and the path with
/// '\' between its components.
std::string RelativeFilePathText(std::string_view itemsFolder, std::string_view relativePath);

/// The full path text of the sprite named `spriteName` in `itemsFolder`.
std::string SpritePathText(std::string_view itemsFolder, std::string_view spriteName);

}  // namespace zelbrin
