#include "platform/path_resolver.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/byte_scan.h"
#include "platform/folder_listing.h"
#include "platform/large_allocator.h"
#include "platform/listing_record.h"
#include "platform/path_spelling.h"

namespace zelbrin {
namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;

// Lower-cases the ASCII letters A-Z of eight bytes at once; other bytes stay.
inline uint64_t FoldAscii8(uint64_t x) {
  uint64_t low7 = x & (0x7f * kOnes);
  uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes;
  uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * kOnes;
  uint64_t upper = (atLeastA ^ aboveZ) & ~x & (0x80 * kOnes);
  return x | (upper >> 2);
}

inline char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// A hash of the ASCII-folded bytes, so that case variants share a bucket run.
uint32_t FoldedHash(std::string_view text) {
  return static_cast<uint32_t>(byte_scan::WordHash(text, FoldAscii8) >> 32);
}

bool EqualsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The next component of `text` from `*at` on, skipping empty ones; false
// when there is none.
bool NextComponent(std::string_view text, size_t* at, std::string_view* component) {
  size_t i = *at;
  while (i < text.size() && IsPathSeparator(text[i])) ++i;
  if (i == text.size()) return false;
  size_t end = i;
  while (end < text.size() && !IsPathSeparator(text[end])) ++end;
  *component = text.substr(i, end - i);
  *at = end;
  return true;
}

// The components of `text` with "." and ".." collapsed as text, as Windows
// does before it asks the file system: "a\.\b" is "a\b" and "nosuch\..\a" is
// "a", whether or not "nosuch" exists. A ".." above the start stays at the
// front of a relative text; above the root of an absolute one it is dropped.
std::vector<std::string_view> CollapsedComponents(std::string_view text, bool absolute) {
  std::vector<std::string_view> components;
  size_t at = 0;
  std::string_view component;
  while (NextComponent(text, &at, &component)) {
    if (component == ".") continue;
    if (component == "..") {
      if (!components.empty() && components.back() != "..") {
        components.pop_back();
        continue;
      }
      if (absolute) continue;  // the root's parent is the root
    }
    components.push_back(component);
  }
  return components;
}

}  // namespace

enum class PathResolver::Kind : unsigned char { kUnknown, kFile, kDirectory, kOther };

struct PathResolver::Match {
  std::string_view name;  // as spelt on disk
  Kind kind;
  bool exact;  // the name matched without ignoring case
};

// One name to look up in one folder: its text and its hash under the rule
// of `matching` (for kUnicodeCase, of its upper-cased `key`).
struct PathResolver::Query {
  std::string_view name;
  uint32_t hash;
  std::string_view key;
  NameMatching matching;
};

// The entries of one folder, in a hash index; shared by every path that
// leads to the same folder (same device and inode), so that a folder is
// listed once however many spellings of it a table holds.
class PathResolver::Listing {
 public:
  // One entry, kept in the hash table itself so that a probe touches one
  // slot and then the name's bytes.
  struct Slot {
    uint32_t hash;
    uint32_t offset;  // of the name in `names`
    uint32_t length;  // 0 marks a free slot: no entry has an empty name
    Kind kind;
  };

  std::string_view Name(const Slot& slot) const {
    return std::string_view(names.data() + slot.offset, slot.length);
  }

  void Reserve(size_t count, size_t bytes) {
    entries.reserve(count);
    names.reserve(bytes);
  }

  // Takes one entry of the folder; Index() then puts them all in place.
  void Add(std::string_view name, ListedKind listed) {
    Kind kind = Kind::kOther;
    switch (listed) {
      case ListedKind::kFile: kind = Kind::kFile; break;
      case ListedKind::kDirectory: kind = Kind::kDirectory; break;
      case ListedKind::kLink:
      case ListedKind::kUnknown: kind = Kind::kUnknown; break;
      case ListedKind::kOther: break;
    }
    entries.push_back({FoldedHash(name), static_cast<uint32_t>(names.size()),
                       static_cast<uint32_t>(name.size()), kind});
    names.insert(names.end(), name.begin(), name.end());
  }

