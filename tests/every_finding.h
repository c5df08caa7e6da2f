#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "tests/temp_dir.h"

namespace zelbrin::test_support {

/// Writes into `dir` an items folder item/ and a table `tableName` with
/// one line per kind of finding:
///   line 2  alpha      found
///   line 3  Potion     found only ignoring case; POTION.bmp wins over potion.bmp by byte order
///   line 4  sub\gem    found only ignoring case in both components, as Sub/Gem.bmp
///   line 5  shield     missing beside shield.png
///   line 6  café       missing; the folder holds it decomposed (e + U+0301)
///   line 7  sword      found, with the Id of line 2
///   line 8  swrod      missing, one swap away from sword.bmp, with the Id of line 2 again
/// Left over are potion.bmp, Sub/Old.BMP and the decomposed café: the
/// orphans. item/linked is a link to a folder outside, whose bitmap is no
/// orphan. `moreFiles` (below `dir`) and `moreLines` are added. Returns the
/// table's path.
inline std::string WriteEveryFinding(const TempDir& dir, std::string_view tableName,
                                     std::initializer_list<const char*> moreFiles = {},
                                     std::string_view moreLines = {}) {
  for (const char* file : {"item/alpha.bmp", "item/POTION.bmp", "item/potion.bmp",
                           "item/Sub/Gem.bmp", "item/Sub/Old.BMP", "item/shield.png",
                           "item/cafe\u0301.bmp", "item/sword.bmp", "outside/hidden.bmp"}) {
    dir.Write(file, "x");
  }
  for (const char* file : moreFiles) dir.Write(file, "x");
  std::filesystem::create_directory_symlink(dir.path() / "outside", dir.path() / "item/linked");
  return dir.Write(tableName,
                   std::string("// items\n"
                               "1#alpha#\n"
                               "2#Potion#\n"
                               "3#sub\\gem#\n"
                               "4#shield#\n"
                               "5#caf\u00e9#\n"
                               "1#sword#\n"
                               "1#swrod#\n") +
                       std::string(moreLines));
}

}  // namespace zelbrin::test_support
