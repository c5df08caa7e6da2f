#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/native_path.h"

namespace zelbrin {

class ListingRecord;

/// True for the two bytes that separate path components: '\' and '/'.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

/// What a path leads to.
enum class EntryKind { kNone, kFile, kDirectory, kOther };

/// A path text resolved: the native path it leads to and what is there.
struct ResolvedPath {
  /// The components that exist as spelt on disk, the rest as typed, all
  /// joined with the system's separator: where to open what is there, or to
  /// create what is not.
  NativePath path;
  EntryKind kind = EntryKind::kNone;

  bool IsFile() const { return kind == EntryKind::kFile; }
  bool IsDirectory() const { return kind == EntryKind::kDirectory; }
};

/// How the names of a lookup are compared with the entries of a folder.
struct NameMatching {
  enum class Rule : uint8_t {
    /// The bytes exactly, else ASCII case-insensitively (A-Z against a-z,
    /// every other byte exactly).
    kAsciiCase,
    /// The text is UTF-8. An entry's name is taken as UTF-8 when it is
    /// valid UTF-8, else decoded from `entryCodePage`; one that decodes
    /// neither way takes part only in kExactBytes lookups. The decoded texts
    /// are compared exactly, else code point by code point under the Unicode
    /// simple upper-case mapping. No normalisation: composed and decomposed
    /// spellings are different names.
    kUnicodeCase,
    /// The bytes exactly, nothing else.
    kExactBytes,
  };
  Rule rule = Rule::kAsciiCase;
  CodePage entryCodePage = CodePage::kUtf8;

  static NameMatching Unicode(CodePage entryCodePage) {
    return {Rule::kUnicodeCase, entryCodePage};
  }
  static NameMatching ExactBytes() { return {Rule::kExactBytes, CodePage::kUtf8}; }
};

/// Finds files the way the Windows file system that item tables are written
/// for would, on a POSIX file system:
///  - a path text is bytes; both '\' and '/' separate components; a leading
///    separator means the root; empty components (doubled separators) are skipped;
///  - each component is matched exactly first and, when no entry has exactly
///    that name, ignoring case among the entries of its directory (by default
///    ASCII case, see NameMatching); among several matches the first in byte
///    order wins;
///  - "." and ".." keep their meaning; nothing else is special (no wildcards);
///  - a file exists only as a regular file, after following symbolic links:
///    directories, FIFOs, sockets, devices and broken links do not count.
///
/// On Windows the same rules hold on the system they come from: a path text
/// is taken in the ANSI code page and converted once; every name is looked
/// up in the folder's own listing, so that the system never reads one as a
/// wildcard, a device or a name with its trailing dots and spaces cut; the
/// ASCII case rule gives way to the system's own upper case; and any entry
/// that is not a folder counts as a file. Roots are "X:\", "\" (the
/// current drive's) and "\\server\share\".
///
/// Directory listings are read at most once per resolver and kept for its
/// lifetime, so one resolver serves one batch of lookups (a search) and then
/// goes; files created later are seen by the next resolver.
class PathResolver {
 public:
  /// How a component is looked up in a directory not yet listed. Both give
  /// the same answers; they differ only in cost.
  enum class Strategy {
    kStatFirst,      ///< one stat() for the exact name; list the directory only on a miss
    kListDirectory,  ///< list the directory once; every lookup is then a hash probe
  };

  /// A directory found by the resolver; owned by it.
  class Directory;

  explicit PathResolver(Strategy strategy = Strategy::kStatFirst);
  ~PathResolver();
  PathResolver(const PathResolver&) = delete;
  PathResolver& operator=(const PathResolver&) = delete;

  /// Resolves `text` to the native path it names and tells what is there:
  /// a regular file, a directory, something else, or nothing (not an
  /// error). An empty text names the current directory.
  ResolvedPath Resolve(PathText text);

  /// Resolves `relativeText` below `folder`, a native path that is not
  /// resolved again (its bytes may hold a '\'), as Resolve would resolve the
  /// rest of a text. Messages name the folder, '/' and the text.
  ResolvedPath ResolveBelow(const NativePath& folder, PathText relativeText,
                            const NameMatching& matching = {});

  /// The directory at `folder`, a native path resolved before, for the
  /// lookups below it. Whether it exists shows at its listing.
  Directory* DirectoryAt(const NativePath& folder);

  /// Reads the listing of `directory` now rather than at its first lookup,
  /// from `record` (of the same folder) when one is given. Returns 0, or the
  /// errno of a listing that failed: the directory is then looked into by
  /// exact name only.
  int List(Directory* directory, ListingRecord* record = nullptr);

  /// Lists `directory` when it is not yet, and makes ready what lookups by
  /// NameMatching::Unicode(codePage) read in it, now rather than at the
  /// first such lookup.
  void PrepareUnicode(Directory* directory, CodePage codePage);

  /// Whether a regular file exists at `relativeText` below `base`. When it
  /// does, sets `spelt` (when given) to the file's path below `base` as the
  /// folders spell it, components joined with '/', and `exact` to whether
  /// every component matched without ignoring case.
  bool IsFile(Directory* base, std::string_view relativeText, const NameMatching& matching = {},
              std::string* spelt = nullptr, bool* exact = nullptr);

