#include "core/sprite_lookup.h"

#ifndef ZELBRIN_NO_CHARSET_DETECTOR
#include <uchardet/uchardet.h>
#endif

#include <algorithm>
#include <array>
#include <cassert>
#include <future>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/in_turns.h"
#include "core/sprite_path.h"
#include "platform/code_page.h"
#include "platform/io_error.h"
#include "platform/large_allocator.h"
#include "platform/path_resolver.h"

namespace zelbrin {
namespace {

// The sprite file that entry i was looked up as: its name, or in a code
// page its decoded name (its bytes when they were not valid), and ".bmp".
std::array<std::string_view, 2> LookedUpAs(const DecodedTexts* decoded, const ItemTable& table,
                                           size_t i) {
  if (decoded == nullptr || decoded->badName[i]) return SpriteFilePieces(table.SpriteNameList[i]);
  return SpriteFilePieces(decoded->SpriteName(i));
}

}  // namespace

std::optional<std::string_view> SpeltFiles::Find(size_t i) const {
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), i);
  if (at == entries_.end() || *at != i) return std::nullopt;
  return paths_[static_cast<size_t>(at - entries_.begin())];
}

bool SpeltAsLookedUp(std::string_view spelling, std::array<std::string_view, 2> lookedUp) {
  const auto [name, extension] = lookedUp;
  if (spelling.size() != name.size() + extension.size() || !spelling.ends_with(extension)) {
    return false;
  }
  for (size_t i = 0; i < name.size(); ++i) {
    if (spelling[i] != (name[i] == '\\' ? '/' : name[i])) return false;
  }
  return true;
}

SpriteSearch::SpriteSearch(ItemTable table, std::string itemsFolder, std::vector<bool> found,
                           std::vector<bool> foundIgnoringCase, SpeltFiles spelt,
                           std::shared_ptr<const DecodedTexts> decoded, DuplicateIds duplicates,
                           std::optional<std::vector<uint32_t>> notFound)
    : table_(std::move(table)),
      itemsFolder_(std::move(itemsFolder)),
      found_(std::move(found)),
      foundCount_(static_cast<size_t>(std::count(found_.begin(), found_.end(), true))),
      ignoringCase_(std::move(foundIgnoringCase)),
      ignoringCaseCount_(static_cast<size_t>(std::count(ignoringCase_.begin(), ignoringCase_.end(),
                                                        true))),
      spelt_(std::move(spelt)),
      duplicates_(std::move(duplicates)),
      decoded_(std::move(decoded)) {
  ignoringCase_.resize(found_.size(), false);
  if (notFound) {
    notFound_ = std::move(*notFound);
    return;
  }
  notFound_.reserve(found_.size() - foundCount_ + ignoringCaseCount_);
  for (size_t i = 0; i < found_.size(); ++i) {
    if (!found_[i] || ignoringCase_[i]) notFound_.push_back(static_cast<uint32_t>(i));
  }
}

std::string_view SpriteSearch::ItemsFolderText() const {
  return decoded_ ? std::string_view(decoded_->itemsFolder) : std::string_view(itemsFolder_);
}

SpriteRow SpriteSearch::Row(size_t i) const {
  return {std::to_string(i), IdText(i), SpriteFileName(SpriteNameText(i)),
          found_[i] ? std::string_view() : std::string_view("?")};
}

std::string SpriteSearch::SpritePath(size_t i) const {
  if (!found_[i]) return {};
  return SpritePathText(ItemsFolderText(), SpriteNameText(i));
}

std::array<std::string_view, 2> SpriteSearch::FilePieces(size_t i) const {
  if (const std::optional<std::string_view> spelt = spelt_.Find(i)) return {*spelt, {}};
  return LookedUpAs(decoded_.get(), table_, i);
}

std::array<std::string_view, 2> SpriteSearch::FilePieces(size_t i, size_t& cursor) const {
  if (const std::optional<std::string_view> spelt = spelt_.Find(i, cursor)) return {*spelt, {}};
  return LookedUpAs(decoded_.get(), table_, i);
}

std::string SpriteSearch::File(size_t i) const {
  if (!found_[i]) return {};
  if (const std::optional<std::string_view> spelt = spelt_.Find(i)) return std::string(*spelt);
  std::string file;
  for (const std::string_view piece : LookedUpAs(decoded_.get(), table_, i)) file.append(piece);
  std::replace(file.begin(), file.end(), '\\', '/');
  return file;
}

std::optional<NativePath> SpriteSearch::SpriteFile(size_t i) const {
  if (!decoded_ || !found_[i] || !decoded_->folder) return std::nullopt;
  return NativeBelow(*decoded_->folder, File(i), SpritePath(i));
}

ResolvedPath ResolveItemsFolder(PathText itemsFolder) {
  return ResolvePath(JoinSpritePath(itemsFolder.Bytes(), ""));
}

