#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/code_page_choice.h"
#include "core/duplicate_ids.h"
#include "core/item_table.h"
#include "core/sprite_path.h"
#include "platform/path_resolver.h"

namespace zelbrin {

/// What the results grid shows for one entry.
struct SpriteRow {
  std::string Number;      ///< entry index in decimal, from 0
  std::string_view Id;     ///< the entry's Id
  std::string SpriteFile;  ///< the SpriteName followed by ".bmp"
  std::string_view Mark;   ///< "?" when the bitmap is missing, else empty
};

/// The texts of a search read in a code page: the table's texts decoded to
/// UTF-8, what was not valid in the code page, and each found bitmap's path
/// as the folders spell it.
struct DecodedTexts {
  CodePage codePage = CodePage::kUtf8;
  bool detected = false;    ///< chosen by the search itself (CodePageChoice::Auto)
  bool idsDecoded = false;  ///< false when every Id is ASCII: `ids` is empty, the table's serve
  TextList ids;             ///< UTF-8, U+FFFD for each sequence not valid in the code page
  /// The decoded SpriteNames in runs of kNameRun entries (the last may be
  /// shorter), as the threads that decoded them made them. See SpriteName.
  static constexpr unsigned kNameRunBits = 16;
  static constexpr size_t kNameRun = size_t{1} << kNameRunBits;
  std::vector<TextList> spriteNameRuns;
  std::vector<bool> badId;    ///< the entry's Id held bytes not valid in the code page
  std::vector<bool> badName;  ///< its SpriteName did: it was looked up by its bytes only
  size_t badEntries = 0;      ///< entries with either
  std::string itemsFolder;    ///< the folder text, UTF-8 if it is, else decoded
  bool badFolder = false;

  std::optional<NativePath> folder;  ///< the items folder, when there is one

  /// The decoded SpriteName of entry i.
  std::string_view SpriteName(size_t i) const {
    return spriteNameRuns[i >> kNameRunBits][i & (kNameRun - 1)];
  }
};

/// The found bitmaps that the folders spell otherwise than they were looked
/// up as (see SpriteSearch::File): their paths below the items folder, '/'
/// between components. Most files are spelt as looked up and have none.
class SpeltFiles {
 public:
  /// Adds the path of entry i; entries come in ascending order.
  void Add(size_t i, std::string_view path) {
    entries_.push_back(static_cast<uint32_t>(i));
    paths_.push_back(path);
  }
  /// Makes room for `count` more paths of `bytes` bytes in all.
  void Reserve(size_t count, size_t bytes) {
    entries_.reserve(entries_.size() + count);
    paths_.reserve(paths_.size() + count, paths_.Bytes().size() + bytes);
  }
  /// The path of entry i, or nothing when it is spelt as looked up.
  std::optional<std::string_view> Find(size_t i) const;
  /// The same for a walk of the entries in ascending order: `cursor`
  /// starts at 0 and is kept from one call to the next.
  std::optional<std::string_view> Find(size_t i, size_t& cursor) const {
    while (cursor < entries_.size() && entries_[cursor] < i) ++cursor;
    if (cursor == entries_.size() || entries_[cursor] != i) return std::nullopt;
    return paths_[cursor];
  }

 private:
  std::vector<uint32_t> entries_;
  TextList paths_;
};

/// Whether `spelling`, a path as IsFile spells it, is `lookedUp`, the text
/// that was looked up, with '/' for each '\'.
bool SpeltAsLookedUp(std::string_view spelling, std::array<std::string_view, 2> lookedUp);

/// What the lookup of one entry found.
enum class SpriteStatus {
  kFound,         ///< every component of the path matched exactly (after decoding, in a code page)
  kCaseMismatch,  ///< found only by ignoring case in some component: Windows opens it, a
                  ///< case-sensitive system does not
  kMissing,
};

/// One search: a table, the items folder it was looked up in, and which
/// entries have their bitmap. Rows and paths are built on demand, so a search
/// of a million entries costs little more than the table itself.
class SpriteSearch {
 public:
  SpriteSearch() = default;
  /// `foundIgnoringCase` marks the found entries that matched only by
  /// ignoring case; missing marks are taken as false.
  /// `notFound`, when given, lists the entries that the marks do not give
  /// as found exactly (see NotFound), which saves a walk of them all.
  SpriteSearch(ItemTable table, std::string itemsFolder, std::vector<bool> found,
               std::vector<bool> foundIgnoringCase = {}, SpeltFiles spelt = {},
               std::shared_ptr<const DecodedTexts> decoded = nullptr, DuplicateIds duplicates = {},
               std::optional<std::vector<uint32_t>> notFound = std::nullopt);

