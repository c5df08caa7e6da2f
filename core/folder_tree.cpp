#include "core/folder_tree.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "platform/folder_listing.h"
#include "platform/io_error.h"
#include "platform/listing_record.h"

namespace zelbrin {
namespace {

// `folder`, '/' and `name`, for the paths below the items folder.
std::string JoinRelative(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  return path.append(folder).append("/").append(name);
}

// Reads the folders of a tree, each once.
class Walk {
 public:
  // `file` takes each file's path and where its name begins in it; `room`
  // is told how many files and bytes of names a big folder may bring.
  Walk(std::function<void(std::string_view path, size_t nameAt)> file,
       std::function<void(size_t files, size_t bytes)> room)
      : file_(std::move(file)), room_(std::move(room)) {}

  // Returns the errno of a folder that cannot be opened or read, else 0.
  // `native` is the folder's spelling (see NativePath::SpellingOf); its
  // listing comes from `record` when given.
  int Folder(const std::string& native, const std::string& relative,
             ListingRecord* record = nullptr) {
    std::vector<std::string> folders;
    const auto opened = [this, record](const std::optional<FolderIdentity>& identity) {
      if (identity && !seen_.insert(*identity).second) return false;  // read already
      if (record != nullptr) room_(record->EntryCount(), record->NameBytes());
      return true;
    };
    const auto entry = [&](std::string_view name, ListedKind kind) {
      if (kind == ListedKind::kUnknown || kind == ListedKind::kLink) {
        // A link counts as what it leads to, but a link to a folder is
        // not followed into.
        const std::optional<ListedKind> target = KindAt(JoinSpelling(native, name));
        if (!target) return;
        if (kind == ListedKind::kLink && target == ListedKind::kDirectory) return;
        kind = *target;
      }
      if (kind == ListedKind::kDirectory) {
        folders.emplace_back(name);
      } else if (kind == ListedKind::kFile) {
        if (relative.empty()) {
          file_(name, 0);
        } else {
          file_(JoinRelative(relative, name), relative.size() + 1);
        }
      }
    };
    const int error =
        record != nullptr ? record->List(opened, entry) : ListFolder(native, opened, entry);
    for (const std::string& name : folders) {
      Folder(JoinSpelling(native, name), relative.empty() ? name : JoinRelative(relative, name));
    }
    return error;
  }

 private:
  std::function<void(std::string_view, size_t)> file_;
  std::function<void(size_t, size_t)> room_;
  std::set<FolderIdentity> seen_;
};

}  // namespace

FolderTree::FolderTree(const NativePath& folder, ListingRecord* top) {
  Walk walk(
      [this](std::string_view path, size_t nameAt) {
        paths_.push_back(path);
        nameAt_.push_back(static_cast<uint32_t>(nameAt));
      },
      [this](size_t files, size_t bytes) {
        // The subfolders' files may follow.
        paths_.ReserveToGrow(files, bytes);
        ReserveToGrow(nameAt_, files);
      });
  const std::string native(WithoutTrailingSeparators(folder.Spelling()));
  if (const int error = walk.Folder(native, "", top)) throw IoError("cannot list", folder, error);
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