// Every path is the folder text, '\' and a sprite file: the folder is
// resolved once, its listing read once, and each sprite file is then looked
// up below it, which finds exactly what resolving the joined text would.
SpriteFolder::SpriteFolder(std::string itemsFolderText, std::optional<NativePath> folder)
    : text_(std::move(itemsFolderText)),
      resolver_(std::make_unique<PathResolver>(PathResolver::Strategy::kListDirectory)) {
  if (folder) directory_ = resolver_->DirectoryAt(*folder);
}

void SpriteFolder::List(const CodePageChoice& choice, ListingRecord* record) {
  if (directory_ == nullptr) return;
  // A folder that is there but cannot be read would make every sprite
  // missing: a wrong answer, where the right one is that the search cannot run.
  if (const int error = resolver_->List(directory_, record)) {
    throw IoError("cannot list", PathResolver::PathOf(directory_, text_), error);
  }
  switch (choice.kind) {
    case CodePageChoice::Kind::kBytes: break;
    case CodePageChoice::Kind::kFixed:
      resolver_->PrepareUnicode(directory_, choice.codePage);
      break;
    case CodePageChoice::Kind::kAuto:
      for (const CodePage codePage : kCodePages) resolver_->PrepareUnicode(directory_, codePage);
      break;
  }
}

SpriteFolder::~SpriteFolder() = default;
SpriteFolder::SpriteFolder(SpriteFolder&&) noexcept = default;
SpriteFolder& SpriteFolder::operator=(SpriteFolder&&) noexcept = default;

SpriteSearch LookUpSprites(ItemTable table, PathText itemsFolder, const CodePageChoice& choice) {
  ResolvedPath folder = ResolveItemsFolder(itemsFolder);
  std::optional<NativePath> directory;
  if (folder.IsDirectory()) directory = std::move(folder.path);
  return LookUpSprites(std::move(table),
                       SpriteFolder(std::string(itemsFolder.Bytes()), std::move(directory)),
                       choice);
}

namespace {

// How the sprite file `file` (a decoded name and ".bmp", or the raw bytes
// and ".bmp" when `valid` is false) is matched under `codePage`.
NameMatching MatchingFor(bool valid, CodePage codePage) {
  return valid ? NameMatching::Unicode(codePage) : NameMatching::ExactBytes();
}

// Lookups of sprite files overlap their memory accesses: each waits on
// memory that the folder's index spreads far and wide, its hash slot and
// then the name in it. Loading the slot 16 lookups ahead and the name 8
// ahead overlaps those waits.
constexpr size_t kAhead = 16, kHalf = kAhead / 2;

// Looks up `count` sprite files below `directory`: `fill(k, file, key)`
// sets `file` to the k-th one's text, and may set `key` (empty when called)
// to its upper-cased text, and returns how to match it; `lookUp(name,
// spelt)` answers; `done(k, answer, spelt)` takes the answer (`spelt` when
// `spell` is set) and returns false to stop.
template <typename Fill, typename LookUp, typename Done>
void LookUpEach(PathResolver& resolver, PathResolver::Directory* directory, size_t count,
                bool spell, Fill fill, LookUp lookUp, Done done) {
  std::array<std::string, kAhead> files;
  std::array<PathResolver::PreparedName, kAhead> names;
  std::string spelt;
  auto stage = [&](size_t k) {
    if (k < count) {
      std::string& file = files[k % kAhead];
      PathResolver::PreparedName& name = names[k % kAhead];
      name.key.clear();
      const NameMatching matching = fill(k, file, name.key);
      PathResolver::Prepare(file, matching, name, !name.key.empty());
      resolver.Prefetch(directory, names[k % kAhead], 0);
    }
    if (k >= kHalf && k - kHalf < count)
      resolver.Prefetch(directory, names[(k - kHalf) % kAhead], 1);
  };
  for (size_t k = 0; k < kAhead; ++k) stage(k);
  for (size_t k = 0; k < count; ++k) {
    const auto answer = lookUp(names[k % kAhead], spell ? &spelt : nullptr);
    if (!done(k, answer, spelt)) return;
    stage(k + kAhead);
  }
}

template <typename Fill, typename Done>
void LookUpEach(PathResolver& resolver, PathResolver::Directory* directory, size_t count,
                bool spell, Fill fill, Done done) {
  LookUpEach(
      resolver, directory, count, spell, fill,
      [&](const PathResolver::PreparedName& name, std::string* spelt) {
        return resolver.IsFile(directory, name, spelt);
      },
      done);
}

// A table big enough that its lookups in a code page are shared by two
// threads: below it, starting a thread costs more than it saves.
constexpr size_t kSharedLookupsFrom = size_t{1} << 15;

// Sets `file` to the sprite file that `raw` names as a lookup in `codePage`
// reads it, and `key` (empty when called) to its upper-cased text: `raw`
// decoded and ".bmp" or, when it is not valid in the code page, its bytes
// and ".bmp" with no key. `valid` tells which; `names`, when given, gets
// the decoded name. Returns how the file is matched.
NameMatching DecodedSpriteFile(TextDecoder& decoder, CodePage codePage, std::string_view raw,
                               std::string& file, std::string& key, bool& valid,
                               TextList* names = nullptr) {
  file.clear();
  valid = decoder.Decode(raw, file, &key);
  if (names != nullptr) names->push_back(file);
  if (valid) {
    key.append(".BMP");
  } else {
    file.assign(raw);
    key.clear();
  }
  file.append(kSpriteExtension);
  return MatchingFor(valid, codePage);
}

// One thread's run of the lookups of a search in a code page: entries
// [begin, end), their decoded names, what each lookup answered, and the
// files spelt otherwise than looked up.
struct LookupRun {
  enum Answer : uint8_t { kMissing, kFound, kFoundIgnoringCase, kAskAgain };
  size_t begin = 0;
  size_t end = 0;
  TextList names;
  std::vector<uint8_t> answers;
  std::vector<bool> bad;
  std::vector<std::pair<uint32_t, std::string>> spelt;
  // The entries asked again, each with the file it was looked up as and
  // how, for AnswerInFolders to read without the table: the file is left
  // empty where it is the entry's decoded name and ".bmp".
  std::vector<uint32_t> asked;
  TextList askedFiles;
  std::vector<NameMatching> askedMatchings;

