#include "core/findings.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/code_page.h"
#include "platform/large_allocator.h"

namespace zelbrin {
namespace {

bool EndsWithBmp(std::string_view name) {
  return name.size() >= kSpriteExtension.size() &&
         EqualsIgnoringAsciiCase(name.substr(name.size() - kSpriteExtension.size()),
                                 kSpriteExtension);
}

// A byte of a file's pieces, where '\\' stands for '/'.
char PathByte(char c) { return c == '\\' ? '/' : c; }

// A hash of the path that `pieces` make, '\\' taken as '/', the same for
// any split of the same path: the path's last ".bmp" is hashed apart from
// the rest, which is hashed whole (word at a time) unless it holds a '\\'.
uint64_t PathHash(std::array<std::string_view, 2> pieces) {
  std::string_view head = pieces[0];
  std::string_view tail = pieces[1];
  std::string joined;
  const bool backslash = head.find('\\') != std::string_view::npos;
  if (backslash || (!tail.empty() && tail != kSpriteExtension)) {
    joined.assign(head).append(tail);
    std::replace(joined.begin(), joined.end(), '\\', '/');
    head = joined;
    tail = {};
  }
  if (tail.empty() && head.ends_with(kSpriteExtension)) {
    tail = head.substr(head.size() - kSpriteExtension.size());
    head.remove_suffix(kSpriteExtension.size());
  }
  const std::hash<std::string_view> hash;
  return hash(head) * 0x9E3779B97F4A7C15ULL ^ hash(tail);
}

bool SamePath(std::array<std::string_view, 2> pieces, std::string_view path) {
  if (pieces[0].size() + pieces[1].size() != path.size()) return false;
  size_t at = 0;
  for (const std::string_view piece : pieces) {
    for (const char c : piece) {
      if (PathByte(c) != path[at++]) return false;
    }
  }
  return true;
}

// The files that found entries resolve to, by their paths below the items
// folder: a hash index of entry numbers, so that a million found entries
// cost four bytes each rather than a string each.
class UsedFiles {
 public:
  explicit UsedFiles(const SpriteSearch& search) : search_(search) {
    size_t capacity = 16;
    while (capacity < search.FoundCount() * 2) capacity *= 2;
    slots_.assign(capacity, 0);
    mask_ = capacity - 1;
    for (size_t i = 0; i < search.size(); ++i) {
      if (!search.Found(i)) continue;
      size_t at = PathHash(search.FilePieces(i)) & mask_;
      while (slots_[at] != 0) at = (at + 1) & mask_;
      slots_[at] = static_cast<uint32_t>(i + 1);
    }
  }

  bool Contains(std::string_view path) const {
    for (size_t at = PathHash({path, {}}) & mask_; slots_[at] != 0; at = (at + 1) & mask_) {
      if (SamePath(search_.FilePieces(slots_[at] - 1), path)) return true;
    }
    return false;
  }

