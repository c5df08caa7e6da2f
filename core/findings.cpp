#include "core/findings.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <numeric>
#include <string_view>
#include <utility>

#include "core/in_turns.h"
#include "platform/byte_scan.h"
#include "platform/code_page.h"
#include "platform/large_allocator.h"

namespace zelbrin {
namespace {

bool EndsWithBmp(std::string_view name) {
  return name.size() >= kSpriteExtension.size() &&
         EqualsIgnoringAsciiCase(name.substr(name.size() - kSpriteExtension.size()),
                                 kSpriteExtension);
}

// Whether `text` is ".bmp" exactly, tested as one word rather than by a
// call: every found entry asks it.
bool IsSpriteExtension(std::string_view text) {
  static_assert(kSpriteExtension.size() == 4);
  if (text.size() != 4) return false;
  uint32_t word, extension;
  std::memcpy(&word, text.data(), 4);
  std::memcpy(&extension, kSpriteExtension.data(), 4);
  return word == extension;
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
  const bool backslash = byte_scan::HasAnyOf(head, '\\');
  if (backslash || (!tail.empty() && !IsSpriteExtension(tail))) {
    joined.assign(head).append(tail);
    std::replace(joined.begin(), joined.end(), '\\', '/');
    head = joined;
    tail = {};
  }
  if (tail.empty() && head.size() >= 4 && IsSpriteExtension(head.substr(head.size() - 4))) {
    tail = head.substr(head.size() - kSpriteExtension.size());
    head.remove_suffix(kSpriteExtension.size());
  }
  // The tail is now ".bmp" or nothing.
  static const uint64_t kExtensionHash = byte_scan::WordHash(kSpriteExtension);
  static const uint64_t kNoExtensionHash = byte_scan::WordHash({});
  return byte_scan::WordHash(head) * 0x9E3779B97F4A7C15ULL ^
         (tail.empty() ? kNoExtensionHash : kExtensionHash);
}

bool SamePath(std::array<std::string_view, 2> pieces, std::string_view path) {
  if (pieces[0].size() + pieces[1].size() != path.size()) return false;
  if (!byte_scan::HasAnyOf(pieces[0], '\\') && !byte_scan::HasAnyOf(pieces[1], '\\')) {
    return path.starts_with(pieces[0]) && path.ends_with(pieces[1]);
  }
  size_t at = 0;
  for (const std::string_view piece : pieces) {
    for (const char c : piece) {
      if (PathByte(c) != path[at++]) return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::string> FindOrphanBitmaps(const SpriteSearch& search, const FolderTree& tree) {
  // The tree's bitmaps in a hash index by path; each found entry marks the
  // one it resolves to. A slot of eight bytes holds a bitmap's index plus
  // one in its low bits (0: free) and the rest of its path's hash above, so
  // that an entry is told from the others without reading the path, which
  // is read only the first time a bitmap is marked, and the index stays
  // small enough for the cache to hold much of it.
  std::vector<uint32_t> bitmaps;
  for (size_t k = 0; k < tree.size(); ++k) {
    if (EndsWithBmp(tree.Path(k))) bitmaps.push_back(static_cast<uint32_t>(k));
  }
  const auto indexBits = static_cast<unsigned>(std::bit_width(bitmaps.size()));
  const uint64_t indexMask = (uint64_t{1} << indexBits) - 1;
  const auto tagOf = [indexMask](uint64_t hash) { return hash & ~indexMask; };
  size_t capacity = 16;
  while (capacity < bitmaps.size() * 2) capacity *= 2;
  const size_t mask = capacity - 1;
  std::vector<uint64_t, LargeAllocator<uint64_t>> slots(capacity, 0);
  for (size_t b = 0; b < bitmaps.size(); ++b) {
    const uint64_t hash = PathHash({tree.Path(bitmaps[b]), {}});
    size_t at = hash & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = tagOf(hash) | (b + 1);
  }
  // The found entries mark their bitmaps in runs that threads take in
  // turn, in marks they share: a bitmap's path is read once it is marked by
  // any thread, not once by each.
  std::vector<std::atomic<uint8_t>> used(bitmaps.size());
  const Runs runs(search.size(), size_t{1} << 16);
  InTurns(runs.size(), [&](const auto& next) {
    const auto mark = [&](std::array<std::string_view, 2> pieces, uint64_t hash) {
      for (size_t at = hash & mask; slots[at] != 0; at = (at + 1) & mask) {
        if ((slots[at] & ~indexMask) != tagOf(hash)) continue;
        const size_t b = (slots[at] & indexMask) - 1;
        // A mark already made is only read: a bitmap that many entries use
        // is not written again and again by every thread.
        if (used[b].load(std::memory_order_relaxed) != 0) return;
        if (SamePath(pieces, tree.Path(bitmaps[b]))) {
          used[b].store(1, std::memory_order_relaxed);
          return;
        }
      }
    };
    // The slots are far apart in memory: each is asked for a few entries
    // before it is read.
    constexpr size_t kAhead = 8;
    struct Pending {
      std::array<std::string_view, 2> pieces;
      uint64_t hash;
    };
    for (size_t run = next(); run < runs.size(); run = next()) {
      std::array<Pending, kAhead> pending{};
      size_t pendingCount = 0;
      size_t speltAt = 0;
      for (size_t i = runs.Begin(run); i < runs.End(run); ++i) {
        if (!search.Found(i)) continue;
        const std::array<std::string_view, 2> pieces = search.FilePieces(i, speltAt);
        const uint64_t hash = PathHash(pieces);
        __builtin_prefetch(&slots[hash & mask]);
        Pending& oldest = pending[pendingCount % kAhead];
        if (pendingCount >= kAhead) mark(oldest.pieces, oldest.hash);
        oldest = {pieces, hash};
        ++pendingCount;
      }
      for (size_t k = pendingCount > kAhead ? pendingCount - kAhead : 0; k < pendingCount; ++k) {
        mark(pending[k % kAhead].pieces, pending[k % kAhead].hash);
      }
    }
  });
  std::vector<std::string> orphans;
  for (size_t b = 0; b < bitmaps.size(); ++b) {
    if (used[b].load(std::memory_order_relaxed) == 0) orphans.emplace_back(tree.Path(bitmaps[b]));
  }
  std::sort(orphans.begin(), orphans.end());
  return orphans;
}

std::vector<std::string> FindOrphanBitmaps(const SpriteSearch& search, const NativePath& folder) {
  return FindOrphanBitmaps(search, FolderTree(folder));
}

namespace {

// The note of a file found only by ignoring case, `file` as File() gives it.
std::string VariantsNote(const MissingHints& hints, std::string_view file) {
  const std::vector<std::string_view> variants = hints.CaseVariants(file);
  if (variants.size() < 2) return {};
  std::string note = std::to_string(variants.size()) + " files differ only in case: ";
  for (size_t k = 0; k < variants.size(); ++k) {
    if (k > 0) note += ", ";
    note += hints.Shown(variants[k]);
  }
  return note;
}

}  // namespace

std::string CaseVariantNote(const SpriteSearch& search, const MissingHints& hints, size_t i) {
  if (search.Status(i) != SpriteStatus::kCaseMismatch) return {};
  if (!hints.MayHaveCaseVariants(search.FilePieces(i))) return {};
  return VariantsNote(hints, search.File(i));
}

namespace {

constexpr uint64_t kPolyBase = 0x100000001b3ULL;
// Names up to this many bytes hash with the powers below and keep their
// sums in place; only a longer one takes the heap.
constexpr size_t kPolyInPlace = 128;
constexpr std::array<uint64_t, kPolyInPlace + 1> kPolyPowers = [] {
  std::array<uint64_t, kPolyInPlace + 1> powers{};
  powers[0] = 1;
  for (size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * kPolyBase;
  return powers;
}();

}  // namespace

// Polynomial hashes of the prefixes of a name, so that any part of it, and
// the name with any one byte dropped, hash without being built.
class PolyHash {
 public:
  PolyHash() = default;
  explicit PolyHash(std::string_view name) { Assign(name); }
  PolyHash(const PolyHash&) = delete;
  PolyHash& operator=(const PolyHash&) = delete;

  /// Hashes `name` instead, reusing the storage.
  void Assign(std::string_view name) {
    const size_t n = name.size();
    size_ = n;
    if (n > kPolyInPlace) {
      onHeap_.resize(2 * (n + 1));
      prefix_ = onHeap_.data();
      uint64_t* power = prefix_ + n + 1;
      power[0] = 1;
      for (size_t i = 0; i < n; ++i) power[i + 1] = power[i] * kPolyBase;
      power_ = power;
    } else {
      prefix_ = inPlace_;
      power_ = kPolyPowers.data();
    }
    // Two bytes a step: the sum after an odd byte is worked out beside the
    // chain of multiplications, not in it.
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    uint64_t* prefix = prefix_;
    uint64_t sum = 0;
    prefix[0] = 0;
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
      const uint64_t first = bytes[i];
      const uint64_t second = bytes[i + 1];
      prefix[i + 1] = sum * kPolyBase + first;
      sum = sum * kPolyPowers[2] + (first * kPolyBase + second);
      prefix[i + 2] = sum;
    }
    if (i < n) prefix[n] = sum * kPolyBase + bytes[i];
  }
  /// The hash of the whole of `text`, as Part(0, size()) of it gives it.
  static uint64_t Of(std::string_view text) { return Extend(0, text); }
  /// The hash of a text that `hash` hashes followed by `text`.
  static uint64_t Extend(uint64_t hash, std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    uint64_t sum = hash;
    size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
      sum = sum * kPolyPowers[4] + (bytes[i] * kPolyPowers[3] + bytes[i + 1] * kPolyPowers[2] +
                                    bytes[i + 2] * kPolyBase + bytes[i + 3]);
    }
    for (; i < text.size(); ++i) sum = sum * kPolyBase + bytes[i];
    return sum;
  }

  size_t size() const { return size_; }
  /// The hash of the bytes from `from` up to `to`, the same wherever in a
  /// name they stand.
  uint64_t Part(size_t from, size_t to) const {
    return prefix_[to] - prefix_[from] * power_[to - from];
  }
  uint64_t Whole() const { return prefix_[size_]; }
  /// The hash of the name without its byte i.
  uint64_t Without(size_t i) const {
    return prefix_[i] * power_[size_ - i - 1] + Part(i + 1, size_);
  }

 private:
  size_t size_ = 0;
  uint64_t inPlace_[kPolyInPlace + 1];
  uint64_t* prefix_ = inPlace_;
  const uint64_t* power_ = kPolyPowers.data();
  std::vector<uint64_t> onHeap_;
};

namespace {

// The image extensions a missing bitmap may have been saved with instead,
// in the order they are suggested.
constexpr std::string_view kOtherExtensions[] = {".png", ".jpg", ".tga", ".gif", ".dds"};

uint32_t ShortHash(uint64_t hash) { return static_cast<uint32_t>(hash ^ (hash >> 32)); }

// The seed of the keys of a folder, by its id.
uint64_t FolderSeed(uint32_t folder) { return (uint64_t{folder} + 1) * 0x9E3779B97F4A7C15ULL; }

// A key of a name's hash in a folder, its bits spread.
uint64_t KeyOf(uint64_t hash, uint64_t seed) {
  const uint64_t mixed = (hash ^ seed) * 0xBF58476D1CE4E5B9ULL;
  return mixed ^ (mixed >> 29);
}

// The key of a name in a folder, from the name's PolyHash.
uint32_t InFolder(uint32_t folder, uint64_t nameHash) {
  return ShortHash(KeyOf(nameHash, FolderSeed(folder)));
}
uint32_t InFolder(uint32_t folder, std::string_view name) {
  return InFolder(folder, PolyHash::Of(name));
}

// The key of a stem, the part of a name before its last '.', in any
// folder, from the stem's PolyHash.
uint32_t StemKey(uint64_t stemHash) { return ShortHash(KeyOf(stemHash, 0x94D049BB133111EBULL)); }

// Calls `visit` with the key of the name that `hash` hashes in `folder`
// and its length, then with the key of each of its one-byte deletions and
// theirs.
template <typename Visit>
void NearHashes(uint32_t folder, const PolyHash& hash, Visit visit) {
  const size_t n = hash.size();
  const uint64_t seed = FolderSeed(folder);
  visit(KeyOf(hash.Part(0, n), seed ^ n), n);
  for (size_t i = 0; i < n; ++i) visit(KeyOf(hash.Without(i), seed ^ (n - 1)), n - 1);
}

// Calls `visit` with the keys that a name of `length` bytes in `folder`
// one edit away from the name that `hash` hashes (or that name itself, when
// it has that length) shares with it for certain: for any a below the
// length, its first a bytes, or else its last length - a - 1 bytes, are
// those of the name, since one edit changes at most the bytes a and a + 1
// of such a name, counted from the end when it comes before them. A
// missing name with no key in common with any file of the three lengths
// next to its own needs no closer look. Names mostly end in a four-byte
// extension, which tells them apart little: a halves the rest,
// (length - 5) / 2, so that each key holds as much of what differs.
template <typename Visit>
void HalfKeys(uint32_t folder, const PolyHash& hash, size_t length, Visit visit) {
  if (length == 0) return;
  const size_t n = hash.size();
  const size_t head = length > 5 ? (length - 5) / 2 : 0;
  const size_t tail = length - head - 1;
  const uint64_t seed = FolderSeed(folder) ^ (length * 0xD6E8FEB86659FD93ULL);
  if (head <= n) visit(KeyOf(hash.Part(0, head), seed));
  if (tail <= n) visit(KeyOf(hash.Part(n - tail, n), ~seed));
}

// Calls `visit` with each key that the name `hash` hashes shares with any
// name of its folder one edit away (see HalfKeys), and the key's length.
template <typename Visit>
void NeighbourHalfKeys(uint32_t folder, const PolyHash& hash, Visit visit) {
  const size_t n = hash.size();
  for (size_t length = n == 0 ? 0 : n - 1; length <= n + 1; ++length) {
    HalfKeys(folder, hash, length, [&](uint64_t key) { visit(key, length); });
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

// Whether Squeezed(name) differs from `name`, found without building it.
bool Squeezable(std::string_view name) {
  const auto junk = [](std::string_view text) {
    return !text.empty() && (text.back() == ' ' || text.back() == '.');
  };
  return junk(name) || (name.find('.') != std::string_view::npos && junk(StemOf(name)));
}

// Calls `visit` with each '/'-separated component of `path`.
template <typename Visit>
void ForEachComponent(std::string_view path, Visit visit) {
  for (size_t at = 0; at <= path.size();) {
    const size_t end = std::min(path.find('/', at), path.size());
    visit(path.substr(at, end - at));
    at = end + 1;
  }
}

// Appends the folder path `folder` ('/' between components, "" for the
// items folder) with each component folded on its own (see FoldedName).
void AppendFoldedFolder(std::string_view folder, TextDecoder* decoder, std::string& out) {
  if (folder.empty()) return;
  bool first = true;
  ForEachComponent(folder, [&](std::string_view component) {
    if (!first) out.push_back('/');
    first = false;
    AppendFoldedName(component, decoder, out);
  });
}

}  // namespace

// A Bloom filter of 64-bit keys in blocks of one word, so that a key is
// added or asked with one read of memory: it says for certain which keys no
// file has, and holds about ten bits a key where a table of the keys would
// hold eight bytes.
// The keys of texts of each length have a region of their own: names added
// in the order of their lengths write one or two small regions at a time,
// which stay in the cache.
class MissingHints::NearFilter {
 public:
  /// `keysOfLength[m]` keys will be added for texts of m bytes.
  /// About ten bits a key (`bitsPerKey`) let through about one key in
  /// fifty-five that no file has; sixteen, one in two hundred.
  explicit NearFilter(const std::vector<size_t>& keysOfLength, size_t bitsPerKey = 10) {
    size_t words = 0;
    for (const size_t keys : keysOfLength) {
      const size_t blocks = keys == 0 ? 0 : (keys * bitsPerKey + kBlockBits - 1) / kBlockBits;
      regions_.push_back({words, blocks});
      words += blocks * kWords;
    }
    words_.assign(words, 0);
  }
  void Add(uint64_t key, size_t length) { words_[BlockAt(key, length)] |= BitsOf(key); }
  bool MayHold(uint64_t key, size_t length) const {
    if (length >= regions_.size() || regions_[length].blocks == 0) return false;
    const uint64_t bits = BitsOf(key);
    return (words_[BlockAt(key, length)] & bits) == bits;
  }
  void Prefetch(uint64_t key, size_t length) const {
    // No branch around the prefetch: GCC 12 drops a prefetch it guards so.
    // A length without keys points at most one past the last word.
    const size_t at = length < regions_.size() ? BlockAt(key, length) : 0;
    __builtin_prefetch(words_.data() + at);
  }

 private:
  static constexpr size_t kBlockBits = 64;
  static constexpr size_t kWords = kBlockBits / 64;
  static constexpr int kBitsPerKey = 4;
  // The bits of `key` in its block.
  static uint64_t BitsOf(uint64_t key) {
    const uint64_t spread = key * 0x9E3779B97F4A7C15ULL;
    uint64_t bits = 0;
    for (int k = 0; k < kBitsPerKey; ++k) bits |= uint64_t{1} << ((spread >> (k * 6)) & 63);
    return bits;
  }
  struct Region {
    size_t firstWord;
    size_t blocks;  // none for a length no text has
  };
  // The block of `key` among its region's, from the key's top bits.
  size_t BlockAt(uint64_t key, size_t length) const {
    const Region& region = regions_[length];
    const auto block = static_cast<size_t>(((key >> 32) * region.blocks) >> 32);
    return region.firstWord + block * kWords;
  }
  std::vector<uint64_t, LargeAllocator<uint64_t>> words_;
  std::vector<Region> regions_;
};

namespace {

// The indexes 0 to count - 1 in the order of `lengthOf(index)`, shortest
// first, by counting, and where the indexes of each length begin in that
// order (and, last, where the longest end).
struct LengthOrder {
  std::vector<uint32_t> order;
  std::vector<size_t> firstOfLength;
};
template <typename LengthOf>
LengthOrder ByLength(size_t count, LengthOf lengthOf) {
  std::vector<uint32_t> lengths(count);
  size_t longest = 0;
  for (size_t k = 0; k < count; ++k) {
    lengths[k] = static_cast<uint32_t>(lengthOf(k));
    longest = std::max<size_t>(longest, lengths[k]);
  }
  std::vector<size_t> starts(longest + 2, 0);
  for (const uint32_t length : lengths) ++starts[length + 1];
  for (size_t m = 1; m < starts.size(); ++m) starts[m] += starts[m - 1];
  LengthOrder sorted{std::vector<uint32_t>(count), starts};
  for (size_t k = 0; k < count; ++k) sorted.order[starts[lengths[k]]++] = static_cast<uint32_t>(k);
  return sorted;
}

}  // namespace

MissingHints::MissingHints(const FolderTree& tree, std::optional<CodePage> codePage)
    : tree_(tree), codePage_(codePage) {
  if (codePage_) decoder_.emplace(*codePage_);
  const size_t files = tree.size();
  folderOf_.reserve(files);
  // Folded names are seldom longer than the paths they come from.
  names_.reserve(files, tree.PathBytes());
  std::string_view lastFolder;
  uint32_t lastId = kNoFolder;
  std::vector<uint32_t> squeezable, decomposed;
  std::string folded;
  // The folders and the folded names, in the order of the walk, which gives
  // the files of a folder together: each folder is folded once.
  for (size_t k = 0; k < files; ++k) {
    const std::string_view folder = tree.FolderOf(k);
    if (lastId == kNoFolder || folder != lastFolder) {
      folded.clear();
      AppendFoldedFolder(folder, Decoder(), folded);
      lastId = folderIds_.emplace(folded, static_cast<uint32_t>(folderIds_.size())).first->second;
      lastFolder = folder;
    }
    folderOf_.push_back(lastId);
    folded.clear();
    AppendFoldedName(tree.NameOf(k), Decoder(), folded);
    names_.push_back(folded);
    const std::string_view name = names_[k];
    if (Squeezable(name)) squeezable.push_back(static_cast<uint32_t>(k));
    if (!IsAscii(name) && ComposedForm(name) != name) {
      decomposed.push_back(static_cast<uint32_t>(k));
    }
  }
  bySqueezed_.Reserve(squeezable.size());
  for (const uint32_t file : squeezable) {
    bySqueezed_.Add(InFolder(folderOf_[file], Squeezed(NameOf(file))), file);
  }
  byComposed_.Reserve(decomposed.size());
  for (const uint32_t file : decomposed) {
    byComposed_.Add(InFolder(folderOf_[file], ComposedForm(NameOf(file))), file);
  }
  const auto top = folderIds_.find("");
  topFolder_ = top == folderIds_.end() ? kNoFolder : top->second;

  // Each name by its folder and by its stem, in the order of the walk. The
  // slots a name writes lie far apart in memory: they are asked for a few
  // names before they are written.
  byExact_.Reserve(files);
  byStem_.Reserve(files);
  struct Pending {
    uint32_t exact;
    uint32_t stem;
  };
  constexpr size_t kAhead = 8;
  std::array<Pending, kAhead> ring{};
  const auto start = [&](uint32_t file, Pending& pending) {
    const std::string_view name = NameOf(file);
    const std::string_view stem = StemOf(name);
    const uint64_t stemHash = PolyHash::Of(stem);
    pending.exact = InFolder(folderOf_[file], PolyHash::Extend(stemHash, name.substr(stem.size())));
    pending.stem = StemKey(stemHash);
    byExact_.Prefetch(pending.exact);
    byStem_.Prefetch(pending.stem);
  };
  const auto finish = [&](uint32_t file, const Pending& pending) {
    const uint32_t id = folderOf_[file];
    const std::string_view name = NameOf(file);
    byExact_.ForEach(pending.exact, [&](uint32_t other) {
      if (folderOf_[other] == id && NameOf(other) == name &&
          tree.FolderOf(other) == tree.FolderOf(file)) {
        variantPaths_.push_back(PathHash({tree.Path(other), {}}));
        variantPaths_.push_back(PathHash({tree.Path(file), {}}));
      }
    });
    byExact_.Add(pending.exact, file);
    byStem_.Add(pending.stem, file);
  };
  for (size_t k = 0; k < files + kAhead; ++k) {
    if (k >= kAhead) finish(static_cast<uint32_t>(k - kAhead), ring[k % kAhead]);
    if (k < files) start(static_cast<uint32_t>(k), ring[k % kAhead]);
  }
  std::sort(variantPaths_.begin(), variantPaths_.end());
  variantPaths_.erase(std::unique(variantPaths_.begin(), variantPaths_.end()), variantPaths_.end());
}

void MissingHints::Prepare() const {
  std::call_once(filtersMade_, [this] { MakeFilters(); });
}

// Calls `work(m, ofLength)` on all cores for each length m of the names of
// `files`, where ofLength(n, visit) calls visit(file) for each of the files
// whose names have n bytes. The keys of texts of m bytes fill regions of
// their own, so that work for one length writes nothing that work for
// another writes, and its regions stay in the cache while it is done.
template <typename Work>
void MissingHints::EachLengthInTurns(std::span<const uint32_t> files,
                                     const std::vector<size_t>& keysOfLength, Work work) const {
  const LengthOrder byLength =
      ByLength(files.size(), [&](size_t k) { return names_[files[k]].size(); });
  // The names of a length lie apart in memory: each is asked for a few
  // names before it is hashed.
  const auto ofLength = [&](size_t n, auto visit) {
    const std::vector<size_t>& first = byLength.firstOfLength;
    if (n + 1 >= first.size()) return;
    constexpr size_t kAhead = 8;
    for (size_t at = first[n]; at < first[n + 1]; ++at) {
      if (at + kAhead < first[n + 1]) {
        __builtin_prefetch(NameOf(files[byLength.order[at + kAhead]]).data());
      }
      visit(files[byLength.order[at]]);
    }
  };
  // The lengths with the most keys first, so that no thread is left with a
  // big one at the end.
  std::vector<size_t> lengths(keysOfLength.size());
  std::iota(lengths.begin(), lengths.end(), size_t{0});
  std::stable_sort(lengths.begin(), lengths.end(),
                   [&](size_t a, size_t b) { return keysOfLength[a] > keysOfLength[b]; });
  EachInTurns(lengths.size(), [&](size_t job) { work(lengths[job], ofLength); });
}

void MissingHints::MakeFilters() const {
  // Two half keys a name, in a filter small enough to stay in the cache,
  // with more bits a key: it lets through few of the names that need no
  // closer look.
  const size_t files = names_.size();
  std::vector<size_t> halvesOfLength;
  for (size_t k = 0; k < files; ++k) {
    const size_t n = names_[k].size();
    if (halvesOfLength.size() <= n) halvesOfLength.resize(n + 1, 0);
    halvesOfLength[n] += 2;
  }
  halves_ = std::make_unique<NearFilter>(halvesOfLength, 16);
  halfKeys_.assign(files, {});
  std::vector<uint32_t> all(files);
  std::iota(all.begin(), all.end(), uint32_t{0});
  EachLengthInTurns(all, halvesOfLength, [&](size_t m, const auto& ofLength) {
    PolyHash hash;
    ofLength(m, [&](uint32_t file) {
      hash.Assign(NameOf(file));
      size_t half = 0;
      HalfKeys(folderOf_[file], hash, m, [&](uint64_t key) {
        halfKeys_[file][half++] = key;
        halves_->Add(key, m);
      });
    });
  });
}

std::unique_ptr<MissingHints::NearFilter> MissingHints::MakeNearFilter(
    std::span<const uint32_t> files) const {
  // A name of n bytes has one near key of n bytes and n of n - 1: the keys
  // of texts of m bytes come from the names of m bytes and, with a byte
  // dropped, those of m + 1.
  std::vector<size_t> keysOfLength;
  for (const uint32_t file : files) {
    const size_t n = names_[file].size();
    if (keysOfLength.size() <= n) keysOfLength.resize(n + 1, 0);
    keysOfLength[n] += 1;
    if (n > 0) keysOfLength[n - 1] += n;
  }
  auto near = std::make_unique<NearFilter>(keysOfLength);
  EachLengthInTurns(files, keysOfLength, [&](size_t m, const auto& ofLength) {
    PolyHash hash;
    ofLength(m, [&](uint32_t file) {
      hash.Assign(NameOf(file));
      near->Add(KeyOf(hash.Whole(), FolderSeed(folderOf_[file]) ^ m), m);
    });
    ofLength(m + 1, [&](uint32_t file) {
      hash.Assign(NameOf(file));
      const uint64_t seed = FolderSeed(folderOf_[file]) ^ m;
      for (size_t i = 0; i <= m; ++i) near->Add(KeyOf(hash.Without(i), seed), m);
    });
  });
  return near;
}

MissingHints::MissingHints(const FolderTree& tree, const SpriteSearch& search)
    : MissingHints(tree, search.Decoded() ? std::optional<CodePage>(search.Decoded()->codePage)
                                          : std::nullopt) {}

MissingHints::~MissingHints() = default;

std::string MissingHints::Fold(std::string_view name) const { return FoldedName(name, Decoder()); }

uint32_t MissingHints::FolderId(std::string_view folder) const {
  std::string folded;
  AppendFoldedFolder(folder, Decoder(), folded);
  const auto id = folderIds_.find(folded);
  return id == folderIds_.end() ? kNoFolder : id->second;
}

void MissingHints::Ask(std::string_view lookedUp, Question& question) const {
  question.valid = false;
  question.name.clear();
  // Most names are a plain file name in the items folder itself.
  if (!lookedUp.empty() && lookedUp != "." && lookedUp != ".." &&
      !byte_scan::HasAnyOf(lookedUp, '\\', '/')) {
    question.folder = topFolder_;
    AppendFoldedName(lookedUp, Decoder(), question.name);
    question.valid = true;
    return;
  }
  // The folder and the file the text names, as the resolver reads it.
  std::vector<std::string_view> components;
  for (size_t at = 0; at <= lookedUp.size();) {
    size_t end = at;
    while (end < lookedUp.size() && lookedUp[end] != '\\' && lookedUp[end] != '/') ++end;
    const std::string_view component = lookedUp.substr(at, end - at);
    if (component == "..") {
      if (components.empty()) return;  // above the items folder
      components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    at = end + 1;
  }
  if (components.empty()) return;
  std::string folder;
  for (size_t c = 0; c + 1 < components.size(); ++c) {
    if (c > 0) folder.push_back('/');
    AppendFoldedName(components[c], Decoder(), folder);
  }
  const auto id = folderIds_.find(folder);
  question.folder = id == folderIds_.end() ? kNoFolder : id->second;
  AppendFoldedName(components.back(), Decoder(), question.name);
  question.valid = true;
}

bool MissingHints::MayHaveCaseVariants(std::array<std::string_view, 2> file) const {
  return !variantPaths_.empty() &&
         std::binary_search(variantPaths_.begin(), variantPaths_.end(), PathHash(file));
}

std::vector<std::string_view> MissingHints::CaseVariants(std::string_view path) const {
  const size_t slash = path.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "" : path.substr(0, slash);
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const uint32_t id = FolderId(folder);
  std::vector<std::string_view> variants;
  if (id == kNoFolder) return variants;
  const std::string folded = Fold(name);
  byExact_.ForEach(InFolder(id, folded), [&](uint32_t file) {
    // Folders that fold alike are one folder to the hints, but not here.
    if (folderOf_[file] == id && NameOf(file) == folded && tree_.FolderOf(file) == folder) {
      variants.push_back(tree_.NameOf(file));
    }
  });
  std::sort(variants.begin(), variants.end());
  return variants;
}

std::optional<uint32_t> MissingHints::CloseHint(const Question& question,
                                                const PolyHash& hash) const {
  const std::string& name = question.name;
  const uint32_t folder = question.folder;
  // The earlier of two files by the path the file system spells.
  const auto earlier = [this](std::optional<uint32_t> best, uint32_t file) {
    return !best || tree_.Path(file) < tree_.Path(*best) ? std::optional<uint32_t>(file) : best;
  };

  // One question of the stems serves two hints: the same name with another
  // image extension in the same folder, else the same file in another
  // folder below the items folder.
  std::optional<std::pair<size_t, std::string_view>> best;  // extension rank, path
  std::optional<uint32_t> bestFile;
  std::optional<uint32_t> elsewhere;
  const std::string_view stem = StemOf(name);
  byStem_.ForEach(StemKey(hash.Part(0, stem.size())), [&](uint32_t file) {
    const std::string_view other = NameOf(file);
    if (!other.starts_with(stem) || StemOf(other).size() != stem.size()) return;
    if (folderOf_[file] != folder) {
      if (other == name) elsewhere = earlier(elsewhere, file);
      return;
    }
    const std::string_view extension = other.substr(stem.size());
    for (size_t rank = 0; rank < std::size(kOtherExtensions); ++rank) {
      if (!EqualsIgnoringAsciiCase(extension, kOtherExtensions[rank])) continue;
      const std::pair<size_t, std::string_view> found{rank, tree_.Path(file)};
      if (!best || found < *best) {
        best = found;
        bestFile = file;
      }
    }
  });
  if (bestFile) return bestFile;
  if (elsewhere || folder == kNoFolder) return elsewhere;

  // A name that differs only by normalisation, or by trailing spaces or
  // dots: a file whose own form differs, or one spelt as the form of the
  // name asked about.
  std::optional<uint32_t> alike;
  const auto alikeIn =
      [&](const HashBag& bag, std::string_view form, uint64_t formHash, auto formOf) {
        const uint32_t key = InFolder(folder, formHash);
        if (!bag.empty()) {
          bag.ForEach(key, [&](uint32_t file) {
            if (folderOf_[file] == folder && NameOf(file) != name && formOf(NameOf(file)) == form) {
              alike = earlier(alike, file);
            }
          });
        }
        if (form != name) {
          byExact_.ForEach(key, [&](uint32_t file) {
            if (folderOf_[file] == folder && NameOf(file) == form) alike = earlier(alike, file);
          });
        }
      };
  if (Squeezable(name)) {
    const std::string squeezed = Squeezed(name);
    alikeIn(bySqueezed_, squeezed, PolyHash::Of(squeezed), Squeezed);
  } else if (!bySqueezed_.empty()) {
    alikeIn(bySqueezed_, name, hash.Whole(), Squeezed);
  }
  // A name that is not UTF-8 has no other form, nor does any file have it
  // as its own.
  if (!IsAscii(name) && IsValidUtf8(name)) {
    const std::string composed = ComposedForm(name);
    alikeIn(byComposed_, composed, PolyHash::Of(composed), ComposedForm);
  }
  return alike;
}

std::string MissingHints::For(std::string_view lookedUp) const {
  const std::vector<Hint> hints =
      For(1, [lookedUp](size_t, std::string& name) { name.assign(lookedUp); });
  return hints.empty() ? std::string() : Text(hints.front());
}

std::string MissingHints::Text(const Hint& hint) const {
  return "did you mean " + Shown(tree_.Path(hint.file)) + "?";
}

std::string MissingHints::Shown(std::string_view path) const {
  std::string shown;
  AppendShownPath(path, Decoder(), shown);
  return shown;
}

std::vector<MissingHints::Hint> MissingHints::For(
    size_t count, const std::function<void(size_t, std::string&)>& lookedUp) const {
  Prepare();
  // Each run of the names keeps its hints in order; the runs are joined.
  std::vector<Hint> hints;
  // The names with no other hint that may be one edit away from a file
  // ask a filter of the files' near keys with each of theirs; a key it may
  // hold is a hit, to be matched with the files' keys after.
  struct Keyed {
    uint64_t key;
    uint32_t index;  // of a question, or of a file
  };
  const auto byKey = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };
  // What a run of the names asked: the hints, and the questions that may
  // be one edit away from a file (only those keep their folder and name)
  // with the name each asked for. The half keys of a name's neighbours (see
  // NeighbourHalfKeys), with their lengths.
  struct Halves {
    std::array<uint64_t, 6> keys;
    std::array<uint32_t, 6> lengths;
    uint32_t count = 0;
  };
  struct Asked {
    std::vector<Hint> hints;
    std::vector<Question> questions;
    std::vector<uint32_t> questionOf;
    std::vector<Halves> halves;  // of each question
  };
  const auto ask = [&](size_t from, size_t to, Asked& asked) {
    // The slots and filter lines that a name reads lie far apart in
    // memory: each name is read in three steps, a few names apart, and
    // each step asks for the lines that the next one reads.
    struct InFlight {
      Question question;
      PolyHash hash;
      Halves halves;
      bool near = false;  // shares a half key with some file
    };
    constexpr size_t kStep = 4;
    std::vector<InFlight> ring(3 * kStep);
    std::string name;
    const auto start = [&](size_t q, InFlight& flight) {
      lookedUp(q, name);
      Ask(name, flight.question);
      flight.halves.count = 0;
      flight.near = false;
      if (!flight.question.valid) return;
      flight.hash.Assign(flight.question.name);
      byStem_.Prefetch(StemKey(flight.hash.Part(0, StemOf(flight.question.name).size())));
      if (flight.question.folder == kNoFolder) return;
      NeighbourHalfKeys(flight.question.folder, flight.hash, [&](uint64_t key, size_t length) {
        flight.halves.keys[flight.halves.count] = key;
        flight.halves.lengths[flight.halves.count++] = static_cast<uint32_t>(length);
        halves_->Prefetch(key, length);
      });
    };
    // A name with no half key in common with any file needs no closer look.
    const auto middle = [&](InFlight& flight) {
      for (size_t h = 0; h < flight.halves.count && !flight.near; ++h) {
        flight.near = halves_->MayHold(flight.halves.keys[h], flight.halves.lengths[h]);
      }
    };
    const auto finish = [&](size_t q, const InFlight& flight) {
      if (!flight.question.valid) return;
      if (const std::optional<uint32_t> file = CloseHint(flight.question, flight.hash)) {
        asked.hints.push_back({static_cast<uint32_t>(q), *file});
        return;
      }
      if (flight.near) {
        asked.questionOf.push_back(static_cast<uint32_t>(q));
        asked.questions.push_back(flight.question);
        asked.halves.push_back(flight.halves);
      }
    };
    for (size_t q = from; q < to + 2 * kStep; ++q) {
      if (q >= from + 2 * kStep) finish(q - 2 * kStep, ring[(q - 2 * kStep) % ring.size()]);
      if (q >= from + kStep && q - kStep < to) middle(ring[(q - kStep) % ring.size()]);
      if (q < to) start(q, ring[q % ring.size()]);
    }
  };
  // Many names are asked in runs that threads take in turn, so that none
  // waits long for the others: the names that need a closer look are not
  // spread evenly over a table. A name, or a file, takes about 0.2 us at
  // each step: from a few thousand on, a second thread saves more than it
  // costs to start.
  constexpr size_t kTwoThreadsFrom = 8192;
  const Runs names(count, 4096, kTwoThreadsFrom);

  std::vector<Asked> runs(names.size());
  EachInTurns(runs.size(), [&](size_t r) { ask(names.Begin(r), names.End(r), runs[r]); });
  Asked asked;
  size_t hintCount = 0, questionCount = 0;
  for (const Asked& run : runs) {
    hintCount += run.hints.size();
    questionCount += run.questions.size();
  }
  asked.hints.reserve(hintCount);
  asked.questions.reserve(questionCount);
  asked.questionOf.reserve(questionCount);
  for (Asked& run : runs) {
    asked.hints.insert(asked.hints.end(), run.hints.begin(), run.hints.end());
    asked.questions.insert(asked.questions.end(), std::make_move_iterator(run.questions.begin()),
                           std::make_move_iterator(run.questions.end()));
    asked.questionOf.insert(asked.questionOf.end(), run.questionOf.begin(), run.questionOf.end());
    // The halves stay in their runs, which are read in the same order.
    run.hints = {};
    run.questions = {};
    run.questionOf = {};
  }
  const std::vector<Question>& questions = asked.questions;
  const std::vector<uint32_t>& questionOf = asked.questionOf;
  hints = std::move(asked.hints);
  const auto inOrder = [&hints] {
    std::sort(hints.begin(), hints.end(),
              [](const Hint& a, const Hint& b) { return a.asked < b.asked; });
    return std::move(hints);
  };
  if (questions.empty()) return inOrder();

  // Only a file that shares a half key with such a question can be one
  // edit away from it: the others are passed over by a filter of those
  // keys, without their near keys being hashed.
  std::vector<size_t> halvesOfLength;
  const auto askedHalves = [&](auto visit) {
    for (const Asked& run : runs) {
      for (const Halves& halves : run.halves) {
        for (size_t h = 0; h < halves.count; ++h) {
          visit(halves.keys[h], halves.lengths[h]);
        }
      }
    }
  };
  askedHalves([&](uint64_t, size_t length) {
    if (halvesOfLength.size() <= length) halvesOfLength.resize(length + 1, 0);
    ++halvesOfLength[length];
  });
  NearFilter halves(halvesOfLength, 16);
  askedHalves([&](uint64_t key, size_t length) { halves.Add(key, length); });
  // The files that pass, from several runs of the files at once when there
  // are many, in the order of the files.
  const Runs treeFiles(tree_.size(), 8192, kTwoThreadsFrom);
  std::vector<std::vector<uint32_t>> passingRuns(treeFiles.size());
  EachInTurns(passingRuns.size(), [&](size_t r) {
    constexpr size_t kAhead = 8;
    const size_t to = treeFiles.End(r);
    for (size_t k = treeFiles.Begin(r); k < to; ++k) {
      if (k + kAhead < to) {
        for (const uint64_t key : halfKeys_[k + kAhead]) {
          halves.Prefetch(key, names_[k + kAhead].size());
        }
      }
      const size_t length = names_[k].size();
      if (length == 0 ||
          (!halves.MayHold(halfKeys_[k][0], length) && !halves.MayHold(halfKeys_[k][1], length))) {
        continue;
      }
      passingRuns[r].push_back(static_cast<uint32_t>(k));
    }
  });
  const std::vector<uint32_t> passing = Joined(passingRuns);
  if (passing.empty()) return inOrder();
  // The near keys of those files, in a filter that each question asks with
  // its own.
  const std::unique_ptr<NearFilter> near = MakeNearFilter(passing);
  const Runs questionRuns(questions.size(), 4096, kTwoThreadsFrom);
  std::vector<std::vector<Keyed>> hitsOf(questionRuns.size());
  EachInTurns(hitsOf.size(), [&](size_t r) {
    PolyHash hash;
    for (size_t q = questionRuns.Begin(r); q < questionRuns.End(r); ++q) {
      hash.Assign(questions[q].name);
      NearHashes(questions[q].folder, hash, [&](uint64_t key, size_t length) {
        if (near->MayHold(key, length)) hitsOf[r].push_back({key, static_cast<uint32_t>(q)});
      });
    }
  });
  std::vector<Keyed> hits = Joined(hitsOf);
  if (hits.empty()) return inOrder();

  // The files' keys that were hit, each with its file, in key order.
  std::sort(hits.begin(), hits.end(), byKey);
  size_t capacity = 16;
  while (capacity < hits.size() * 2) capacity *= 2;
  std::vector<uint64_t, LargeAllocator<uint64_t>> hitKeys(capacity, 0);  // key | 1; 0 is free
  for (const Keyed& hit : hits) {
    size_t at = (hit.key >> 20) & (capacity - 1);
    while (hitKeys[at] != 0 && hitKeys[at] != (hit.key | 1)) at = (at + 1) & (capacity - 1);
    hitKeys[at] = hit.key | 1;
  }
  const auto wasHit = [&](uint64_t key) {
    for (size_t at = (key >> 20) & (capacity - 1); hitKeys[at] != 0;
         at = (at + 1) & (capacity - 1)) {
      if (hitKeys[at] == (key | 1)) return true;
    }
    return false;
  };
  // The keys of the passing files that a question shares, from several
  // runs of them at once when there are many.
  const Runs passingFiles(passing.size(), 4096, kTwoThreadsFrom);
  std::vector<std::vector<Keyed>> fileRuns(passingFiles.size());
  EachInTurns(fileRuns.size(), [&](size_t r) {
    PolyHash hash;
    for (size_t p = passingFiles.Begin(r); p < passingFiles.End(r); ++p) {
      const uint32_t k = passing[p];
      hash.Assign(NameOf(k));
      NearHashes(folderOf_[k], hash, [&](uint64_t key, size_t) {
        if (wasHit(key)) fileRuns[r].push_back({key, k});
      });
    }
  });
  std::vector<Keyed> files = Joined(fileRuns);
  std::sort(files.begin(), files.end(), byKey);

  // A name one edit away in the same folder: the first by its path. The
  // hits are matched with the files' keys in runs that threads take in
  // turn, each run keeping the pairs that are one edit apart; the first of
  // each question's is chosen after.
  struct Match {
    uint32_t question;
    uint32_t file;
  };
  const Runs hitRuns(hits.size(), 4096, kTwoThreadsFrom);
  std::vector<std::vector<Match>> matched(hitRuns.size());
  EachInTurns(matched.size(), [&](size_t r) {
    auto file = std::lower_bound(files.begin(), files.end(), hits[hitRuns.Begin(r)], byKey);
    for (size_t h = hitRuns.Begin(r); h < hitRuns.End(r); ++h) {
      const Keyed& hit = hits[h];
      while (file != files.end() && file->key < hit.key) ++file;
      const Question& question = questions[hit.index];
      for (auto same = file; same != files.end() && same->key == hit.key; ++same) {
        if (folderOf_[same->index] == question.folder &&
            OneEditApart(NameOf(same->index), question.name)) {
          matched[r].push_back({hit.index, same->index});
        }
      }
    }
  });
  std::vector<std::optional<uint32_t>> nearest(questions.size());
  for (const std::vector<Match>& run : matched) {
    for (const Match& match : run) {
      std::optional<uint32_t>& best = nearest[match.question];
      if (!best || tree_.Path(match.file) < tree_.Path(*best)) best = match.file;
    }
  }
  for (size_t k = 0; k < questions.size(); ++k) {
    if (nearest[k]) hints.push_back({questionOf[k], *nearest[k]});
  }
  return inOrder();
}

namespace {

// Names grouped by their bytes: the first name of each group, in order,
// and each name's group (its first's place among the firsts).
struct NameGroups {
  std::vector<uint32_t> firsts;
  std::vector<uint32_t> groupOf;
};

// Groups the `count` names that `textOf(k)` gives, on all cores when they
// are many: each name is hashed in runs of the names, and the names of
// each part of the hashes are told apart by a table of their own, so that
// the parts go at once and each table stays small.
template <typename TextOf>
NameGroups GroupEqualNames(size_t count, TextOf textOf) {
  constexpr size_t kSharedFrom = 20000;
  const size_t parts = count < kSharedFrom ? 1 : 16;
  const Runs runs(count, size_t{1} << 15, kSharedFrom);
  std::vector<uint64_t> hashes(count);
  // The names of each run in each part, ascending.
  std::vector<std::vector<std::vector<uint32_t>>> inPart(runs.size(),
                                                         std::vector<std::vector<uint32_t>>(parts));
  EachInTurns(runs.size(), [&](size_t r) {
    for (size_t k = runs.Begin(r); k < runs.End(r); ++k) {
      hashes[k] = byte_scan::WordHash(textOf(k));
      inPart[r][(hashes[k] >> 32) % parts].push_back(static_cast<uint32_t>(k));
    }
  });
  // The first name with the same bytes as name k, found part by part: the
  // names of a part are taken in ascending order, so the first of a group
  // is the one that finds its slot free.
  std::vector<uint32_t> firstOf(count);
  EachInTurns(parts, [&](size_t part) {
    size_t names = 0;
    for (const auto& run : inPart) names += run[part].size();
    size_t capacity = 16;
    while (capacity < names * 2) capacity *= 2;
    const size_t mask = capacity - 1;
    std::vector<uint32_t> slots(capacity, 0);  // a name + 1; 0 is free
    for (const auto& run : inPart) {
      for (const uint32_t k : run[part]) {
        for (size_t at = hashes[k] & mask;; at = (at + 1) & mask) {
          if (slots[at] == 0) {
            slots[at] = k + 1;
            firstOf[k] = k;
            break;
          }
          const uint32_t other = slots[at] - 1;
          if (hashes[other] == hashes[k] && textOf(other) == textOf(k)) {
            firstOf[k] = other;
            break;
          }
        }
      }
    }
  });
  NameGroups groups;
  groups.groupOf.resize(count);
  for (size_t k = 0; k < count; ++k) {
    if (firstOf[k] == k) {
      groups.groupOf[k] = static_cast<uint32_t>(groups.firsts.size());
      groups.firsts.push_back(static_cast<uint32_t>(k));
    } else {
      groups.groupOf[k] = groups.groupOf[firstOf[k]];
    }
  }
  return groups;
}

// The notes of a run of entries, added in entry order.
struct NoteRun {
  std::vector<uint32_t> entries;
  TextList notes;
  size_t duplicateAt = 0;  // the walk of the repeated Ids

  // Entry i's note, if any, and "id also on line N" after it when its Id
  // is repeated.
  void Add(size_t i, std::string note, const SpriteSearch& search) {
    if (const uint32_t line = search.Duplicates().FirstLineOf(i, duplicateAt); line != 0) {
      if (!note.empty()) note += "; ";
      note += "id also on line " + std::to_string(line);
    }
    if (note.empty()) return;
    entries.push_back(static_cast<uint32_t>(i));
    notes.push_back(note);
  }
  // The notes of the run after this one.
  void Append(const NoteRun& next) {
    entries.insert(entries.end(), next.entries.begin(), next.entries.end());
    for (size_t k = 0; k < next.notes.size(); ++k) notes.push_back(next.notes[k]);
  }
};

}  // namespace

Findings::Findings(const SpriteSearch& search) {
  NoteRun run;
  for (size_t i = 0; i < search.size(); ++i) run.Add(i, {}, search);
  noteEntries_ = std::move(run.entries);
  notes_ = std::move(run.notes);
}

Findings::Findings(const SpriteSearch& search, const ItemsIndex& index, bool orphans) {
  // The orphans need only the search and the tree: they are found beside
  // the notes.
  std::future<std::vector<std::string>> orphanBitmaps;
  if (orphans) {
    orphanBitmaps = std::async(std::launch::async, [&search, &index] {
      return FindOrphanBitmaps(search, index.tree);
    });
  }
  // The hints of all missing entries are asked for at once, which costs
  // less a name than one at a time.
  const DecodedTexts* decoded = search.Decoded();
  // The entries' notes are made in runs on all cores.
  constexpr size_t kTwoRunsFrom = 100000;
  const Runs entries(search.size(), size_t{1} << 16, kTwoRunsFrom);
  // The missing entries, of those not found exactly.
  std::vector<uint32_t, LargeAllocator<uint32_t>> missing;
  missing.reserve(search.MissingCount());
  for (const uint32_t i : search.NotFound()) {
    if (!search.Found(i)) missing.push_back(i);
  }
  // A name that was not valid in the code page was looked up by its
  // bytes, and so is its hint.
  const auto lookedUpName = [&](size_t i) {
    return decoded != nullptr && decoded->badName[i]
               ? search.Table().SpriteNameList[i]
               : search.SpriteNameText(i);
  };
  // A hint depends on the name alone, and tables often give many entries
  // one sprite: each name is asked once, for all the entries that miss it.
  NameGroups sameName;
  // The file each group's name is hinted to; few have one, so whether a
  // group has one is asked first of bits that stay in the cache.
  std::vector<uint32_t> hintOfGroup;
  std::vector<bool> hinted;
  if (!missing.empty()) {
    sameName = GroupEqualNames(missing.size(), [&](size_t k) { return lookedUpName(missing[k]); });
    const std::vector<MissingHints::Hint> hints =
        index.hints.For(sameName.firsts.size(), [&](size_t g, std::string& file) {
          AssignSpriteFileName(file, lookedUpName(missing[sameName.firsts[g]]));
        });
    hintOfGroup.assign(sameName.firsts.size(), 0);
    hinted.assign(sameName.firsts.size(), false);
    for (const MissingHints::Hint& hint : hints) {
      hintOfGroup[hint.asked] = hint.file;
      hinted[hint.asked] = true;
    }
  }
  // Most entries are found and have no note: only the others are looked
  // at (see SpriteSearch::ForEachOfNote), in the same runs of the entries.
  const auto notesOf = [&](size_t from, size_t to, NoteRun& run) {
    size_t missingAt = static_cast<size_t>(std::lower_bound(missing.begin(), missing.end(), from) -
                                           missing.begin());
    size_t speltAt = 0;
    std::unordered_map<std::string, std::string> variantNotes;  // by File()
    search.ForEachOfNote(from, to, [&](size_t i, bool) {
      const SpriteStatus status = search.Status(i);
      std::string note;
      if (status == SpriteStatus::kCaseMismatch) {
        // Entries of one file share its note, made once.
        if (index.hints.MayHaveCaseVariants(search.FilePieces(i, speltAt))) {
          const auto [known, added] = variantNotes.try_emplace(search.File(i));
          if (added) known->second = VariantsNote(index.hints, known->first);
          note = known->second;
        }
      } else if (status == SpriteStatus::kMissing) {
        const uint32_t group = sameName.groupOf[missingAt];
        if (hinted[group]) note = index.hints.Text({group, hintOfGroup[group]});
        ++missingAt;
      }
      run.Add(i, std::move(note), search);
    });
  };
  std::vector<NoteRun> runs(entries.size());
  EachInTurns(runs.size(), [&](size_t r) { notesOf(entries.Begin(r), entries.End(r), runs[r]); });
  NoteRun all = runs.empty() ? NoteRun() : std::move(runs.front());
  for (size_t r = 1; r < runs.size(); ++r) all.Append(runs[r]);
  noteEntries_ = std::move(all.entries);
  notes_ = std::move(all.notes);

  if (orphans) {
    orphansListed_ = true;
    orphans_ = orphanBitmaps.get();
  }
}

Findings Findings::Of(const SpriteSearch& search, const std::optional<NativePath>& folder,
                      bool orphans) {
  const bool needsIndex = search.MissingCount() > 0 || search.CaseMismatchCount() > 0 || orphans;
  if (!folder || !needsIndex) {
    Findings findings(search);
    findings.orphansListed_ = orphans;
    return findings;
  }
  std::optional<CodePage> codePage;
  if (const DecodedTexts* decoded = search.Decoded()) codePage = decoded->codePage;
  return Findings(search, ItemsIndex(*folder, codePage), orphans);
}

std::string_view Findings::Note(size_t i) const {
  const auto at = std::lower_bound(noteEntries_.begin(), noteEntries_.end(), i);
  if (at == noteEntries_.end() || *at != i) return {};
  return notes_[static_cast<size_t>(at - noteEntries_.begin())];
}

}  // namespace zelbrin