  void AskAgain(size_t k, const PathResolver::PreparedName& name) {
    answers[k] = kAskAgain;
    asked.push_back(static_cast<uint32_t>(k));
    const bool decoded = names.size() > k && !bad[k];
    askedFiles.push_back(decoded ? std::string_view() : name.text);
    askedMatchings.push_back(name.matching);
  }
  // The file that the a-th entry asked again was looked up as.
  std::string_view AskedFile(size_t a, std::string& storage) const {
    const std::string_view file = askedFiles[a];
    if (!file.empty()) return file;
    storage.assign(names[asked[a]]).append(kSpriteExtension);
    return storage;
  }
};

// Decodes and looks up the entries of `run` below `directory` as far as
// the folder's listing alone answers (see PathResolver::IsFileInListing),
// so that several runs can go at once.
void LookUpRun(PathResolver& resolver, PathResolver::Directory* directory, const ItemTable& table,
               CodePage codePage, LookupRun& run) {
  TextDecoder decoder(codePage);
  const size_t count = run.end - run.begin;
  run.answers.assign(count, LookupRun::kMissing);
  run.bad.assign(count, false);
  size_t bytes = 0;
  for (size_t i = run.begin; i < run.end; ++i) bytes += table.SpriteNameList[i].size();
  // A byte takes at most three in UTF-8 (U+FFFD for a bad one).
  run.names.reserve(count, bytes * 3);
  // The name of each file found, as the listing holds it: copied only when
  // it is not spelt as the entry looked it up.
  std::string_view listed;
  const PathResolver::PreparedName* asking = nullptr;  // the name of the last lookup
  LookUpEach(
      resolver, directory, count, false,
      [&](size_t k, std::string& file, std::string& key) {
        bool valid = true;
        const NameMatching matching =
            DecodedSpriteFile(decoder, codePage, table.SpriteNameList[run.begin + k], file, key,
                              valid, &run.names);
        run.bad[k] = !valid;
        return matching;
      },
      [&](const PathResolver::PreparedName& name, std::string*) {
        bool exact = true;
        asking = &name;
        const std::optional<bool> answer =
            PathResolver::IsFileInListingSpelt(directory, name, listed, &exact);
        if (!answer) return LookupRun::kAskAgain;
        if (!*answer) return LookupRun::kMissing;
        return exact ? LookupRun::kFound : LookupRun::kFoundIgnoringCase;
      },
      [&](size_t k, LookupRun::Answer answer, const std::string&) {
        if (answer == LookupRun::kAskAgain) {
          run.AskAgain(k, *asking);
          return true;
        }
        run.answers[k] = answer;
        if (answer == LookupRun::kFound || answer == LookupRun::kFoundIgnoringCase) {
          const std::string_view name =
              run.bad[k] ? table.SpriteNameList[run.begin + k] : run.names[k];
          if (!SpeltAsLookedUp(listed, SpriteFilePieces(name))) {
            run.spelt.emplace_back(static_cast<uint32_t>(run.begin + k), listed);
          }
        }
        return true;
      });
}

// Looks up the entries of `run` by their bytes below `directory` as far as
// the folder's listing alone answers (see PathResolver::IsFileInListing),
// so that several runs can go at once.
void LookUpBytesRun(PathResolver& resolver, PathResolver::Directory* directory,
                    const ItemTable& table, LookupRun& run) {
  run.answers.assign(run.end - run.begin, LookupRun::kMissing);
  bool spelled = false;
  const PathResolver::PreparedName* asking = nullptr;  // the name of the last lookup
  LookUpEach(
      resolver, directory, run.end - run.begin, true,
      [&](size_t k, std::string& file, std::string&) {
        AssignSpriteFileName(file, table.SpriteNameList[run.begin + k]);
        return NameMatching();
      },
      [&](const PathResolver::PreparedName& name, std::string* spelt) {
        bool exact = true;
        asking = &name;
        std::string_view listed;
        const std::optional<bool> answer =
            PathResolver::IsFileInListingSpelt(directory, name, listed, &exact);
        // A name found exactly as it was looked up is spelt so: only the
        // others need their spelling copied.
        spelled = answer.value_or(false) && (!exact || name.converted);
        if (spelled) spelt->assign(listed);
        if (!answer) return LookupRun::kAskAgain;
        if (!*answer) return LookupRun::kMissing;
        return exact ? LookupRun::kFound : LookupRun::kFoundIgnoringCase;
      },
      [&](size_t k, LookupRun::Answer answer, const std::string& spelling) {
        if (answer == LookupRun::kAskAgain) {
          run.AskAgain(k, *asking);
          return true;
        }
        run.answers[k] = answer;
        const size_t i = run.begin + k;
        if (spelled && !SpeltAsLookedUp(spelling, SpriteFilePieces(table.SpriteNameList[i]))) {
          run.spelt.emplace_back(static_cast<uint32_t>(i), spelling);
        }
        return true;
      });
}

// Runs `lookUp(run)` over each of `cut`, the runs taken in turn by threads
// when there are several (see InTurns).
template <typename LookUp>
std::vector<LookupRun> InRuns(const Runs& cut, LookUp lookUp) {
  std::vector<LookupRun> runs(cut.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    runs[r].begin = cut.Begin(r);
    runs[r].end = cut.End(r);
  }
  EachInTurns(runs.size(), [&](size_t r) { lookUp(runs[r]); });
  return runs;
}

// The entries of a folder below the items folder that has at least this
// many of those asked again are looked up in its listing, read for them;
// a folder of fewer is left to IsFile, which may need no listing of it.
constexpr size_t kListedFolderFrom = 64;
// A run keeps the first this many folders that its entries asked again
// name: a table that gives each entry a folder of its own leaves the
// entries of the rest to IsFile, rather than keeping a folder for each.
constexpr size_t kMostFoldersOfRun = 1024;

// Answers, where it can, what `runs` asked again for a file in a folder
// below the items folder: a table may keep its sprites in subfolders,
// whose names the items folder's listing cannot answer. The names are split
// before their folders on all threads, each folder that holds many of them
// is found and listed once here, and the names are then looked up in its
// listing on all threads, as IsFile would answer them.
void AnswerInFolders(std::vector<LookupRun>& runs, PathResolver& resolver,
                     PathResolver::Directory* directory) {
  struct Folder {
    std::string text;
    NameMatching matching;
    size_t names = 0;
    PathResolver::Directory* directory = nullptr;
    std::string spelt;
    bool exact = true;
  };
  // A folder's text and the matching of its names, as a key.
  const auto keyOf = [](std::string_view folder, const NameMatching& matching, std::string& key) {
    key.assign(folder);
    key.push_back('\0');
    key.push_back(static_cast<char>(matching.rule));
    key.push_back(static_cast<char>(matching.entryCodePage));
  };
  // An entry of a run asked again that names a file in a folder: its place
  // among the run's asked, where its name begins after the folder's text,
  // and the folder, first among the run's own and then among all.
  struct InFolder {
    uint32_t asked;
    uint32_t nameAt;
    uint32_t folder;
  };
  struct Split {
    std::vector<InFolder> entries;
    std::vector<Folder> folders;
  };
  std::vector<Split> splits(runs.size());
  EachInTurns(runs.size(), [&](size_t r) {
    const LookupRun& run = runs[r];
    Split& split = splits[r];
    std::unordered_map<std::string, uint32_t> folderAt;
    std::string key, storage;
    for (size_t a = 0; a < run.asked.size(); ++a) {
      const std::string_view file = run.AskedFile(a, storage);
      const auto parts = PathResolver::SplitAtFolder(file);
      if (!parts) continue;
      keyOf(parts->folder, run.askedMatchings[a], key);
      auto at = folderAt.find(key);
      if (at == folderAt.end()) {
        if (split.folders.size() == kMostFoldersOfRun) continue;
        at = folderAt.emplace(key, static_cast<uint32_t>(split.folders.size())).first;
        split.folders.emplace_back();
        split.folders.back().text = parts->folder;
        split.folders.back().matching = run.askedMatchings[a];
      }
      ++split.folders[at->second].names;
      split.entries.push_back({static_cast<uint32_t>(a),
                               static_cast<uint32_t>(parts->name.data() - file.data()),
                               at->second});
    }
  });
  std::vector<Folder> folders;
  std::unordered_map<std::string, uint32_t> folderAt;
  std::string key;
  for (Split& split : splits) {
    std::vector<uint32_t> global(split.folders.size());
    for (size_t f = 0; f < split.folders.size(); ++f) {
      Folder& folder = split.folders[f];
      keyOf(folder.text, folder.matching, key);
      const auto [at, added] = folderAt.try_emplace(key, static_cast<uint32_t>(folders.size()));
      if (added) {
        folders.emplace_back();
        folders.back().text = std::move(folder.text);
        folders.back().matching = folder.matching;
      }
      folders[at->second].names += folder.names;
      global[f] = at->second;
    }
    for (InFolder& entry : split.entries) entry.folder = global[entry.folder];
  }
  bool any = false;
  for (Folder& folder : folders) {
    if (folder.names < kListedFolderFrom) continue;
    folder.directory =
        resolver.FolderOf(directory, folder.text, folder.matching, folder.spelt, folder.exact);
    any = any || folder.directory != nullptr;
  }
  // The files asked again are not needed after this.
  const auto forgetFiles = [&runs] {
    for (LookupRun& run : runs) {
      run.askedFiles = {};
      run.askedMatchings = {};
    }
  };
  if (!any) {
    forgetFiles();
    return;
  }
  // The folders are listed: from here on their listings are only read.
  EachInTurns(runs.size(), [&](size_t r) {
    LookupRun& run = runs[r];
    PathResolver::PreparedName name;
    std::string spelling, storage;
    std::string_view listed;
    const size_t spelt = run.spelt.size();
    for (const InFolder& entry : splits[r].entries) {
      const Folder& folder = folders[entry.folder];
      if (folder.directory == nullptr) continue;
      const std::string_view file = run.AskedFile(entry.asked, storage);
      PathResolver::Prepare(file.substr(entry.nameAt), run.askedMatchings[entry.asked], name);
      bool exact = true;
      const std::optional<bool> answer =
          PathResolver::IsFileInListingSpelt(folder.directory, name, listed, &exact);
      if (!answer) continue;
      const uint32_t k = run.asked[entry.asked];
      if (!*answer) {
        run.answers[k] = LookupRun::kMissing;
        continue;
      }
      run.answers[k] = exact && folder.exact ? LookupRun::kFound : LookupRun::kFoundIgnoringCase;
      spelling.assign(folder.spelt).append(listed);
      if (!SpeltAsLookedUp(spelling, {file, {}})) run.spelt.emplace_back(run.begin + k, spelling);
    }
    // The run's spellings stay in entry order.
    std::inplace_merge(run.spelt.begin(), run.spelt.begin() + static_cast<ptrdiff_t>(spelt),
                       run.spelt.end());
  });
  forgetFiles();
}

// Takes what `runs` answered into `found` and `ignoringCase`, and their
// spellings, once AnswerInFolders has answered what it could of what they
// asked again; then looks up on this thread what is left (entries of a kind
// not known yet, names in folders with few of them, and the like),
// `lookedUp(i)` giving entry i's pieces and matching; `spelt` gets every
// spelling, in entry order.
template <typename LookedUp>
void TakeAnswers(std::vector<LookupRun>& runs, PathResolver& resolver,
                 PathResolver::Directory* directory, LookedUp lookedUp, std::vector<bool>& found,
                 std::vector<bool>& ignoringCase, SpeltFiles& spelt,
                 std::vector<uint32_t>& notFound) {
  std::vector<std::pair<uint32_t, std::string>> spelling;
  size_t spellings = 0;
  for (const LookupRun& run : runs) spellings += run.spelt.size();
  spelling.reserve(spellings);
  // The runs' answers are taken on all threads. The entries asked again
  // are taken as not found until they are answered.
  std::vector<std::vector<uint32_t>> notFoundOf(runs.size());
  EachInTurns(runs.size(), [&](size_t r) {
    const LookupRun& run = runs[r];
    // A run begins at a multiple of 64 entries (see LookUpSprites), so no
    // two threads write one word of the bits of `found` or `ignoringCase`.
    assert(run.begin % 64 == 0);
    notFoundOf[r].reserve(run.answers.size() -
                          static_cast<size_t>(std::count(run.answers.begin(), run.answers.end(),
                                                         static_cast<uint8_t>(LookupRun::kFound))));
    for (size_t k = 0; k < run.end - run.begin; ++k) {
      const size_t i = run.begin + k;
      found[i] = run.answers[k] == LookupRun::kFound ||
                 run.answers[k] == LookupRun::kFoundIgnoringCase;
      ignoringCase[i] = run.answers[k] == LookupRun::kFoundIgnoringCase;
      if (run.answers[k] != LookupRun::kFound) notFoundOf[r].push_back(static_cast<uint32_t>(i));
    }
  });
  notFound = Joined(notFoundOf);
  notFoundOf = {};
  std::vector<size_t> askAgain;
  for (LookupRun& run : runs) {
    for (const uint32_t k : run.asked) {
      if (run.answers[k] == LookupRun::kAskAgain) askAgain.push_back(run.begin + k);
    }
    run.asked = {};
    std::move(run.spelt.begin(), run.spelt.end(), std::back_inserter(spelling));
  }
  // The runs' spellings are in entry order, and so are those added here.
  const auto runsSpelt = static_cast<ptrdiff_t>(spelling.size());
  PathResolver::PreparedName name;
  std::string file, path;
  for (const size_t i : askAgain) {
    const auto [pieces, matching] = lookedUp(i);
    file.assign(pieces[0]).append(pieces[1]);
    PathResolver::Prepare(file, matching, name);
    bool exact = true;
    found[i] = resolver.IsFile(directory, name, &path, &exact);
    ignoringCase[i] = found[i] && !exact;
    if (found[i] && !SpeltAsLookedUp(path, pieces)) spelling.emplace_back(i, path);
  }
  if (!askAgain.empty()) {
    std::erase_if(notFound, [&](uint32_t i) { return found[i] && !ignoringCase[i]; });
  }
  std::inplace_merge(spelling.begin(), spelling.begin() + runsSpelt, spelling.end());
  size_t bytes = 0;
  for (const auto& [i, text] : spelling) bytes += text.size();
  spelt.Reserve(spelling.size(), bytes);
  for (const auto& [i, text] : spelling) spelt.Add(i, text);
}

// Appends `raw` decoded to `out`; ASCII needs no decoding.
bool DecodeInto(TextDecoder& decoder, std::string_view raw, std::string& out) {
  if (IsAscii(raw)) {
    out.append(raw);
    return true;
  }
  return decoder.Decode(raw, out);
}

// The table's Ids and the folder's text decoded from `codePage`; the
// sprite names are left to DecodeName, one by one in table order.
std::shared_ptr<DecodedTexts> DecodeTable(const ItemTable& table, CodePage codePage,
                                          std::string_view folderText) {
  auto decoded = std::make_shared<DecodedTexts>();
  decoded->codePage = codePage;
  TextDecoder decoder(codePage);
  const size_t count = table.SpriteNameList.size();
  decoded->badId.assign(count, false);
  decoded->badName.assign(count, false);
  // Ids are mostly numbers: a list of ASCII ids is not copied.
  bool asciiIds = true;
  size_t idBytes = 0;
  for (size_t i = 0; i < count; ++i) {
    asciiIds = asciiIds && IsAscii(table.IdList[i]);
    idBytes += table.IdList[i].size();
  }
  decoded->idsDecoded = !asciiIds;
  // A byte takes at most three in UTF-8 (U+FFFD for a bad one).
  if (!asciiIds) decoded->ids.reserve(count, idBytes * 3);
  std::string text;
  for (size_t i = 0; !asciiIds && i < count; ++i) {
    text.clear();
    decoded->badId[i] = !DecodeInto(decoder, table.IdList[i], text);
    decoded->ids.push_back(text);
  }
  // The folder's text names a folder of this system: UTF-8 when it is.
  if (IsValidUtf8(folderText)) {
    decoded->itemsFolder = folderText;
  } else {
    decoded->badFolder = !decoder.Decode(folderText, decoded->itemsFolder);
  }
  return decoded;
}

// Decodes the SpriteName of entry i, the next one, into `decoded` and sets
// `out` to the text to look up: the decoded name, or the bytes of one that
// is not valid. Returns whether it was valid.
bool DecodeName(TextDecoder& decoder, const ItemTable& table, size_t i, DecodedTexts& decoded,
                std::string& out, std::string* upper = nullptr) {
  const std::string_view raw = table.SpriteNameList[i];
  out.clear();
  const bool valid = decoder.Decode(raw, out, upper);
  const size_t run = i >> DecodedTexts::kNameRunBits;
  if (decoded.spriteNameRuns.size() <= run) decoded.spriteNameRuns.resize(run + 1);
  decoded.spriteNameRuns[run].push_back(out);
  decoded.badName[i] = !valid;
  if (!valid || decoded.badId[i]) ++decoded.badEntries;
  if (!valid) {
    out.assign(raw);
    if (upper != nullptr) upper->clear();
  }
  return valid;
}

#ifdef ZELBRIN_NO_CHARSET_DETECTOR
// Without a charset detector, the system's own code page: the one that its
// tables are most likely written in.
std::optional<CodePage> DetectorGuess(const ItemTable&, std::span<const uint32_t>) {
  return SystemCodePage();
}
#else
// The code page that uchardet names for the non-ASCII texts of `entries`,
// when it is one of ours.
std::optional<CodePage> DetectorGuess(const ItemTable& table, std::span<const uint32_t> entries) {
  uchardet_t detector = uchardet_new();
  if (detector == nullptr) return std::nullopt;
  for (const uint32_t i : entries) {
    for (std::string_view text : {table.IdList[i], table.SpriteNameList[i]}) {
      uchardet_handle_data(detector, text.data(), text.size());
      uchardet_handle_data(detector, "\n", 1);
    }
  }
  uchardet_data_end(detector);
  const std::string_view charset = uchardet_get_charset(detector);
  std::optional<CodePage> guess;
  static constexpr std::pair<std::string_view, CodePage> kCharsets[] = {
      {"UTF-8", CodePage::kUtf8},          {"WINDOWS-1251", CodePage::kCp1251},
      {"WINDOWS-1252", CodePage::kCp1252}, {"ISO-8859-1", CodePage::kCp1252},
      {"ISO-8859-15", CodePage::kCp1252},  {"SHIFT_JIS", CodePage::kCp932},
      {"GB18030", CodePage::kCp936},       {"GB2312", CodePage::kCp936},
      {"EUC-KR", CodePage::kCp949},        {"UHC", CodePage::kCp949},
      {"BIG5", CodePage::kCp950},
  };
  for (const auto& [name, codePage] : kCharsets) {
    if (EqualsIgnoringAsciiCase(name, charset)) guess = codePage;
  }
  uchardet_delete(detector);
  return guess;
}

#endif

}  // namespace