  void Index() {
    size_t capacity = 16;
    while (capacity < entries.size() * 2) capacity *= 2;
    slots.assign(capacity, Slot{0, 0, 0, Kind::kOther});
    mask = capacity - 1;
    for (const Slot& entry : entries) {
      size_t slot = entry.hash & mask;
      while (slots[slot].length != 0) slot = (slot + 1) & mask;
      slots[slot] = entry;
    }
    entries = {};
  }

  // The entry named exactly `name`, whose hash is `hash`.
  Slot* FindExact(std::string_view name, uint32_t hash) {
    for (size_t at = hash & mask; slots[at].length != 0; at = (at + 1) & mask) {
      Slot& slot = slots[at];
      if (slot.hash == hash && Name(slot) == name) return &slot;
    }
    return nullptr;
  }

  // An entry that FindUnicode found: its slot, its name as the listing
  // holds it, and its kind.
  struct Found {
    Slot* item = nullptr;
    std::string_view name;
    Kind kind = Kind::kOther;
  };
  // The entry whose decoded name is `text` or, failing that, whose
  // upper-cased name is `key` (hashed as `hash`), with names that are not
  // UTF-8 decoded from `codePage`; `exact` tells which.
  Found FindUnicode(std::string_view text, std::string_view key, uint32_t hash, CodePage codePage,
                    bool* exact);

  // Makes the indexes that FindUnicode under `codePage` reads; once they
  // are made, FindUnicode changes nothing.
  void PrepareUnicode(CodePage codePage);
  bool UnicodeReady(CodePage codePage) const {
    return utf8Index && (legacyNames == 0 || codePage == CodePage::kUtf8 ||
                         legacyIndexes[static_cast<size_t>(codePage)]);
  }

  // The index of the names that are UTF-8, and the one of the others as
  // decoded from a code page; each made at its first use.
  UnicodeIndex& Utf8Index();
  UnicodeIndex& LegacyIndex(CodePage codePage);

  // The entry named exactly `name` or, failing that, its first case variant
  // in byte order.
  Slot* Find(std::string_view name, uint32_t hash) {
    Slot* variant = nullptr;
    for (size_t at = hash & mask; slots[at].length != 0; at = (at + 1) & mask) {
      Slot& slot = slots[at];
      if (slot.hash != hash || slot.length != name.size()) continue;
      std::string_view candidate = Name(slot);
      if (candidate == name) return &slot;
      if (EqualsFolded(candidate, name) && (variant == nullptr || candidate < Name(*variant))) {
        variant = &slot;
      }
    }
    return variant;
  }

  // Starts loading what Find(name, hash) will read: the first slot of the
  // probe and, once that slot has arrived, the name it points to.
  void Prefetch(uint32_t hash, bool slotArrived) const {
    const Slot& slot = slots[hash & mask];
    if (!slotArrived) {
      __builtin_prefetch(&slot);
    } else if (slot.length != 0) {
      __builtin_prefetch(names.data() + slot.offset);
    }
  }

  // A big folder's names and entries grow in blocks of huge pages.
  std::vector<char, LargeAllocator<char>> names;
  std::vector<Slot, LargeAllocator<Slot>> entries;  // as read, until Index()
  std::vector<Slot, LargeAllocator<Slot>> slots;
  size_t mask = 0;
  std::unique_ptr<UnicodeIndex> utf8Index;
  std::array<std::unique_ptr<UnicodeIndex>, kCodePages.size()> legacyIndexes;
  size_t legacyNames = 0;  // names that are not UTF-8, counted with utf8Index
};

