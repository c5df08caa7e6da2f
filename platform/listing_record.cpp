#include "platform/listing_record.h"

namespace zelbrin {

int ListingRecord::List(
    const std::function<bool(const std::optional<FolderIdentity>& identity)>& opened,
    const std::function<void(std::string_view name, ListedKind kind)>& entry) {
  std::call_once(read_, [this] {
    error_ = ListFolder(
        folder_,
        [this](const std::optional<FolderIdentity>& identity) {
          opened_ = true;
          identity_ = identity;
          return true;
        },
        [this](std::string_view name, ListedKind kind) {
          // The record is of a folder that may hold a great many entries.
          ReserveToGrow(names_, name.size());
          ReserveToGrow(ends_, 1);
          ReserveToGrow(kinds_, 1);
          names_.insert(names_.end(), name.begin(), name.end());
          ends_.push_back(static_cast<uint32_t>(names_.size()));
          kinds_.push_back(kind);
        });
  });
  if (!opened_) return error_;
  if (!opened(identity_)) return 0;
  const std::string_view names(names_.data(), names_.size());
  for (size_t k = 0, begin = 0; k < ends_.size(); begin = ends_[k++]) {
    entry(names.substr(begin, ends_[k] - begin), kinds_[k]);
  }
  return error_;
}

}  // namespace zelbrin
