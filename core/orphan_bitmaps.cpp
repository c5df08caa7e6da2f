#include "core/orphan_bitmaps.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>
#include <string_view>
#include <utility>

#include "platform/code_page.h"
#include "platform/io_error.h"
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

// `folder`, '/' and `name`; the root has its '/' already.
std::string JoinNative(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder);
  if (path != "/") path.push_back('/');
  return path.append(name);
}

// Walks the folder at `native` (its path below the items folder is
// `relative`), calling `file` with the relative path of each regular file.
class Walk {
 public:
  explicit Walk(std::function<void(const std::string&)> file) : file_(std::move(file)) {}

  // Returns the errno of a folder that cannot be opened or read, else 0.
  int Folder(const std::string& native, const std::string& relative) {
    DIR* stream = ::opendir(native.c_str());
    if (stream == nullptr) return errno;
    struct stat info {};
    if (::fstat(::dirfd(stream), &info) == 0 && !seen_.emplace(info.st_dev, info.st_ino).second) {
      ::closedir(stream);
      return 0;  // read already, through another path
    }
    std::vector<std::string> folders;
    int error = 0;
    for (;;) {
      errno = 0;
      const struct dirent* entry = ::readdir(stream);
      if (entry == nullptr) {
        error = errno;
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN || type == DT_LNK) {
        // A link counts as what it leads to, but a link to a folder is not
        // followed into.
        struct stat target {};
        if (::stat(JoinNative(native, name).c_str(), &target) != 0) continue;
        if (type == DT_LNK && S_ISDIR(target.st_mode)) continue;
        type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      if (type == DT_DIR) {
        folders.emplace_back(name);
      } else if (type == DT_REG) {
        file_(relative.empty() ? std::string(name) : JoinNative(relative, name));
      }
    }
    ::closedir(stream);
    for (const std::string& name : folders) {
      Folder(JoinNative(native, name), relative.empty() ? name : JoinNative(relative, name));
    }
    return error;
  }

 private:
  std::function<void(const std::string&)> file_;
  std::set<std::pair<uint64_t, uint64_t>> seen_;  // device, inode
};

}  // namespace

std::vector<std::string> FindOrphanBitmaps(const SpriteSearch& search, const NativePath& folder) {
  const UsedFiles used(search);
  std::vector<std::string> orphans;
  Walk walk([&](const std::string& path) {
    if (EndsWithBmp(path) && !used.Contains(path)) orphans.push_back(path);
  });
  std::string native = folder.Native();
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  if (const int error = walk.Folder(native, "")) throw IoError("cannot list", folder, error);
  std::sort(orphans.begin(), orphans.end());
  return orphans;
}

}  // namespace zelbrin