// Entries of a listing by their names as text: those whose names are UTF-8
// or, for a code page, those whose names are not but decode from it; a name
// that is neither is left out (it is found by its exact bytes only). The
// first index serves every code page; the second is empty unless a folder
// holds raw legacy names. Hashed by the upper-cased text, so that the names
// equal ignoring case share a bucket run.
class PathResolver::UnicodeIndex {
 public:
  // A probe that finds a name reads its slot and its bytes here only, not
  // the listing's slot or bytes: a name that is UTF-8 is its own decoded
  // text, and the entry's kind is kept beside it.
  struct Slot {
    uint32_t hash;
    uint32_t entry;   // the listing's slot; kFree marks a free slot
    uint32_t offset;  // of the decoded name in `texts`; its upper-cased key follows it
    uint32_t length;
    uint32_t keyLength;
    Kind kind;  // the listing's, as it was listed
  };
  static constexpr uint32_t kFree = UINT32_MAX;

  UnicodeIndex(const Listing& listing, std::optional<CodePage> legacy) : legacy_(legacy) {
    std::optional<TextDecoder> decoder;
    std::vector<Slot, LargeAllocator<Slot>> entries;
    // A listing holds at most half as many names as it has slots; each is
    // kept decoded and upper-cased, which a code page's bytes may make half
    // as long again.
    entries.reserve(listing.slots.size() / 2);
    texts.reserve(listing.names.size() * (legacy ? 3 : 2));
    std::string decoded, upper;
    for (size_t at = 0; at < listing.slots.size(); ++at) {
      const Listing::Slot& item = listing.slots[at];
      if (item.length == 0) continue;
      const std::string_view raw = listing.Name(item);
      decoded.clear();
      const bool utf8 = IsValidUtf8(raw);
      if (!utf8) ++otherNames;
      if (utf8 != !legacy) continue;
      if (utf8) {
        decoded = raw;
      } else {
        if (!decoder) decoder.emplace(*legacy);
        if (!decoder->Decode(raw, decoded)) continue;
      }
      const auto offset = static_cast<uint32_t>(texts.size());
      upper.clear();
      AppendUpperCase(decoded, upper);
      texts.insert(texts.end(), decoded.begin(), decoded.end());
      texts.insert(texts.end(), upper.begin(), upper.end());
      const auto keyLength = static_cast<uint32_t>(upper.size());
      entries.push_back({FoldedHash(upper), static_cast<uint32_t>(at), offset,
                         static_cast<uint32_t>(decoded.size()), keyLength, item.kind});
    }
    size_t capacity = 16;
    while (capacity < entries.size() * 2) capacity *= 2;
    slots.assign(capacity, Slot{0, kFree, 0, 0, 0, Kind::kOther});
    mask = capacity - 1;
    for (const Slot& entry : entries) {
      size_t slot = entry.hash & mask;
      while (slots[slot].entry != kFree) slot = (slot + 1) & mask;
      slots[slot] = entry;
    }
    this->entries = entries.size();
  }

  // Updates `exact` to the listing's entry whose decoded name is `text`
  // and `variant` to the one whose upper-cased name is `key`, when one of
  // them comes first by its bytes.
  void Find(Listing& listing, std::string_view text, std::string_view key, uint32_t hash,
            Listing::Found& exact, Listing::Found& variant) const {
    if (entries == 0) return;
    const std::string_view all(texts.data(), texts.size());
    const auto found = [&](const Slot& slot) {
      Listing::Slot* item = &listing.slots[slot.entry];
      // A kind that was not known when listed may have been learnt since.
      const Kind kind = slot.kind == Kind::kUnknown ? item->kind : slot.kind;
      const std::string_view name =
          legacy_ ? listing.Name(*item) : all.substr(slot.offset, slot.length);
      return Listing::Found{item, name, kind};
    };
    const auto earlier = [](const Listing::Found& a, const Listing::Found& b) {
      return b.item == nullptr || a.name < b.name;
    };
    for (size_t at = hash & mask; slots[at].entry != kFree; at = (at + 1) & mask) {
      const Slot& slot = slots[at];
      if (slot.hash != hash || slot.keyLength != key.size()) continue;
      // Equal texts have equal keys: the exact match costs one comparison.
      if (all.substr(slot.offset, slot.length) == text) {
        if (const Listing::Found hit = found(slot); earlier(hit, exact)) exact = hit;
      } else if (all.substr(slot.offset + slot.length, slot.keyLength) == key) {
        if (const Listing::Found hit = found(slot); earlier(hit, variant)) variant = hit;
      }
    }
  }