  /// A relative path text made ready for many lookups: scanned for
  /// separators and hashed once.
  struct PreparedName {
    std::string_view text;
    uint32_t hash = 0;
    bool single = false;  ///< one plain component, no separator, not "." or ".."
    /// The text had to be converted to be looked up (see NativePath::SpellingOf):
    /// a file found exactly may be spelt otherwise than the text.
    bool converted = false;
    NameMatching matching;
    std::string key;       ///< the upper-cased text, for kUnicodeCase
    std::string spelling;  ///< the converted text, when converted

    /// The text as the listings spell names.
    std::string_view LookupText() const { return converted ? std::string_view(spelling) : text; }
  };
  static PreparedName Prepare(std::string_view relativeText);
  /// Prepares `relativeText` for lookups under `matching` into `name`,
  /// reusing its storage. With `keyGiven`, `name.key` holds the upper-cased
  /// text already.
  static void Prepare(std::string_view relativeText, const NameMatching& matching,
                      PreparedName& name, bool keyGiven = false);

  /// Whether a regular file exists at `name` below `base`; the same answer
  /// as IsFile(base, name.text, name.matching, spelt).
  bool IsFile(Directory* base, const PreparedName& name, std::string* spelt = nullptr,
              bool* exact = nullptr);

  /// IsFile for a name that needs nothing but the listing of `base`, read
  /// before (and, for NameMatching::Unicode, made ready by PrepareUnicode):
  /// it changes nothing, so several threads may call it at once while
  /// nothing else uses the resolver. Returns nothing for a name that it
  /// cannot answer so (one of several components, an entry whose kind is
  /// not known yet, a folder not made ready); IsFile answers those.
  static std::optional<bool> IsFileInListing(Directory* base, const PreparedName& name,
                                             std::string* spelt = nullptr, bool* exact = nullptr);
  /// The same, with `spelt` set to the file's name as the listing holds it,
  /// valid as long as the resolver: no copy for a name that is most often
  /// spelt as it was looked up.
  static std::optional<bool> IsFileInListingSpelt(Directory* base, const PreparedName& name,
                                                  std::string_view& spelt, bool* exact = nullptr);

  /// A text of IsFile split before its last '\' or '/': the text of the
  /// folder that holds the file it names, and the file's name, for many
  /// files of a few folders (see FolderOf). Nothing when there is no
  /// separator, when the name is empty, "." or "..", or where path texts
  /// are converted whole (see NativePath::SpellingOf).
  struct FolderAndName {
    std::string_view folder;
    std::string_view name;
  };
  static std::optional<FolderAndName> SplitAtFolder(std::string_view relativeText);

  /// The directory that `folderText` names below `base`, as IsFile finds
  /// the folder of a file, listed and made ready for lookups under
  /// `matching` (see PrepareUnicode): IsFileInListing(folder, name) then
  /// answers what IsFile(base, text) does for a text that SplitAtFolder
  /// splits so, with the spelling of the folder's components in front.
  /// Appends that spelling to `spelt` (each component's name on disk and a
  /// '/') and sets `exact` to whether each matched without ignoring case.
  /// Null where a component names no directory.
  Directory* FolderOf(Directory* base, std::string_view folderText, const NameMatching& matching,
                      std::string& spelt, bool& exact);

  /// Starts loading, without waiting, what IsFile(base, name) will read, so
  /// that a batch of lookups overlaps its memory accesses: stage 0 loads the
  /// hash slot; stage 1, called some lookups later, the name the slot holds.
  void Prefetch(Directory* base, const PreparedName& name, int stage);

  /// How many folders this resolver has read a listing of.
  size_t ListingCount() const { return listings_.size(); }

  /// The spelling (see NativePath::SpellingOf) of a directory handed out by
  /// this resolver.
  static const std::string& NativeOf(const Directory* directory);
  /// The native path of a directory handed out by this resolver, named in
  /// messages as `shown`.
  static NativePath PathOf(const Directory* directory, std::string_view shown);

 private:
  enum class Kind : unsigned char;
  struct Match;
  struct Query;
  class Listing;
  class UnicodeIndex;
  Directory* Child(Directory* parent, std::string_view name);
  std::optional<Match> Lookup(Directory* directory, std::string_view name,
                              const NameMatching& matching);
  std::optional<Match> Lookup(Directory* directory, const Query& query);
  ResolvedPath ResolveFrom(Directory* directory, std::string_view pathText, bool absolute,
                           const std::string& shown, const NameMatching& matching);
  Directory* Step(Directory* directory, std::string_view component, const NameMatching& matching,
                  std::string* spelt, bool* exact);
  Directory* ParentOf(Directory* directory);
  // The directory that `components` (collapsed, the last a folder too)
  // name below `base`, as IsFile walks them; null where one is no directory.
  Directory* Walk(Directory* base, std::span<const std::string_view> components,
                  const NameMatching& matching, std::string& spelt, bool& exact);

  Strategy strategy_;
  std::unordered_map<std::string, std::unique_ptr<Directory>> directories_;
  std::vector<std::unique_ptr<Listing>> listings_;
  std::map<std::pair<uint64_t, uint64_t>, Listing*> listingsByIdentity_;  // device, inode
};

/// Resolves `text` with a resolver of its own (see PathResolver::Resolve):
/// one resolution, for a path the program opens or creates once.
ResolvedPath ResolvePath(PathText text);

}  // namespace zelbrin