CodePage ChooseCodePage(const ItemTable& table, PathResolver& resolver,
                        PathResolver::Directory* directory) {
  // Entries of ASCII only read the same in every code page: the others decide.
  std::vector<uint32_t, LargeAllocator<uint32_t>> nonAscii;
  std::vector<uint32_t, LargeAllocator<uint32_t>> nonAsciiNames;
  for (size_t i = 0; i < table.SpriteNameList.size(); ++i) {
    const bool name = !IsAscii(table.SpriteNameList[i]);
    if (name || !IsAscii(table.IdList[i])) {
      ReserveToGrow(nonAscii, 1);
      nonAscii.push_back(static_cast<uint32_t>(i));
    }
    if (name) {
      ReserveToGrow(nonAsciiNames, 1);
      nonAsciiNames.push_back(static_cast<uint32_t>(i));
    }
  }
  if (nonAscii.empty()) return CodePage::kUtf8;
  // Each code page is tried on a thread of its own.
  std::array<bool, kCodePages.size()> decodes{};
  EachInTurns(kCodePages.size(), [&](size_t c) {
    TextDecoder decoder(kCodePages[c]);
    decodes[c] = std::all_of(nonAscii.begin(), nonAscii.end(), [&](uint32_t i) {
      return decoder.IsValid(table.IdList[i]) && decoder.IsValid(table.SpriteNameList[i]);
    });
  });
  std::vector<CodePage> candidates;
  for (size_t c = 0; c < kCodePages.size(); ++c) {
    if (decodes[c]) candidates.push_back(kCodePages[c]);
  }
  if (candidates.empty()) candidates.assign(kCodePages.begin(), kCodePages.end());
  if (candidates.size() == 1) return candidates.front();

  // How many of the entries that decide find their bitmap under each
  // candidate, each candidate on a thread of its own as far as the folder's
  // listing answers alone; what it cannot answer is asked here after.
  const size_t deciding = directory == nullptr ? 0 : nonAsciiNames.size();
  if (deciding > 0) {
    for (const CodePage codePage : candidates) resolver.PrepareUnicode(directory, codePage);
  }
  std::vector<size_t> foundUnder(candidates.size(), 0);
  std::vector<std::vector<uint32_t>> askAgain(candidates.size());
  const auto fileOf =
      [&](CodePage codePage, TextDecoder& decoder, size_t k, std::string& file, std::string& key) {
        bool valid = true;
        return DecodedSpriteFile(decoder, codePage, table.SpriteNameList[nonAsciiNames[k]], file,
                                 key, valid);
      };
  EachInTurns(candidates.size(), [&](size_t c) {
    TextDecoder decoder(candidates[c]);
    LookUpEach(
        resolver, directory, deciding, false,
        [&](size_t k, std::string& file, std::string& key) {
          return fileOf(candidates[c], decoder, k, file, key);
        },
        [&](const PathResolver::PreparedName& name, std::string*) {
          return PathResolver::IsFileInListing(directory, name);
        },
        [&](size_t k, std::optional<bool> isFile, const std::string&) {
          if (!isFile) askAgain[c].push_back(static_cast<uint32_t>(k));
          foundUnder[c] += isFile.value_or(false) ? 1 : 0;
          return true;
        });
  });
  std::vector<CodePage> best;
  size_t bestFound = 0;
  for (size_t c = 0; c < candidates.size(); ++c) {
    TextDecoder decoder(candidates[c]);
    PathResolver::PreparedName name;
    std::string file;
    for (const uint32_t k : askAgain[c]) {
      name.key.clear();
      const NameMatching matching = fileOf(candidates[c], decoder, k, file, name.key);
      PathResolver::Prepare(file, matching, name, !name.key.empty());
      foundUnder[c] += resolver.IsFile(directory, name) ? 1 : 0;
    }
    if (foundUnder[c] > bestFound || best.empty()) {
      best.assign(1, candidates[c]);
      bestFound = foundUnder[c];
    } else if (foundUnder[c] == bestFound) {
      best.push_back(candidates[c]);
    }
  }
  if (best.size() > 1) {
    if (const std::optional<CodePage> guess = DetectorGuess(table, nonAscii)) {
      if (std::find(best.begin(), best.end(), *guess) != best.end()) return *guess;
    }
  }
  return best.front();
}

