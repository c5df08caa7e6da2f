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
#include "platform/native_path.h"

namespace zelbrin {

/// `name` with its case folded: A-Z as a-z, or with a `decoder` the Unicode
/// simple upper case of the name taken as UTF-8 when it is, else decoded.
std::string FoldedName(std::string_view name, TextDecoder* decoder);

/// Every regular file below an items folder, read once for the findings of
/// a search: the folder and its subfolders, links to folders not followed,
/// no folder read twice (by device and inode), a link to a file taken as a
/// file. Paths are relative to the folder, '/' between components, in the
/// order of the walk.
class FolderTree {
 public:
  FolderTree() = default;
  /// Walks `folder`. Throws IoError("cannot list", folder, ...) when the
  /// folder itself cannot be listed; a subfolder that cannot be is left out.
  explicit FolderTree(const NativePath& folder);

  size_t size() const { return paths_.size(); }
  std::string_view Path(size_t k) const { return paths_[k]; }
  /// The file's folder below the items folder ("" for the top) and its name.
  std::string_view FolderOf(size_t k) const;
  std::string_view NameOf(size_t k) const;

  /// The files of the folder that holds `path` (a relative path, '/' between
  /// components) whose names equal the name of `path` ignoring case, in
  /// byte order: ASCII case, or with `codePage` the Unicode simple upper
  /// case of the names taken as UTF-8 when they are, else decoded.
  std::vector<std::string_view> CaseVariants(std::string_view path,
                                             std::optional<CodePage> codePage) const;

 private:
  struct Keyed {
    uint64_t hash;
    uint32_t file;
    friend bool operator<(const Keyed& a, const Keyed& b) { return a.hash < b.hash; }
  };
  // The folder, a NUL and the folded name; `decoder` (for Unicode
  // folding) decodes a name that is not UTF-8.
  static std::string FoldedKey(std::string_view folder, std::string_view name,
                               TextDecoder* decoder);

  TextList paths_;
  std::vector<uint32_t> nameAt_;  // where each path's name begins
  // The files by the hash of their folder and folded name, for one way of
  // folding at a time (0 ASCII, 1 + the code page for Unicode, -1 none yet),
  // made at the first question.
  mutable int foldedFor_ = -1;
  mutable std::vector<Keyed> folded_;
};

}  // namespace zelbrin
