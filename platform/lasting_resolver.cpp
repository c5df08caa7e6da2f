#include "platform/lasting_resolver.h"

#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace zelbrin {
namespace {

// The folder at `native`, or else the nearest of its ancestors that is
// there, with its stamp: a folder that is missing shows up as a change of
// the ancestor that it is made in, whatever case it is spelt in.
std::pair<NativePath, FileStamp> NearestPresent(const NativePath& native) {
  std::string path = native.Spelling();
  for (;;) {
    FileStamp stamp = StampOf(NativePath(path));
    std::string parent = ParentFolderOf(path);
    if (stamp.error == 0 || parent == path || path == ".") return {NativePath(path), stamp};
    path = std::move(parent);
  }
}

}  // namespace

ResolvedPath LastingResolver::Resolve(PathText text) {
  const std::string_view bytes = text.Bytes();
  size_t cut = bytes.size();
  while (cut > 0 && !IsPathSeparator(bytes[cut - 1])) --cut;
  // The folder's text keeps its last separator, so that "/a" has "/" and
  // "a" has "" (the current folder), as the resolver reads them.
  const std::string_view folderText = bytes.substr(0, cut);
  auto [found, added] = folders_.try_emplace(std::string(folderText));
  Folder& folder = found->second;
  if (added || (folder.checkedRound != round_ && StampOf(folder.watched) != folder.stamp)) {
    folder.resolver = std::make_unique<PathResolver>();
    // Resolving the folder itself lists at most its ancestors; the stamp is
    // taken before the folder is listed, so that a change made while it is
    // read shows at the next round.
    std::tie(folder.watched, folder.stamp) =
        NearestPresent(folder.resolver->Resolve(folderText).path);
    ++freshStarts_;
  }
  folder.checkedRound = round_;
  return folder.resolver->Resolve(text);
}

}  // namespace zelbrin