SpriteSearch LookUpSprites(ItemTable table, SpriteFolder folder, const CodePageChoice& choice,
                           const std::function<void(CodePage)>& chosen) {
  folder.List(choice);
  // Repeated Ids are found on a thread of their own while the lookups go;
  // the table stays where it is until they are.
  std::future<DuplicateIds> duplicates =
      std::async(std::launch::async, [&table] { return DuplicateIds(table); });
  PathResolver& resolver = *folder.resolver_;
  PathResolver::Directory* directory = folder.directory_;
  const size_t count = table.SpriteNameList.size();
  std::vector<bool> found(count, false);
  std::vector<bool> ignoringCase(count, false);
  SpeltFiles spelt;
  // Without a folder to look in, the search works out which entries are
  // not found itself.
  std::optional<std::vector<uint32_t>> notFound;
  if (choice.IsBytes()) {
    if (directory != nullptr) {
      // A big table's lookups go in runs that threads take in turn, beside
      // the repeated Ids and the index of the folder's names.
      constexpr size_t kBytesRun = size_t{1} << 16;
      static_assert(kBytesRun % 64 == 0, "TakeAnswers writes the bits of runs on all threads");
      std::vector<LookupRun> runs =
          InRuns(Runs(count, kBytesRun, kSharedLookupsFrom),
                 [&](LookupRun& run) { LookUpBytesRun(resolver, directory, table, run); });
      AnswerInFolders(runs, resolver, directory);
      TakeAnswers(
          runs, resolver, directory,
          [&](size_t i) { return std::pair(LookedUpAs(nullptr, table, i), NameMatching()); }, found,
          ignoringCase, spelt, notFound.emplace());
    }
    DuplicateIds repeated = duplicates.get();
    return SpriteSearch(std::move(table), std::move(folder.text_), std::move(found),
                        std::move(ignoringCase), std::move(spelt), nullptr, std::move(repeated),
                        std::move(notFound));
  }

  const bool detect = choice.kind == CodePageChoice::Kind::kAuto;
  const CodePage codePage = detect ? ChooseCodePage(table, resolver, directory) : choice.codePage;
  if (detect && chosen) chosen(codePage);
  std::shared_ptr<DecodedTexts> decoded = DecodeTable(table, codePage, folder.text_);
  decoded->detected = detect;
  if (directory == nullptr) {
    TextDecoder decoder(codePage);
    std::string text;
    for (size_t i = 0; i < count; ++i) DecodeName(decoder, table, i, *decoded, text);
  } else {
    decoded->folder = PathResolver::PathOf(directory, folder.text_);
    // Decoding and upper-casing cost more than the lookups themselves: a big
    // table's entries go in runs that threads take in turn, as far as the
    // folder's listing answers them alone.
    resolver.PrepareUnicode(directory, codePage);
    // The decoded names are kept as their runs made them.
    static_assert(DecodedTexts::kNameRun % 64 == 0,
                  "TakeAnswers writes the bits of runs on all threads");
    std::vector<LookupRun> runs = InRuns(Runs(count, DecodedTexts::kNameRun), [&](LookupRun& run) {
      LookUpRun(resolver, directory, table, codePage, run);
    });
    // Before the runs give their decoded names away.
    AnswerInFolders(runs, resolver, directory);
    for (LookupRun& run : runs) {
      for (size_t k = 0; k < run.end - run.begin; ++k) {
        const size_t i = run.begin + k;
        decoded->badName[i] = run.bad[k];
        if (run.bad[k] || decoded->badId[i]) ++decoded->badEntries;
      }
      decoded->spriteNameRuns.push_back(std::move(run.names));
    }
    TakeAnswers(
        runs, resolver, directory,
        [&](size_t i) {
          return std::pair(LookedUpAs(decoded.get(), table, i),
                           MatchingFor(!decoded->badName[i], codePage));
        },
        found, ignoringCase, spelt, notFound.emplace());
  }
  DuplicateIds repeated = duplicates.get();
  return SpriteSearch(std::move(table), std::move(folder.text_), std::move(found),
                      std::move(ignoringCase), std::move(spelt), std::move(decoded),
                      std::move(repeated), std::move(notFound));
}

}  // namespace zelbrin
