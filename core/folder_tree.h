#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text_list.h"
#include "platform/code_page.h"
#include "platform/large_allocator.h"
#include "platform/native_path.h"

namespace zelbrin {

class ListingRecord;

/// `name` with its case folded: A-Z as a-z, or with a `decoder` the Unicode
/// simple upper case of the name taken as UTF-8 when it is, else decoded.
std::string FoldedName(std::string_view name, TextDecoder* decoder);
/// The same, appended to `out`.
void AppendFoldedName(std::string_view name, TextDecoder* decoder, std::string& out);

/// Appends `path` (components joined by '/', names as the file system
/// spells them) to `out` as a report shows it: with a `decoder`, each
/// component that is not UTF-8 holds the bytes of the table's code page and
/// is decoded on its own; without one, the bytes as they are.
void AppendShownPath(std::string_view path, TextDecoder* decoder, std::string& out);

/// Every regular file below an items folder, read once for the findings of
/// a search: the folder and its subfolders, links to folders not followed,
/// no folder read twice (by device and inode), a link to a file taken as a
/// file. Paths are relative to the folder, '/' between components, in the
/// order of the walk.
class FolderTree {
 public:
  FolderTree() = default;
  /// Walks `folder`, whose own listing comes from `top` when given (a
  /// record of that folder). Throws IoError("cannot list", folder, ...) when
  /// the folder itself cannot be listed; a subfolder that cannot be is left
  /// out.
  explicit FolderTree(const NativePath& folder, ListingRecord* top = nullptr);

  size_t size() const { return paths_.size(); }
  std::string_view Path(size_t k) const { return paths_[k]; }
  /// The bytes of all the paths.
  size_t PathBytes() const { return paths_.Bytes().size(); }
  /// The file's folder below the items folder ("" for the top) and its name.
  std::string_view FolderOf(size_t k) const;
  std::string_view NameOf(size_t k) const;

 private:
  TextList paths_;
  std::vector<uint32_t, LargeAllocator<uint32_t>> nameAt_;  // where each path's name begins
};

}  // namespace zelbrin
