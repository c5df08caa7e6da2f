#include "core/findings.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/code_page.h"
#include "platform/large_allocator.h"

namespace zelbrin {
namespace {

bool EndsWithBmp(std::string_view name) {
  return name.size() >= kSpriteExtension.size() &&
         EqualsIgnoringAsciiCase(name.substr(name.size() - kSpriteExtension.size()),
                                 kSpriteExtension);
}

// A byte of a file's pieces, where '\\' stands for '/'.
char PathByte(char c) { return c == '\\' ? '/' : c; }

// FNV-1a over the bytes of `pieces`.
uint64_t PathHash(std::array<std::string_view, 2> pieces) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const std::string_view piece : pieces) {
    for (const char c : piece)
      hash = (hash ^ static_cast<unsigned char>(PathByte(c))) * 0x100000001b3ULL;
  }
  return hash;
}

bool SamePath(std::array<std::string_view, 2> pieces, std::string_view path) {
  if (pieces[0].size() + pieces[1].size() != path.size()) return false;
  size_t at = 0;
  for (const std::string_view piece : pieces) {
    for (const char c : piece) {
      if (PathByte(c) != path[at++]) return false;
    }
  }
  return true;
}

// The files that found entries resolve to, by their paths below the items
// folder: a hash index of entry numbers, so that a million found entries
// cost four bytes each rather than a string each.
class UsedFiles {
 public:
  explicit UsedFiles(const SpriteSearch& search) : search_(search) {
    size_t capacity = 16;
    while (capacity < search.FoundCount() * 2) capacity *= 2;
    slots_.assign(capacity, 0);
    mask_ = capacity - 1;
    for (size_t i = 0; i < search.size(); ++i) {
      if (!search.Found(i)) continue;
      size_t at = PathHash(search.FilePieces(i)) & mask_;
      while (slots_[at] != 0) at = (at + 1) & mask_;
      slots_[at] = static_cast<uint32_t>(i + 1);
    }
  }

  bool Contains(std::string_view path) const {
    for (size_t at = PathHash({path, {}}) & mask_; slots_[at] != 0; at = (at + 1) & mask_) {
      if (SamePath(search_.FilePieces(slots_[at] - 1), path)) return true;
    }
    return false;
  }

 private:
  const SpriteSearch& search_;
  std::vector<uint32_t, LargeAllocator<uint32_t>> slots_;  // entry + 1; 0 is free
  size_t mask_ = 0;
};

}  // namespace

std::vector<std::string> FindOrphanBitmaps(const SpriteSearch& search, const FolderTree& tree) {
  const UsedFiles used(search);
  std::vector<std::string> orphans;
  for (size_t k = 0; k < tree.size(); ++k) {
    const std::string_view path = tree.Path(k);
    if (EndsWithBmp(path) && !used.Contains(path)) orphans.emplace_back(path);
  }
  std::sort(orphans.begin(), orphans.end());
  return orphans;
}

std::vector<std::string> FindOrphanBitmaps(const SpriteSearch& search, const NativePath& folder) {
  return FindOrphanBitmaps(search, FolderTree(folder));
}

std::string CaseVariantNote(const SpriteSearch& search, const FolderTree& tree, size_t i) {
  if (search.Status(i) != SpriteStatus::kCaseMismatch) return {};
  std::optional<CodePage> codePage;
  if (const DecodedTexts* decoded = search.Decoded()) codePage = decoded->codePage;
  const std::vector<std::string_view> variants = tree.CaseVariants(search.File(i), codePage);
  if (variants.size() < 2) return {};
  std::string note = std::to_string(variants.size()) + " files differ only in case: ";
  for (size_t k = 0; k < variants.size(); ++k) {
    if (k > 0) note += ", ";
    note += variants[k];
  }
  return note;
}

}  // namespace zelbrin
