#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zelbrin {

// Reading a folder's entries, for the resolver and the folder walk.
// Internal to platform/ and core/.

/// What a listing says an entry is, before links are followed.
enum class ListedKind : unsigned char {
  kFile,
  kDirectory,
  kOther,    ///< a FIFO, socket or device
  kUnknown,  ///< the listing does not say: ask KindAt
  kLink,     ///< a symbolic link: ask KindAt for what it leads to
};

/// What tells one folder from another whatever path leads to it.
struct FolderIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
  friend bool operator<(const FolderIdentity& a, const FolderIdentity& b) {
    return a.volume != b.volume ? a.volume < b.volume : a.index < b.index;
  }
};

/// Lists the folder spelt `folder`: once it is open, asks `opened` with its
/// identity (when the system tells it) whether to read it, and then calls
/// `entry` with the name and kind of each entry but "." and "..". Returns 0,
/// or the errno of a folder that cannot be opened or read.
int ListFolder(const std::string& folder,
               const std::function<bool(const std::optional<FolderIdentity>& identity)>& opened,
               const std::function<void(std::string_view name, ListedKind kind)>& entry);

/// What is at the spelling `path`, links followed: kFile, kDirectory or
/// kOther; nothing when no entry is there.
std::optional<ListedKind> KindAt(const std::string& path);

/// Whether asking for an exact name's kind (KindAt) finds only the entry of
/// exactly that name. Not so where the system itself folds case, strips
/// trailing dots and spaces, or reads device names and wildcards into a
/// name: there every lookup goes through the listing.
#ifdef _WIN32
inline constexpr bool kKindAtIsExact = false;
#else
inline constexpr bool kKindAtIsExact = true;
#endif

}  // namespace zelbrin