  void Prefetch(uint32_t hash, bool slotArrived) const {
    const Slot& slot = slots[hash & mask];
    if (!slotArrived) {
      __builtin_prefetch(&slot);
    } else if (slot.entry != kFree) {
      __builtin_prefetch(texts.data() + slot.offset);
    }
  }

  std::vector<char, LargeAllocator<char>> texts;
  std::vector<Slot, LargeAllocator<Slot>> slots;
  size_t mask = 0;
  size_t entries = 0;
  size_t otherNames = 0;  // names of the listing that are not UTF-8

 private:
  std::optional<CodePage> legacy_;  // the code page of the names, unless UTF-8
};

PathResolver::UnicodeIndex& PathResolver::Listing::Utf8Index() {
  if (!utf8Index) {
    utf8Index = std::make_unique<UnicodeIndex>(*this, std::nullopt);
    legacyNames = utf8Index->otherNames;
  }
  return *utf8Index;
}

PathResolver::UnicodeIndex& PathResolver::Listing::LegacyIndex(CodePage codePage) {
  std::unique_ptr<UnicodeIndex>& index = legacyIndexes[static_cast<size_t>(codePage)];
  if (!index) index = std::make_unique<UnicodeIndex>(*this, codePage);
  return *index;
}

void PathResolver::Listing::PrepareUnicode(CodePage codePage) {
  Utf8Index();
  if (legacyNames > 0 && codePage != CodePage::kUtf8) LegacyIndex(codePage);
}

PathResolver::Listing::Found PathResolver::Listing::FindUnicode(
    std::string_view text, std::string_view key, uint32_t hash, CodePage codePage,
    bool* exactMatch) {
  PrepareUnicode(codePage);
  Found exact;
  Found variant;
  utf8Index->Find(*this, text, key, hash, exact, variant);
  if (legacyNames > 0 && codePage != CodePage::kUtf8) {
    LegacyIndex(codePage).Find(*this, text, key, hash, exact, variant);
  }
  *exactMatch = exact.item != nullptr;
  return exact.item != nullptr ? exact : variant;
}

// A folder as a path reached it: its native path and, once listed, its
// listing. A folder that cannot be listed (search right without read right,
// or gone) keeps no listing and is looked into by exact name only.
class PathResolver::Directory {
 public:
  explicit Directory(std::string nativePath) : native(std::move(nativePath)) {}

  std::string native;
  bool listed = false;
  Listing* listing = nullptr;
  int listError = 0;  // errno of a failed listing
};

PathResolver::PathResolver(Strategy strategy) : strategy_(strategy) {}

int PathResolver::List(Directory* directory, ListingRecord* record) {
  if (directory->listed) return directory->listError;
  directory->listed = true;
  auto listing = std::make_unique<Listing>();
  std::optional<std::pair<uint64_t, uint64_t>> identity;
  const auto opened = [&](const std::optional<FolderIdentity>& folder) {
    if (folder) {
      identity.emplace(folder->volume, folder->index);
      auto known = listingsByIdentity_.find(*identity);
      if (known != listingsByIdentity_.end()) {
        directory->listing = known->second;
        return false;
      }
    }
    if (record != nullptr) listing->Reserve(record->EntryCount(), record->NameBytes());
    return true;
  };
  const auto entry = [&](std::string_view name, ListedKind kind) { listing->Add(name, kind); };
  const int error = record != nullptr ? record->List(opened, entry)
                                      : ListFolder(directory->native, opened, entry);
  if (error != 0) return directory->listError = error;
  if (directory->listing != nullptr) return 0;  // the same folder by another path
  listing->Index();
  directory->listing = listing.get();
  if (identity) listingsByIdentity_.emplace(*identity, listing.get());
  listings_.push_back(std::move(listing));
  return 0;
}
PathResolver::~PathResolver() = default;

