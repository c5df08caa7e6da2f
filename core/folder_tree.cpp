#include "core/folder_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>

#include "platform/io_error.h"

namespace zelbrin {
namespace {

// `folder`, '/' and `name`; the root has its '/' already.
std::string JoinNative(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder);
  if (path != "/") path.push_back('/');
  return path.append(name);
}

// Reads the folders of a tree, each once.
class Walk {
 public:
  explicit Walk(std::function<void(const std::string& path, size_t nameAt)> file)
      : file_(std::move(file)) {}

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
        if (relative.empty()) {
          file_(std::string(name), 0);
        } else {
          file_(JoinNative(relative, name), relative.size() + 1);
        }
      }
    }
    ::closedir(stream);
    for (const std::string& name : folders) {
      Folder(JoinNative(native, name), relative.empty() ? name : JoinNative(relative, name));
    }
    return error;
  }

 private:
  std::function<void(const std::string&, size_t)> file_;
  std::set<std::pair<uint64_t, uint64_t>> seen_;  // device, inode
};

}  // namespace

FolderTree::FolderTree(const NativePath& folder) {
  Walk walk([this](const std::string& path, size_t nameAt) {
    paths_.push_back(path);
    nameAt_.push_back(static_cast<uint32_t>(nameAt));
  });
  std::string native = folder.Native();
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  if (const int error = walk.Folder(native, "")) throw IoError("cannot list", folder, error);
}

std::string_view FolderTree::FolderOf(size_t k) const {
  const std::string_view path = paths_[k];
  return nameAt_[k] == 0 ? std::string_view() : path.substr(0, nameAt_[k] - 1);
}

std::string_view FolderTree::NameOf(size_t k) const { return paths_[k].substr(nameAt_[k]); }

void AppendFoldedName(std::string_view name, TextDecoder* decoder, std::string& out) {
  if (decoder == nullptr) {
    const size_t from = out.size();
    out.resize(from + name.size());
    char* folded = out.data() + from;
    for (size_t i = 0; i < name.size(); ++i) {
      const char c = name[i];
      folded[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
  } else if (IsValidUtf8(name)) {
    AppendUpperCase(name, out);
  } else {
    std::string decoded;
    decoder->Decode(name, decoded);
    AppendUpperCase(decoded, out);
  }
}

void AppendShownPath(std::string_view path, TextDecoder* decoder, std::string& out) {
  if (decoder == nullptr || IsValidUtf8(path)) {
    out.append(path);
    return;
  }
  for (size_t at = 0; at <= path.size();) {
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string_view component = path.substr(at, end - at);
    if (IsValidUtf8(component)) {
      out.append(component);
    } else {
      decoder->Decode(component, out);
    }
    if (end < path.size()) out.push_back('/');
    at = end + 1;
  }
}

std::string FoldedName(std::string_view name, TextDecoder* decoder) {
  std::string folded;
  AppendFoldedName(name, decoder, folded);
  return folded;
}

}  // namespace zelbrin