 private:
  const SpriteSearch& search_;
  std::vector<uint32_t, LargeAllocator<uint32_t>> slots_;  // entry + 1; 0 is free
  size_t mask_ = 0;
};

}  // namespace

std::vector<std::string> FindOrphanBitmaps(const SpriteSearch& search, const FolderTree& tree) {
  const UsedFiles used(search);
  std::vector<std::string> orphans;
  for (size_t k = 0; k < tree.size(); ++k) {
    const std::string_view path = tree.Path(k);
    if (EndsWithBmp(path) && !used.Contains(path)) orphans.emplace_back(path);
  }
  std::sort(orphans.begin(), orphans.end());
  return orphans;
}

std::vector<std::string> FindOrphanBitmaps(const SpriteSearch& search, const NativePath& folder) {
  return FindOrphanBitmaps(search, FolderTree(folder));
}

std::string CaseVariantNote(const SpriteSearch& search, const FolderTree& tree, size_t i) {
  if (search.Status(i) != SpriteStatus::kCaseMismatch) return {};
  std::optional<CodePage> codePage;
  if (const DecodedTexts* decoded = search.Decoded()) codePage = decoded->codePage;
  const std::vector<std::string_view> variants = tree.CaseVariants(search.File(i), codePage);
  if (variants.size() < 2) return {};
  std::string note = std::to_string(variants.size()) + " files differ only in case: ";
  for (size_t k = 0; k < variants.size(); ++k) {
    if (k > 0) note += ", ";
    note += variants[k];
  }
  return note;
}

namespace {

// The image extensions a missing bitmap may have been saved with instead,
// in the order they are suggested.
constexpr std::string_view kOtherExtensions[] = {".png", ".jpg", ".tga", ".gif", ".dds"};

uint64_t TextHash(std::string_view text) { return std::hash<std::string_view>()(text); }

uint32_t ShortHash(std::string_view text) {
  const uint64_t hash = TextHash(text);
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// The key of a name in a folder, hashed without being built.
uint32_t InFolder(std::string_view folder, std::string_view name) {
  const uint64_t hash = (TextHash(folder) * 0x9E3779B97F4A7C15ULL) ^ TextHash(name);
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// Polynomial hashes of a folder and a name, so that the name with any one
// byte dropped hashes without being built.
constexpr uint64_t kBase = 0x100000001b3ULL;

uint64_t FolderSeed(std::string_view folder) { return TextHash(folder) * 0x9E3779B97F4A7C15ULL; }

// Calls `visit` with the hash of `name` in `folder` and then with the
// hash of each of its one-byte deletions.
template <typename Visit>
void NearHashes(std::string_view folder, std::string_view name, Visit visit) {
  const size_t n = name.size();
  // Names are short: their sums fit the stack, and only a long one
  // takes the heap.
  constexpr size_t kOnStack = 256;
  uint64_t prefixOnStack[kOnStack + 1], powerOnStack[kOnStack + 1];
  std::vector<uint64_t> prefixOnHeap, powerOnHeap;
  uint64_t* prefix = prefixOnStack;
  uint64_t* power = powerOnStack;
  if (n > kOnStack) {
    prefixOnHeap.resize(n + 1);
    powerOnHeap.resize(n + 1);
    prefix = prefixOnHeap.data();
    power = powerOnHeap.data();
  }
  prefix[0] = 0;
  power[0] = 1;
  for (size_t i = 0; i < n; ++i) {
    prefix[i + 1] = prefix[i] * kBase + static_cast<unsigned char>(name[i]);
    power[i + 1] = power[i] * kBase;
  }
  const uint64_t seed = FolderSeed(folder);
  auto finish = [seed](uint64_t hash, size_t length) {
    const uint64_t mixed = (hash ^ seed ^ length) * 0xBF58476D1CE4E5B9ULL;
    return static_cast<uint32_t>(mixed >> 32);
  };
  visit(finish(prefix[n], n));
  for (size_t i = 0; i < n; ++i) {
    // The bytes before i, shifted past the ones after it, and those after.
    const uint64_t after = prefix[n] - prefix[i + 1] * power[n - i - 1];
    visit(finish(prefix[i] * power[n - i - 1] + after, n - 1));
  }
}

// Whether `a` and `b` differ by one byte added, dropped or changed, or by
// two neighbouring bytes swapped.
bool OneEditApart(std::string_view a, std::string_view b) {
  if (a == b) return false;
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  if (a.size() < b.size()) return a.substr(i) == b.substr(i + 1);
  if (a.substr(i + 1) == b.substr(i + 1)) return true;  // one byte changed
  return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
         a.substr(i + 2) == b.substr(i + 2);
}

// `name` without the trailing spaces and dots that Windows drops: those of
// the name, then those of the part before its extension.
std::string Squeezed(std::string_view name) {
  const auto trimmed = [](std::string_view text) {
    const size_t end = text.find_last_not_of(" .");
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  };
  name = trimmed(name);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::string(name);
  return std::string(trimmed(name.substr(0, dot))).append(name.substr(dot));
}

// The name up to its last '.', or all of it.
std::string_view StemOf(std::string_view name) { return name.substr(0, name.rfind('.')); }

}  // namespace

MissingHints::MissingHints(const FolderTree& tree, std::optional<CodePage> codePage)
    : tree_(tree), codePage_(codePage) {
  if (codePage_) decoder_.emplace(*codePage_);
  byStem_.Reserve(tree.size());
  byName_.Reserve(tree.size());
  bySqueezed_.Reserve(tree.size());
  byComposed_.Reserve(tree.size());
  for (size_t k = 0; k < tree.size(); ++k) {
    folders_.push_back(Fold(tree.FolderOf(k)));
    names_.push_back(Fold(tree.NameOf(k)));
    const auto file = static_cast<uint32_t>(k);
    byStem_.Add(InFolder(folders_[k], StemOf(names_[k])), file);
    byName_.Add(ShortHash(names_[k]), file);
    bySqueezed_.Add(InFolder(folders_[k], Squeezed(names_[k])), file);
    if (!IsAscii(names_[k])) {
      byComposed_.Add(InFolder(folders_[k], ComposedForm(names_[k])), file);
    }
  }
  size_t keys = 0;
  for (const std::string& name : names_) keys += name.size() + 1;
  near_.Reserve(keys);
  for (size_t k = 0; k < names_.size(); ++k) {
    NearHashes(folders_[k], names_[k],
               [&](uint32_t hash) { near_.Add(hash, static_cast<uint32_t>(k)); });
  }
}

MissingHints::MissingHints(const FolderTree& tree, const SpriteSearch& search)
    : MissingHints(tree, search.Decoded() ? std::optional<CodePage>(search.Decoded()->codePage)
                                          : std::nullopt) {}

std::string MissingHints::Fold(std::string_view text) const {
  return FoldedName(text, decoder_ ? &*decoder_ : nullptr);
}

std::string MissingHints::For(std::string_view lookedUp) const {
  // The folder and the file the text names, as the resolver reads it.
  std::vector<std::string_view> components;
  for (size_t at = 0; at <= lookedUp.size();) {
    const size_t end = std::min(lookedUp.find_first_of("\\/", at), lookedUp.size());
    const std::string_view component = lookedUp.substr(at, end - at);
    if (component == "..") {
      if (components.empty()) return {};  // above the items folder
      components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    at = end + 1;
  }
  if (components.empty()) return {};
  std::string folder;
  for (size_t c = 0; c + 1 < components.size(); ++c) {
    if (c > 0) folder.push_back('/');
    folder.append(Fold(components[c]));
  }
  const std::string name = Fold(components.back());

  const auto hint = [this](uint32_t file) {
    return "did you mean " + std::string(tree_.Path(file)) + "?";
  };

  // The same name with another image extension in the same folder.
  std::optional<std::pair<size_t, std::string_view>> best;  // extension rank, path
  const std::string_view stem = StemOf(name);
  byStem_.ForEach(InFolder(folder, stem), [&](uint32_t file) {
    if (folders_[file] != folder || StemOf(names_[file]) != stem) return;
    const std::string_view extension = std::string_view(names_[file]).substr(stem.size());
    for (size_t rank = 0; rank < std::size(kOtherExtensions); ++rank) {
      if (!EqualsIgnoringAsciiCase(extension, kOtherExtensions[rank])) continue;
      const std::pair<size_t, std::string_view> found{rank, tree_.Path(file)};
      if (!best || found < *best) best = found;
    }
  });
  if (best) return "did you mean " + std::string(best->second) + "?";

  // The same file in another folder below the items folder.
  std::optional<uint32_t> elsewhere;
  byName_.ForEach(ShortHash(name), [&](uint32_t file) {
    if (names_[file] != name || folders_[file] == folder) return;
    if (!elsewhere || tree_.Path(file) < tree_.Path(*elsewhere)) elsewhere = file;
  });
  if (elsewhere) return hint(*elsewhere);

  // A name that differs only by normalisation, or by trailing spaces or dots.
  std::optional<uint32_t> alike;
  const auto take = [&](uint32_t file) {
    if (!alike || tree_.Path(file) < tree_.Path(*alike)) alike = file;
  };
  const std::string squeezedName = Squeezed(name);
  bySqueezed_.ForEach(InFolder(folder, squeezedName), [&](uint32_t file) {
    if (folders_[file] == folder && names_[file] != name && Squeezed(names_[file]) == squeezedName)
      take(file);
  });
  if (!IsAscii(name)) {
    const std::string composedName = ComposedForm(name);
    byComposed_.ForEach(InFolder(folder, composedName), [&](uint32_t file) {
      if (folders_[file] == folder && names_[file] != name &&
          ComposedForm(names_[file]) == composedName)
        take(file);
    });
  }
  if (alike) return hint(*alike);

  // A name one edit away in the same folder: it shares the hash of the
  // name or of one of its one-byte deletions with the missing name.
  // The slots are far apart in memory: all are asked for before any is read.
  std::vector<uint32_t> hashes;
  hashes.reserve(name.size() + 1);
  NearHashes(folder, name, [&](uint32_t hash) {
    hashes.push_back(hash);
    near_.Prefetch(hash);
  });
  std::optional<uint32_t> nearest;
  for (const uint32_t hash : hashes) {
    near_.ForEach(hash, [&](uint32_t file) {
      if (folders_[file] != folder || !OneEditApart(names_[file], name)) return;
      if (!nearest || tree_.Path(file) < tree_.Path(*nearest)) nearest = file;
    });
  }
  if (nearest) return hint(*nearest);
  return {};
}

}  // namespace zelbrin

namespace zelbrin {

Findings::Findings(const SpriteSearch& search) {
  for (size_t i = 0; i < search.size(); ++i) AddNote(i, {}, search);
}

Findings::Findings(const SpriteSearch& search, const FolderTree& tree, bool orphans) {
  std::optional<MissingHints> hints;
  if (search.MissingCount() > 0) hints.emplace(tree, search);
  const DecodedTexts* decoded = search.Decoded();
  std::string lookedUp;
  for (size_t i = 0; i < search.size(); ++i) {
    std::string note;
    switch (search.Status(i)) {
      case SpriteStatus::kFound: break;
      case SpriteStatus::kCaseMismatch: note = CaseVariantNote(search, tree, i); break;
      case SpriteStatus::kMissing:
        // A name that was not valid in the code page was looked up by its
        // bytes, and so is its hint.
        AssignSpriteFileName(lookedUp, decoded != nullptr && decoded->badName[i]
                                           ? search.Table().SpriteNameList[i]
                                           : search.SpriteNameText(i));
        note = hints->For(lookedUp);
        break;
    }
    AddNote(i, std::move(note), search);
  }
  if (orphans) {
    orphansListed_ = true;
    orphans_ = FindOrphanBitmaps(search, tree);
  }
}

Findings Findings::Of(const SpriteSearch& search, const std::optional<NativePath>& folder,
                      bool orphans) {
  const bool needsTree = search.MissingCount() > 0 || search.CaseMismatchCount() > 0 || orphans;
  if (!folder || !needsTree) {
    Findings findings(search);
    findings.orphansListed_ = orphans;
    return findings;
  }
  return Findings(search, FolderTree(*folder), orphans);
}

void Findings::AddNote(size_t i, std::string note, const SpriteSearch& search) {
  if (const uint32_t line = search.Duplicates().FirstLineOf(i); line != 0) {
    if (!note.empty()) note += "; ";
    note += "id also on line " + std::to_string(line);
  }
  if (note.empty()) return;
  // A hint names a file as the folders spell it; read in a code page, a
  // name that is not UTF-8 holds the code page's bytes, shown decoded.
  if (const DecodedTexts* decoded = search.Decoded(); decoded != nullptr && !IsValidUtf8(note)) {
    std::string shown;
    TextDecoder(decoded->codePage).Decode(note, shown);
    note = std::move(shown);
  }
  noteEntries_.push_back(static_cast<uint32_t>(i));
  notes_.push_back(note);
}

std::string_view Findings::Note(size_t i) const {
  const auto at = std::lower_bound(noteEntries_.begin(), noteEntries_.end(), i);
  if (at == noteEntries_.end() || *at != i) return {};
  return notes_[static_cast<size_t>(at - noteEntries_.begin())];
}

}  // namespace zelbrin