  size_t size() const { return found_.size(); }
  const ItemTable& Table() const { return table_; }
  const std::string& ItemsFolder() const { return itemsFolder_; }

  bool Found(size_t i) const { return found_[i]; }
  size_t FoundCount() const { return foundCount_; }
  size_t MissingCount() const { return size() - foundCount_; }

  /// Found, found only by ignoring case, or missing. Found(i) holds for
  /// the first two.
  SpriteStatus Status(size_t i) const {
    if (!found_[i]) return SpriteStatus::kMissing;
    return ignoringCase_[i] ? SpriteStatus::kCaseMismatch : SpriteStatus::kFound;
  }
  /// How many found entries matched only by ignoring case.
  size_t CaseMismatchCount() const { return ignoringCaseCount_; }
  /// The entries whose status is not found (missing or case mismatch),
  /// ascending: most of a table is found, and what is reported of an entry
  /// beyond its row is about these and the repeated Ids.
  const std::vector<uint32_t>& NotFound() const { return notFound_; }
  /// Calls `visit(i, repeated)` for each entry i in [from, to), ascending,
  /// that is not found exactly or whose Id appeared on an earlier line
  /// (`repeated`): the only entries with findings beyond their row.
  template <typename Visit>
  void ForEachOfNote(size_t from, size_t to, Visit visit) const {
    const std::vector<uint32_t>& repeated = duplicates_.Entries();
    auto notFound = std::lower_bound(notFound_.begin(), notFound_.end(), from);
    auto repeat = std::lower_bound(repeated.begin(), repeated.end(), from);
    for (;;) {
      const size_t nextNotFound = notFound != notFound_.end() && *notFound < to ? *notFound : to;
      const size_t nextRepeat = repeat != repeated.end() && *repeat < to ? *repeat : to;
      const size_t i = std::min(nextNotFound, nextRepeat);
      if (i == to) return;
      if (i == nextNotFound) ++notFound;
      const bool isRepeated = i == nextRepeat;
      if (isRepeated) ++repeat;
      visit(i, isRepeated);
    }
  }

  /// The entries whose Id appeared on an earlier line.
  const DuplicateIds& Duplicates() const { return duplicates_; }

  /// The row of entry i; with a code page, of its decoded texts.
  SpriteRow Row(size_t i) const;

  /// Element i of the sprite path list: the full path text of the entry's
  /// bitmap when it exists, else the empty text. With a code page, it is the
  /// decoded text, for showing: SpriteFile(i) names the file to open.
  std::string SpritePath(size_t i) const;

  /// The texts decoded from the code page the search read the table in;
  /// null when it read bytes.
  const DecodedTexts* Decoded() const { return decoded_.get(); }

  /// The Id, the SpriteName and the items folder as the search shows them:
  /// decoded when a code page was used, else the bytes.
  std::string_view IdText(size_t i) const {
    return decoded_ && decoded_->idsDecoded ? decoded_->ids[i] : table_.IdList[i];
  }
  std::string_view SpriteNameText(size_t i) const {
    return decoded_ ? decoded_->SpriteName(i) : table_.SpriteNameList[i];
  }
  std::string_view ItemsFolderText() const;

  /// With a code page, the native path of entry i's bitmap when it was
  /// found, as the lookup found it; otherwise nothing.
  std::optional<NativePath> SpriteFile(size_t i) const;