const std::string& PathResolver::NativeOf(const Directory* directory) { return directory->native; }

// The directory at `name` inside `parent` (or the start directory named by
// `name` when there is no parent); its existence is the caller's business.
PathResolver::Directory* PathResolver::Child(Directory* parent, std::string_view name) {
  std::string native = parent == nullptr ? std::string(name) : JoinSpelling(parent->native, name);
  auto found = directories_.find(native);
  if (found != directories_.end()) return found->second.get();
  auto directory = std::make_unique<Directory>(native);
  Directory* result = directory.get();
  directories_.emplace(std::move(native), std::move(directory));
  return result;
}

std::optional<PathResolver::Match> PathResolver::Lookup(Directory* directory, std::string_view name,
                                                        const NameMatching& matching) {
  if (matching.rule != NameMatching::Rule::kUnicodeCase) {
    return Lookup(directory, Query{name, FoldedHash(name), {}, matching});
  }
  std::string key;
  AppendUpperCase(name, key);
  return Lookup(directory, Query{name, FoldedHash(key), key, matching});
}

std::optional<PathResolver::Match> PathResolver::Lookup(Directory* directory, const Query& query) {
  const std::string_view name = query.name;
  auto kindOf = [](std::optional<ListedKind> kind) {
    if (kind == ListedKind::kFile) return Kind::kFile;
    if (kind == ListedKind::kDirectory) return Kind::kDirectory;
    return Kind::kOther;
  };
  auto statExact = [&]() -> std::optional<Match> {
    const std::optional<ListedKind> kind = KindAt(JoinSpelling(directory->native, name));
    if (!kind) return std::nullopt;
    return Match{name, kindOf(kind), true};
  };
  const NameMatching::Rule rule = query.matching.rule;
  if (!directory->listed) {
    // An exact name found by stat() may not be the first of several that
    // decode to the same text: such lookups always list.
    if (kKindAtIsExact && strategy_ == Strategy::kStatFirst &&
        rule != NameMatching::Rule::kUnicodeCase) {
      if (auto exact = statExact()) return exact;
    }
    List(directory);
  }
  Listing* listing = directory->listing;
  if (listing == nullptr) {
    // A folder that cannot be listed is looked into by exact name, where
    // the system's own lookup is exact.
    if (!kKindAtIsExact) return std::nullopt;
    return statExact();
  }
  Listing::Slot* item = nullptr;
  bool exact = true;
  switch (rule) {
    case NameMatching::Rule::kAsciiCase:
      item = listing->Find(name, query.hash);
      exact = item != nullptr && listing->Name(*item) == name;
      break;
    case NameMatching::Rule::kExactBytes: item = listing->FindExact(name, query.hash); break;
    case NameMatching::Rule::kUnicodeCase:
      item = listing->FindUnicode(name, query.key, query.hash, query.matching.entryCodePage, &exact)
                 .item;
      break;
  }
  if (item == nullptr) return std::nullopt;
  if (item->kind == Kind::kUnknown) {
    // A symbolic link, or a file system that does not report types: follow it.
    item->kind = kindOf(KindAt(JoinSpelling(directory->native, listing->Name(*item))));
  }
  return Match{listing->Name(*item), item->kind, exact};
}

