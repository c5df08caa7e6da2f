#include "platform/path_resolver.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "platform/byte_scan.h"
#include "platform/large_allocator.h"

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
  uint64_t h = 0x243F6A8885A308D3ULL ^ text.size();
  byte_scan::ForEachWord(text, [&h](uint64_t word) {
    h = (h ^ FoldAscii8(word)) * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 29;
  });
  h *= 0xBF58476D1CE4E5B9ULL;
  return static_cast<uint32_t>(h >> 32);
}

bool EqualsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::string Join(const std::string& directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path = directory;
  if (path != "/") path.push_back('/');
  path.append(name);
  return path;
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

}  // namespace

enum class PathResolver::Kind : unsigned char { kUnknown, kFile, kDirectory, kOther };

struct PathResolver::Match {
  std::string_view name;  // as spelt on disk
  Kind kind;
};

class PathResolver::Directory {
 public:
  explicit Directory(std::string nativePath) : native(std::move(nativePath)) {}

  // One entry of the listing, kept in the hash table itself so that a probe
  // touches one slot and then the name's bytes.
  struct Slot {
    uint32_t hash;
    uint32_t offset;  // of the name in `names`
    uint32_t length;  // 0 marks a free slot: no entry has an empty name
    Kind kind;
  };

  std::string_view Name(const Slot& slot) const {
    return std::string_view(names).substr(slot.offset, slot.length);
  }

  // Reads the whole directory into the index; a directory that cannot be
  // listed (search right without read right) is then looked into by exact
  // name only.
  void List() {
    listed = true;
    DIR* stream = ::opendir(native.c_str());
    if (stream == nullptr) return;
    listable = true;
    std::vector<Slot> entries;
    while (struct dirent* entry = ::readdir(stream)) {
      std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      Kind kind = Kind::kOther;
      switch (entry->d_type) {
        case DT_REG: kind = Kind::kFile; break;
        case DT_DIR: kind = Kind::kDirectory; break;
        case DT_LNK:
        case DT_UNKNOWN: kind = Kind::kUnknown; break;
        default: break;
      }
      entries.push_back({FoldedHash(name), static_cast<uint32_t>(names.size()),
                         static_cast<uint32_t>(name.size()), kind});
      names.append(name);
    }
    ::closedir(stream);
    size_t capacity = 16;
    while (capacity < entries.size() * 2) capacity *= 2;
    slots.assign(capacity, Slot{0, 0, 0, Kind::kOther});
    mask = capacity - 1;
    for (const Slot& entry : entries) {
      size_t slot = entry.hash & mask;
      while (slots[slot].length != 0) slot = (slot + 1) & mask;
      slots[slot] = entry;
    }
  }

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
    if (slots.empty()) return;
    const Slot& slot = slots[hash & mask];
    if (!slotArrived) {
      __builtin_prefetch(&slot);
    } else if (slot.length != 0) {
      __builtin_prefetch(names.data() + slot.offset);
    }
  }

  std::string native;
  bool listed = false;
  bool listable = false;
  std::string names;
  std::vector<Slot, LargeAllocator<Slot>> slots;
  size_t mask = 0;
};

PathResolver::PathResolver(Strategy strategy) : strategy_(strategy) {}
PathResolver::~PathResolver() = default;

const std::string& PathResolver::NativeOf(const Directory* directory) { return directory->native; }

PathResolver::Directory* PathResolver::Start(std::string_view pathText) {
  bool absolute = !pathText.empty() && IsPathSeparator(pathText.front());
  return Child(nullptr, absolute ? "/" : ".");
}

// The directory at `name` inside `parent` (or the start directory named by
// `name` when there is no parent); its existence is the caller's business.
PathResolver::Directory* PathResolver::Child(Directory* parent, std::string_view name) {
  std::string native = parent == nullptr ? std::string(name) : Join(parent->native, name);
  auto found = directories_.find(native);
  if (found != directories_.end()) return found->second.get();
  auto directory = std::make_unique<Directory>(native);
  Directory* result = directory.get();
  directories_.emplace(std::move(native), std::move(directory));
  return result;
}

std::optional<PathResolver::Match> PathResolver::Lookup(Directory* directory,
                                                        std::string_view name) {
  return Lookup(directory, name, FoldedHash(name));
}

