#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/folder_tree.h"
#include "core/sprite_lookup.h"
#include "core/text_list.h"
#include "platform/large_allocator.h"
#include "platform/native_path.h"

namespace zelbrin {

class PolyHash;

/// The bitmaps of `tree` that no entry of `search` resolves to: every file
/// whose name ends in ".bmp" in any case and that is not the File() of a
/// found entry, sorted by their bytes.
std::vector<std::string> FindOrphanBitmaps(const SpriteSearch& search, const FolderTree& tree);
/// The same for the items folder `folder`, walked here (see FolderTree).
std::vector<std::string> FindOrphanBitmaps(const SpriteSearch& search, const NativePath& folder);

/// The hint for a missing entry, from indexes of a tree made once: the most
/// useful of, in this order, the same name with another image extension
/// (.png, .jpg, .tga, .gif, .dds) in the same folder, and the same file in
/// another folder below the items folder, a name that differs only by
/// Unicode normalisation (composed against decomposed) or by trailing
/// spaces or dots (of the name or of the part before its extension, which
/// Windows drops), and a name one edit away in the
/// same folder (a byte added, dropped or changed, or two neighbours
/// swapped; the first by its bytes). Names are compared ignoring case
/// as the search did. "did you mean Sub/alpha.png?" names the file as the
/// file system spells it.
class MissingHints {
 public:
  /// `codePage` folds case as a search in that code page does; none, ASCII.
  MissingHints(const FolderTree& tree, std::optional<CodePage> codePage);
  MissingHints(const FolderTree& tree, const SpriteSearch& search);
  ~MissingHints();
  MissingHints(const MissingHints&) = delete;
  MissingHints& operator=(const MissingHints&) = delete;

  /// The hint for the sprite file that was looked up as `lookedUp` (folders
  /// and the file, '\\' or '/' between), or the empty text.
  std::string For(std::string_view lookedUp) const;
  /// A hint of many: the index of the name it is for, and the file it
  /// suggests.
  struct Hint {
    uint32_t asked;
    uint32_t file;
  };
  /// The hints for `count` sprite files at once, the k-th of which
  /// `lookedUp(k, name)` sets `name` to (from several threads at a
  /// time): the same as For gives each, for less work a name. Only the
  /// names that have one get a Hint, in the order of the names.
  std::vector<Hint> For(size_t count,
                        const std::function<void(size_t, std::string&)>& lookedUp) const;
  /// The text of a hint: "did you mean Sub/alpha.png?", the file shown
  /// as AppendShownPath shows it in these hints' code page.
  std::string Text(const Hint& hint) const;
  /// `path`, a path of the tree, as AppendShownPath shows it in these
  /// hints' code page.
  std::string Shown(std::string_view path) const;

  /// The files of the folder that holds `path` (a file of the tree, '/'
  /// between components, as the file system spells it) whose names equal
  /// its name ignoring case as these hints fold it, in byte order.
  std::vector<std::string_view> CaseVariants(std::string_view path) const;
  /// Makes the indexes that questions of names one edit away read, which
  /// the first question makes when nothing made them before: a caller that
  /// will ask about missing names may make them while it does other work.
  void Prepare() const;

  /// Whether the file whose path `file` makes (see SpriteSearch::FilePieces)
  /// may have case variants: false says for certain that CaseVariants of
  /// it holds at most the file itself.
  bool MayHaveCaseVariants(std::array<std::string_view, 2> file) const;

 private:
  // Files by a 32-bit hash of a key, in open addressing: a question costs
  // a slot or two, not a search through a sorted list.
  class HashBag {
   public:
    void Reserve(size_t keys) {
      size_t capacity = 16;
      while (capacity < keys * 2) capacity *= 2;
      slots_.assign(capacity, Slot{0, 0});
      mask_ = capacity - 1;
    }
    void Add(uint32_t hash, uint32_t file) {
      size_t at = hash & mask_;
      while (slots_[at].file != 0) at = (at + 1) & mask_;
      slots_[at] = {hash, file + 1};
      ++size_;
    }
    bool empty() const { return size_ == 0; }
    void Prefetch(uint32_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
    // Calls `visit` with each file added with `hash`.
    template <typename Visit>
    void ForEach(uint32_t hash, Visit visit) const {
      for (size_t at = hash & mask_; slots_[at].file != 0; at = (at + 1) & mask_) {
        if (slots_[at].hash == hash) visit(slots_[at].file - 1);
      }
    }

   private:
    struct Slot {
      uint32_t hash;
      uint32_t file;  // + 1; 0 is free
    };
    std::vector<Slot, LargeAllocator<Slot>> slots_;
    size_t mask_ = 0;
    size_t size_ = 0;
  };
  class NearFilter;
  // A name asked about: its folder's id among the tree's folders (or
  // kNoFolder when the tree has no such folder) and its folded name.
  struct Question {
    uint32_t folder = 0;
    std::string name;
    bool valid = false;  // false for a path above the items folder, or empty
  };
  static constexpr uint32_t kNoFolder = 0xFFFFFFFF;