  /// Entry i's bitmap as the file system spells it, relative to the items
  /// folder, components joined by '/' ("Sub/Potion_Red.bmp"); empty when
  /// it is missing.
  std::string File(size_t i) const;
  /// File(i) of a found entry as pieces, without building it: a path, or
  /// the looked-up name and ".bmp" in which each '\\' stands for a '/'.
  std::array<std::string_view, 2> FilePieces(size_t i) const;
  /// The same for a walk in ascending order (see SpeltFiles::Find).
  std::array<std::string_view, 2> FilePieces(size_t i, size_t& cursor) const;
  /// File(i) of a found entry when the folders spell it otherwise than it
  /// was looked up; nothing when FilePieces(i) are the looked-up pieces.
  /// For a walk in ascending order (see SpeltFiles::Find).
  std::optional<std::string_view> SpeltFile(size_t i, size_t& cursor) const {
    return spelt_.Find(i, cursor);
  }
  /// The same for one entry asked on its own.
  std::optional<std::string_view> SpeltFile(size_t i) const { return spelt_.Find(i); }

 private:
  ItemTable table_;
  std::string itemsFolder_;
  std::vector<bool> found_;
  size_t foundCount_ = 0;
  std::vector<bool> ignoringCase_;
  size_t ignoringCaseCount_ = 0;
  std::vector<uint32_t> notFound_;
  SpeltFiles spelt_;
  DuplicateIds duplicates_;
  std::shared_ptr<const DecodedTexts> decoded_;
};

/// Resolves the items-folder text as every sprite path begins: the text
/// followed by '\'. A directory is there, or nothing that holds sprites is.
ResolvedPath ResolveItemsFolder(PathText itemsFolder);

/// The items folder of a search: its text, which every sprite path starts
/// with, and the directory it resolved to, if any. Listing it is the
/// search's file-system work, so it can run while the table is being read
/// (on another thread; it shares nothing).
class SpriteFolder {
 public:
  /// `folder` is the resolved directory, or nothing when there is none:
  /// every sprite is then missing.
  SpriteFolder(std::string itemsFolderText, std::optional<NativePath> folder);
  ~SpriteFolder();
  SpriteFolder(SpriteFolder&&) noexcept;
  SpriteFolder& operator=(SpriteFolder&&) noexcept;

  /// Reads the folder's listing now rather than at the first lookup (from
  /// `record`, a record of the folder, when given); once read, it is not
  /// read again. With a code page, also indexes the names as that code
  /// page's lookups read them. Throws IoError("cannot list", folder, ...)
  /// when the folder cannot be listed or read (no read right, gone).
  void List(const CodePageChoice& choice = {}, ListingRecord* record = nullptr);

 private:
  friend SpriteSearch LookUpSprites(ItemTable table, SpriteFolder folder,
                                    const CodePageChoice& choice,
                                    const std::function<void(CodePage)>& chosen);
  std::string text_;
  std::unique_ptr<PathResolver> resolver_;
  PathResolver::Directory* directory_ = nullptr;
};

/// Tests, for every entry of `table`, whether its bitmap exists in the
/// folder, and returns the search, which takes over the table. Throws
/// IoError when the folder is there but cannot be listed.
///
/// With a code page, each SpriteName is decoded and looked up as Unicode
/// text (NameMatching::Unicode), or by its bytes only when it is not valid
/// in the code page. CodePageChoice::Auto tries every code page and keeps
/// the one under which the most entries find their bitmap (see
/// ChooseCodePage).
/// `chosen`, when given, is called with the code page that CodePageChoice::Auto
/// chose, as soon as it is known and before the lookups.
SpriteSearch LookUpSprites(ItemTable table, SpriteFolder folder, const CodePageChoice& choice = {},
                           const std::function<void(CodePage)>& chosen = {});
/// The same for the items folder `itemsFolder`, resolved here.
SpriteSearch LookUpSprites(ItemTable table, PathText itemsFolder,
                           const CodePageChoice& choice = {});

/// The code page that CodePageChoice::Auto reads `table` in. Only entries
/// with a byte outside ASCII decide: the others read the same in every code
/// page. Among the code pages of kCodePages that decode all of their texts
/// (all of them when none does), the one under which the most of their
/// sprite files exist below `directory` (none when null) wins; a tie goes
/// to the code page that the uchardet detector names for their texts, else
/// to the earlier one. A table of ASCII only reads as UTF-8.
CodePage ChooseCodePage(const ItemTable& table, PathResolver& resolver,
                        PathResolver::Directory* directory);

}  // namespace zelbrin
