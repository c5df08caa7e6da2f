#include "platform/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

namespace zelbrin {

int ListFolder(const std::string& folder,
               const std::function<bool(const std::optional<FolderIdentity>& identity)>& opened,
               const std::function<void(std::string_view name, ListedKind kind)>& entry) {
  DIR* stream = ::opendir(folder.c_str());
  if (stream == nullptr) return errno;
  std::optional<FolderIdentity> identity;
  struct stat info {};
  if (::fstat(::dirfd(stream), &info) == 0) {
    identity =
        FolderIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  }
  if (!opened(identity)) {
    ::closedir(stream);
    return 0;
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const struct dirent* item = ::readdir(stream);
    if (item == nullptr) {
      error = errno;
      break;
    }
    const std::string_view name(item->d_name);
    if (name == "." || name == "..") continue;
    ListedKind kind = ListedKind::kOther;
    switch (item->d_type) {
      case DT_REG: kind = ListedKind::kFile; break;
      case DT_DIR: kind = ListedKind::kDirectory; break;
      case DT_LNK: kind = ListedKind::kLink; break;
      case DT_UNKNOWN: kind = ListedKind::kUnknown; break;
      default: break;
    }
    entry(name, kind);
  }
  ::closedir(stream);
  return error;
}

std::optional<ListedKind> KindAt(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  if (S_ISREG(info.st_mode)) return ListedKind::kFile;
  if (S_ISDIR(info.st_mode)) return ListedKind::kDirectory;
  return ListedKind::kOther;
}

}  // namespace zelbrin
