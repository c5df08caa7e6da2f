#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_listing.h"
#include "platform/large_allocator.h"

namespace zelbrin {

/// One folder's listing for two readers that want it at about the same
/// time, each maybe on its own thread: the first to ask lists the folder and
/// keeps what it read, and every reader then gets what ListFolder would have
/// given it. A big folder is listed by the system once instead of twice.
class ListingRecord {
 public:
  /// A record of the folder spelt `folder` (see NativePath::SpellingOf).
  explicit ListingRecord(std::string folder) : folder_(std::move(folder)) {}
  ListingRecord(const ListingRecord&) = delete;
  ListingRecord& operator=(const ListingRecord&) = delete;

  const std::string& Folder() const { return folder_; }
  /// How many entries the folder holds and the bytes of their names, once
  /// it is read: from within List's `opened`, room for what follows.
  size_t EntryCount() const { return ends_.size(); }
  size_t NameBytes() const { return names_.size(); }

  /// ListFolder of the folder, with the same calls and the same result;
  /// the folder is read at the first call only.
  int List(const std::function<bool(const std::optional<FolderIdentity>& identity)>& opened,
           const std::function<void(std::string_view name, ListedKind kind)>& entry);

 private:
  std::string folder_;
  std::once_flag read_;
  bool opened_ = false;  // whether the folder could be opened
  int error_ = 0;
  std::optional<FolderIdentity> identity_;
  std::vector<char, LargeAllocator<char>> names_;  // back to back
  std::vector<uint32_t, LargeAllocator<uint32_t>> ends_;
  std::vector<ListedKind, LargeAllocator<ListedKind>> kinds_;
};

}  // namespace zelbrin