std::optional<PathResolver::Match> PathResolver::Lookup(Directory* directory, std::string_view name,
                                                        uint32_t hash) {
  auto kindOf = [](const struct stat& info) {
    if (S_ISREG(info.st_mode)) return Kind::kFile;
    if (S_ISDIR(info.st_mode)) return Kind::kDirectory;
    return Kind::kOther;
  };
  auto statExact = [&]() -> std::optional<Match> {
    struct stat info {};
    if (::stat(Join(directory->native, name).c_str(), &info) != 0) return std::nullopt;
    return Match{name, kindOf(info)};
  };
  if (!directory->listed) {
    if (strategy_ == Strategy::kStatFirst) {
      if (auto exact = statExact()) return exact;
    }
    directory->List();
  }
  if (!directory->listable) return statExact();
  Directory::Slot* item = directory->Find(name, hash);
  if (item == nullptr) return std::nullopt;
  if (item->kind == Kind::kUnknown) {
    // A symbolic link, or a file system that does not report types: follow it.
    struct stat info {};
    item->kind = ::stat(Join(directory->native, directory->Name(*item)).c_str(), &info) == 0
                     ? kindOf(info)
                     : Kind::kOther;
  }
  return Match{directory->Name(*item), item->kind};
}

PathResolver::Directory* PathResolver::WalkToParent(Directory* base, std::string_view text,
                                                    std::string_view* last) {
  size_t cut = text.size();
  while (cut > 0 && !IsPathSeparator(text[cut - 1])) --cut;
  if (cut == 0) {  // a single component: nothing to walk
    *last = text;
    return base;
  }
  *last = text.substr(cut);
  --cut;
  std::string_view parents = text.substr(0, cut);
  size_t at = 0;
  std::string_view component;
  while (base != nullptr && NextComponent(parents, &at, &component)) base = Step(base, component);
  return base;
}

// The directory that `component` names inside `directory`, or nullptr.
PathResolver::Directory* PathResolver::Step(Directory* directory, std::string_view component) {
  if (component == ".") return directory;
  if (component == "..") return Child(directory, "..");
  auto match = Lookup(directory, component);
  if (!match || match->kind != Kind::kDirectory) return nullptr;
  return Child(directory, match->name);
}

PathResolver::Directory* PathResolver::DirectoryAt(const zelbrin::NativePath& folder) {
  std::string_view native = folder.Native();
  while (native.size() > 1 && native.back() == '/') native.remove_suffix(1);
  return Child(nullptr, native);
}

bool PathResolver::IsFile(Directory* base, std::string_view relativeText) {
  std::string_view last;
  Directory* parent = WalkToParent(base, relativeText, &last);
  if (parent == nullptr || last.empty() || last == "." || last == "..") return false;
  auto match = Lookup(parent, last);
  return match && match->kind == Kind::kFile;
}

PathResolver::PreparedName PathResolver::Prepare(std::string_view relativeText) {
  PreparedName name{relativeText};
  if (relativeText.empty() || relativeText == "." || relativeText == ".." ||
      byte_scan::HasAnyOf(relativeText, '\\', '/')) {
    return name;
  }
  name.hash = FoldedHash(relativeText);
  name.single = true;
  return name;
}

bool PathResolver::IsFile(Directory* base, const PreparedName& name) {
  if (!name.single) return IsFile(base, name.text);
  auto match = Lookup(base, name.text, name.hash);
  return match && match->kind == Kind::kFile;
}

void PathResolver::Prefetch(Directory* base, const PreparedName& name, int stage) {
  if (name.single && base->listed) base->Prefetch(name.hash, stage > 0);
}

void PathResolver::List(Directory* directory) {
  if (!directory->listed) directory->List();
}

ResolvedPath PathResolver::Resolve(PathText text) {
  const std::string_view pathText = text.Bytes();
  Directory* directory = Start(pathText);
  std::string native = directory->native;
  EntryKind kind = EntryKind::kDirectory;
  size_t at = 0;
  std::string_view component;
  while (NextComponent(pathText, &at, &component)) {
    std::string_view spelling = component;
    if (directory == nullptr) {
      kind = EntryKind::kNone;  // below something that is not a directory
    } else if (component == "." || component == "..") {
      directory = Step(directory, component);
    } else {
      auto match = Lookup(directory, component);
      kind = !match                            ? EntryKind::kNone
             : match->kind == Kind::kFile      ? EntryKind::kFile
             : match->kind == Kind::kDirectory ? EntryKind::kDirectory
                                               : EntryKind::kOther;
      if (match) spelling = match->name;
      directory = kind == EntryKind::kDirectory ? Child(directory, match->name) : nullptr;
    }
    native = Join(native, spelling);
  }
  if (native.size() > 2 && native.starts_with("./")) native.erase(0, 2);
  if (!pathText.empty() && IsPathSeparator(pathText.back())) {
    // "name\" names a directory only.
    if (kind != EntryKind::kDirectory) kind = EntryKind::kNone;
    if (native.back() != '/') native += '/';
  }
  return {zelbrin::NativePath(std::move(native), pathText), kind};
}

ResolvedPath ResolvePath(PathText text) { return PathResolver().Resolve(text); }

}  // namespace zelbrin