// The directory that `component`, a name that is not "." or "..", names
// inside `directory`, or nullptr.
PathResolver::Directory* PathResolver::Step(Directory* directory, std::string_view component,
                                            const NameMatching& matching, std::string* spelt,
                                            bool* exact) {
  auto match = Lookup(directory, component, matching);
  if (!match || match->kind != Kind::kDirectory) return nullptr;
  *exact = *exact && match->exact;
  if (spelt != nullptr) spelt->append(match->name).push_back('/');
  return Child(directory, match->name);
}

// The folder that holds `directory`, found by its native path as text.
PathResolver::Directory* PathResolver::ParentOf(Directory* directory) {
  std::string parent = ParentFolderOf(directory->native);
  if (parent == directory->native) return directory;  // a root
  return Child(nullptr, parent);
}

PathResolver::Directory* PathResolver::DirectoryAt(const zelbrin::NativePath& folder) {
  return Child(nullptr, WithoutTrailingSeparators(folder.Spelling()));
}

NativePath PathResolver::PathOf(const Directory* directory, std::string_view shown) {
  return NativePath(NativePath::NativeFromSpelling(directory->native), shown);
}

namespace {

// The rule a lookup under `matching` compares names by: where path texts
// are converted, the system's own comparison of names (Unicode case, as
// the listings spell names in UTF-8) stands in for the ASCII one.
NameMatching EffectiveMatching(const NameMatching& matching) {
  if (kTextsAreConverted && matching.rule == NameMatching::Rule::kAsciiCase) {
    return NameMatching::Unicode(CodePage::kUtf8);
  }
  return matching;
}

// `text` as the listings spell names, for a lookup under `matching`: the
// text itself, or its conversion into `storage`. Texts for the Unicode rule
// are UTF-8 already.
std::string_view SpeltText(std::string_view text, const NameMatching& matching,
                           std::string& storage) {
  if (!kTextsAreConverted || matching.rule == NameMatching::Rule::kUnicodeCase) return text;
  return SpellText(text, storage) ? std::string_view(storage) : text;
}

}  // namespace

bool PathResolver::IsFile(Directory* base, std::string_view relativeText,
                          const NameMatching& givenMatching, std::string* spelt, bool* exact) {
  std::string storage;
  relativeText = SpeltText(relativeText, givenMatching, storage);
  const NameMatching matching = EffectiveMatching(givenMatching);
  const std::vector<std::string_view> components = CollapsedComponents(relativeText, false);
  if (components.empty() || components.back() == "..") return false;
  std::string spelling;
  bool allExact = true;
  Directory* parent =
      Walk(base, std::span(components).first(components.size() - 1), matching, spelling, allExact);
  if (parent == nullptr) return false;
  auto match = Lookup(parent, components.back(), matching);
  if (!match || match->kind != Kind::kFile) return false;
  if (spelt != nullptr) *spelt = spelling.append(match->name);
  if (exact != nullptr) *exact = allExact && match->exact;
  return true;
}

PathResolver::Directory* PathResolver::Walk(
    Directory* base, std::span<const std::string_view> components, const NameMatching& matching,
    std::string& spelt, bool& exact) {
  Directory* folder = base;
  for (size_t i = 0; folder != nullptr && i < components.size(); ++i) {
    if (components[i] == "..") {
      folder = ParentOf(folder);
      spelt.append("../");
    } else {
      folder = Step(folder, components[i], matching, &spelt, &exact);
    }
  }
  return folder;
}