  // The decoder of the code page the hints fold in, or none for ASCII.
  TextDecoder* Decoder() const { return decoder_ ? &*decoder_ : nullptr; }
  std::string Fold(std::string_view name) const;
  // The id of the folder whose components, '/' between them, fold to those
  // of `folder`, or kNoFolder.
  uint32_t FolderId(std::string_view folder) const;
  // Sets `question` to what `lookedUp` asks, reusing its storage.
  void Ask(std::string_view lookedUp, Question& question) const;
  // The hints that come before a name one edit away, or nothing; `hash`
  // is the PolyHash of the question's name.
  std::optional<uint32_t> CloseHint(const Question& question, const PolyHash& hash) const;
  std::string_view NameOf(uint32_t file) const { return names_[file]; }

  const FolderTree& tree_;
  std::optional<CodePage> codePage_;
  mutable std::optional<TextDecoder> decoder_;
  std::unordered_map<std::string, uint32_t> folderIds_;       // folded folder path -> id
  std::vector<uint32_t, LargeAllocator<uint32_t>> folderOf_;  // each file's folder id
  TextList names_;                                            // each file's name, folded
  HashBag byExact_;                                           // folder and name
  HashBag byStem_;      // the name before its last '.', in any folder
  HashBag bySqueezed_;  // folder and the name without trailing spaces or dots, for the
                        // names that have some
  HashBag byComposed_;  // folder and the composed name, for names outside ASCII that are
                        // not composed already
  // The filters below are made once, on all cores, by Prepare or by the
  // first question.
  void MakeFilters() const;
  mutable std::once_flag filtersMade_;
  // Each name of `files` and each with one byte dropped, hashed with its
  // folder, in a filter that says which keys none of them has: a name one
  // edit away from a missing one shares a key with it. Made on all cores.
  std::unique_ptr<NearFilter> MakeNearFilter(std::span<const uint32_t> files) const;
  // Work on the names of `files` one length at a time, on all cores (the
  // lengths with the most of `keysOfLength` first).
  template <typename Work>
  void EachLengthInTurns(std::span<const uint32_t> files, const std::vector<size_t>& keysOfLength,
                         Work work) const;
  // The two keys of each name that any name one edit away shares one of,
  // in a filter, and each file's own two.
  mutable std::unique_ptr<NearFilter> halves_;
  mutable std::vector<std::array<uint64_t, 2>, LargeAllocator<std::array<uint64_t, 2>>> halfKeys_;
  uint32_t topFolder_ = kNoFolder;  // the items folder itself
  // The hashes (as FindOrphanBitmaps hashes paths) of the files whose
  // folder holds another file that folds to the same name; ascending.
  std::vector<uint64_t> variantPaths_;
};

/// The note of an entry found only by ignoring case, when its folder holds
/// several case variants of its file: "2 files differ only in case:
/// POTION.bmp, potion.bmp", the names in byte order; else the empty text.
/// Case is folded as `hints` fold it, made for the search's code page.
std::string CaseVariantNote(const SpriteSearch& search, const MissingHints& hints, size_t i);

/// The items folder read once for the findings of a search: its files and
/// the indexes of their names. It needs no table, so it can be made while
/// the table is read.
struct ItemsIndex {
  /// Walks `folder` (see FolderTree; its own listing from `top` when
  /// given) and folds names as a search in `codePage` does (none: bytes and
  /// ASCII case).
  ItemsIndex(const NativePath& folder, std::optional<CodePage> codePage,
             ListingRecord* top = nullptr)
      : tree(folder, top), hints(tree, codePage) {}
  FolderTree tree;
  MissingHints hints;
};

/// The note of each entry of a search and, when asked for, the bitmaps that
/// no entry uses: what a maintainer acts on beyond each entry's status.
/// Notes are kept only for the entries that have one.
class Findings {
 public:
  Findings() = default;
  /// Notes for `search` from `index`, its items folder read once: a
  /// missing entry's hint (MissingHints), a case mismatch's variants
  /// (CaseVariantNote), and "id also on line N" for a repeated Id, after
  /// the other note with "; " between. With `orphans`, also the orphan
  /// bitmaps (FindOrphanBitmaps).
  /// `index` must fold names as the search did (its code page).
  Findings(const SpriteSearch& search, const ItemsIndex& index, bool orphans);

  /// Walks the items folder `folder` only when something needs it: a
  /// missing entry, a case mismatch, or `orphans`. With no folder, every
  /// entry is missing, and only repeated Ids get a note.
  static Findings Of(const SpriteSearch& search, const std::optional<NativePath>& folder,
                     bool orphans);

  /// The note of entry i, or the empty text.
  std::string_view Note(size_t i) const;
  /// How many entries have a note, and the k-th of them in entry order:
  /// its entry and its note, for walking every note once.
  size_t NoteCount() const { return noteEntries_.size(); }
  size_t NoteEntry(size_t k) const { return noteEntries_[k]; }
  std::string_view NoteText(size_t k) const { return notes_[k]; }

  /// Whether orphans were asked for, and the orphan bitmaps: their paths
  /// below the items folder, '/' between components, in byte order.
  bool OrphansListed() const { return orphansListed_; }
  const std::vector<std::string>& Orphans() const { return orphans_; }

 private:
  // Notes of the entries that have none from the items folder: repeated Ids.
  explicit Findings(const SpriteSearch& search);

  std::vector<uint32_t> noteEntries_;  // ascending
  TextList notes_;
  bool orphansListed_ = false;
  std::vector<std::string> orphans_;
};

}  // namespace zelbrin
