#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/native_path.h"
#include "platform/path_resolver.h"
#include "platform/readable_file.h"

namespace zelbrin {

/// Resolves the same path texts again and again over a long time, as a
/// window does on every tick, without reading a folder again while it stays
/// as it was. It keeps a PathResolver per parent folder (the text before the
/// last separator), with that folder's stamp taken before the resolver
/// listed anything in it. The folder's listing is kept while the stamp stays
/// the same: adding, removing or renaming an entry changes the folder's
/// modification time, and a removed or renamed folder no longer has its
/// stamp; a folder that is missing is watched through its nearest ancestor
/// that is there. A folder's stamp is looked at once a round, so that one round
/// lists each folder at most once, however often it changes meanwhile.
///
/// What it does not see: an ancestor folder that gains an entry spelt
/// closer to the text than the one it resolved to, while the folder it
/// resolved to stays.
class LastingResolver {
 public:
  /// Resolves `text` as a fresh PathResolver would, with what was learned
  /// of its folder since that folder last changed.
  ResolvedPath Resolve(PathText text);

  /// Starts a new round: each folder's stamp is looked at again at its
  /// next lookup.
  void NextRound() { ++round_; }

  /// Forgets every folder.
  void Clear() { folders_.clear(); }

  /// How many times a folder was taken up afresh (first seen, or changed):
  /// each time, its new resolver lists the folder at most once.
  size_t FreshStarts() const { return freshStarts_; }

 private:
  struct Folder {
    std::unique_ptr<PathResolver> resolver;
    NativePath watched;  // the folder, or its nearest ancestor while it is missing
    FileStamp stamp;
    uint64_t checkedRound = 0;
  };

  std::unordered_map<std::string, Folder> folders_;
  uint64_t round_ = 1;
  size_t freshStarts_ = 0;
};

}  // namespace zelbrin