std::optional<PathResolver::FolderAndName> PathResolver::SplitAtFolder(
    std::string_view relativeText) {
  // A text converted whole may not convert the same in two parts.
  if (kTextsAreConverted) return std::nullopt;
  const size_t separator = relativeText.find_last_of("\\/");
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string_view name = relativeText.substr(separator + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return FolderAndName{relativeText.substr(0, separator), name};
}

PathResolver::Directory* PathResolver::FolderOf(Directory* base, std::string_view folderText,
                                                const NameMatching& givenMatching,
                                                std::string& spelt, bool& exact) {
  std::string storage;
  folderText = SpeltText(folderText, givenMatching, storage);
  // The components of a file's text are those of its folder's and its name
  // after them, which collapses nothing.
  const std::vector<std::string_view> components = CollapsedComponents(folderText, false);
  exact = true;
  const NameMatching matching = EffectiveMatching(givenMatching);
  Directory* folder = Walk(base, components, matching, spelt, exact);
  if (folder == nullptr) return nullptr;
  // What IsFileInListing reads for the names to be looked up in it.
  if (matching.rule == NameMatching::Rule::kUnicodeCase) {
    PrepareUnicode(folder, matching.entryCodePage);
  } else {
    List(folder);
  }
  return folder;
}

PathResolver::PreparedName PathResolver::Prepare(std::string_view relativeText) {
  PreparedName name;
  Prepare(relativeText, {}, name);
  return name;
}

void PathResolver::Prepare(std::string_view relativeText, const NameMatching& matching,
                           PreparedName& name, bool keyGiven) {
  name.text = relativeText;
  name.matching = matching;
  name.single = false;
  name.hash = 0;
  name.converted = false;
  if (!keyGiven || matching.rule != NameMatching::Rule::kUnicodeCase) name.key.clear();
  if (relativeText.empty() || relativeText == "." || relativeText == ".." ||
      byte_scan::HasAnyOf(relativeText, '\\', '/')) {
    return;
  }
  if (SpeltText(relativeText, matching, name.spelling).data() != relativeText.data()) {
    name.converted = true;
    const std::string_view spelt = name.spelling;
    if (spelt.empty() || spelt == "." || spelt == ".." || byte_scan::HasAnyOf(spelt, '\\', '/')) {
      return;
    }
  }
  const NameMatching effective = EffectiveMatching(matching);
  if (effective.rule == NameMatching::Rule::kUnicodeCase) {
    // Only a caller that looks up by the Unicode rule itself hands in a key.
    if (!keyGiven || matching.rule != NameMatching::Rule::kUnicodeCase) {
      name.key.clear();
      AppendUpperCase(name.LookupText(), name.key);
    }
    name.hash = FoldedHash(name.key);
  } else {
    name.hash = FoldedHash(name.LookupText());
  }
  name.single = true;
}

bool PathResolver::IsFile(Directory* base, const PreparedName& name, std::string* spelt,
                          bool* exact) {
  if (!name.single) return IsFile(base, name.text, name.matching, spelt, exact);
  auto match =
      Lookup(base, Query{name.LookupText(), name.hash, name.key, EffectiveMatching(name.matching)});
  if (!match || match->kind != Kind::kFile) return false;
  if (spelt != nullptr) spelt->assign(match->name);
  if (exact != nullptr) *exact = match->exact;
  return true;
}

std::optional<bool> PathResolver::IsFileInListing(Directory* base, const PreparedName& name,
                                                  std::string* spelt, bool* exact) {
  std::string_view listed;
  const std::optional<bool> answer = IsFileInListingSpelt(base, name, listed, exact);
  if (answer.value_or(false) && spelt != nullptr) spelt->assign(listed);
  return answer;
}

std::optional<bool> PathResolver::IsFileInListingSpelt(Directory* base, const PreparedName& name,
                                                       std::string_view& spelt, bool* exact) {
  if (!name.single || !base->listed) return std::nullopt;
  Listing* listing = base->listing;
  if (listing == nullptr) return std::nullopt;
  Listing::Found found;
  bool exactMatch = true;
  const std::string_view text = name.LookupText();
  const NameMatching matching = EffectiveMatching(name.matching);
  const auto fromListing = [&](Listing::Slot* item) {
    return item == nullptr ? Listing::Found{}
                           : Listing::Found{item, listing->Name(*item), item->kind};
  };
  switch (matching.rule) {
    case NameMatching::Rule::kAsciiCase:
      found = fromListing(listing->Find(text, name.hash));
      exactMatch = found.item != nullptr && found.name == text;
      break;
    case NameMatching::Rule::kExactBytes:
      found = fromListing(listing->FindExact(text, name.hash));
      break;
    case NameMatching::Rule::kUnicodeCase:
      if (!listing->UnicodeReady(matching.entryCodePage)) return std::nullopt;
      found = listing->FindUnicode(text, name.key, name.hash, matching.entryCodePage, &exactMatch);
      break;
  }
  if (found.item == nullptr) return false;
  if (found.kind == Kind::kUnknown) return std::nullopt;
  if (found.kind != Kind::kFile) return false;
  spelt = found.name;
  if (exact != nullptr) *exact = exactMatch;
  return true;
}

void PathResolver::Prefetch(Directory* base, const PreparedName& name, int stage) {
  if (!name.single || base->listing == nullptr) return;
  if (EffectiveMatching(name.matching).rule != NameMatching::Rule::kUnicodeCase) {
    base->listing->Prefetch(name.hash, stage > 0);
  } else if (base->listing->utf8Index) {
    base->listing->utf8Index->Prefetch(name.hash, stage > 0);
  }
}

void PathResolver::PrepareUnicode(Directory* directory, CodePage codePage) {
  if (List(directory) == 0 && directory->listing != nullptr) {
    directory->listing->PrepareUnicode(codePage);
  }
}

ResolvedPath PathResolver::Resolve(PathText text) {
  std::string storage;
  const std::string_view pathText = SpeltText(text.Bytes(), {}, storage);
  const TextStart start = StartOf(pathText);
  return ResolveFrom(Child(nullptr, start.spelling), pathText.substr(start.length), start.absolute,
                     std::string(text.Bytes()), EffectiveMatching({}));
}

ResolvedPath PathResolver::ResolveBelow(const zelbrin::NativePath& folder, PathText relativeText,
                                        const NameMatching& matching) {
  std::string storage;
  const std::string_view pathText = SpeltText(relativeText.Bytes(), matching, storage);
  return ResolveFrom(DirectoryAt(folder), pathText, false,
                     folder.Shown() + kNativeSeparator + std::string(relativeText.Bytes()),
                     EffectiveMatching(matching));
}

ResolvedPath PathResolver::ResolveFrom(Directory* directory, std::string_view pathText,
                                       bool absolute, const std::string& shown,
                                       const NameMatching& matching) {
  std::string native = directory->native;
  EntryKind kind = EntryKind::kDirectory;
  for (std::string_view component : CollapsedComponents(pathText, absolute)) {
    std::string_view spelling = component;
    if (directory == nullptr) {
      kind = EntryKind::kNone;       // below something that is not a directory
    } else if (component == "..") {  // climbs above where a relative text starts
      directory = ParentOf(directory);
      native = directory->native;
      continue;
    } else {
      auto match = Lookup(directory, component, matching);
      kind = !match                            ? EntryKind::kNone
             : match->kind == Kind::kFile      ? EntryKind::kFile
             : match->kind == Kind::kDirectory ? EntryKind::kDirectory
                                               : EntryKind::kOther;
      if (match) spelling = match->name;
      directory = kind == EntryKind::kDirectory ? Child(directory, match->name) : nullptr;
    }
    native = JoinSpelling(native, spelling);
  }
  if (native.size() > 2 && native[0] == '.' && native[1] == kNativeSeparator) native.erase(0, 2);
  if (!pathText.empty() && IsPathSeparator(pathText.back())) {
    // "name\" names a directory only.
    if (kind != EntryKind::kDirectory) kind = EntryKind::kNone;
    if (native.back() != kNativeSeparator) native += kNativeSeparator;
  }
  return {zelbrin::NativePath(NativePath::NativeFromSpelling(native), shown), kind};
}

ResolvedPath ResolvePath(PathText text) { return PathResolver().Resolve(text); }

}  // namespace zelbrin
