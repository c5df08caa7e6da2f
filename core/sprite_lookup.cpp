#include "core/sprite_lookup.h"

#include <algorithm>
#include <array>

#include "core/sprite_path.h"
#include "platform/io_error.h"
#include "platform/path_resolver.h"

namespace zelbrin {

SpriteSearch::SpriteSearch(ItemTable table, std::string itemsFolder, std::vector<bool> found)
    : table_(std::move(table)),
      itemsFolder_(std::move(itemsFolder)),
      found_(std::move(found)),
      foundCount_(static_cast<size_t>(std::count(found_.begin(), found_.end(), true))) {}

SpriteRow SpriteSearch::Row(size_t i) const {
  return {std::to_string(i), table_.IdList[i], SpriteFileName(table_.SpriteNameList[i]),
          found_[i] ? std::string_view() : std::string_view("?")};
}

std::string SpriteSearch::SpritePath(size_t i) const {
  if (!found_[i]) return {};
  return SpritePathText(itemsFolder_, table_.SpriteNameList[i]);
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

void SpriteFolder::List() {
  if (directory_ == nullptr) return;
  // A folder that is there but cannot be read would make every sprite
  // missing: a wrong answer, where the right one is that the search cannot run.
  if (const int error = resolver_->List(directory_)) {
    throw IoError("cannot list", NativePath(PathResolver::NativeOf(directory_), text_), error);
  }
}

SpriteFolder::~SpriteFolder() = default;
SpriteFolder::SpriteFolder(SpriteFolder&&) noexcept = default;
SpriteFolder& SpriteFolder::operator=(SpriteFolder&&) noexcept = default;

SpriteSearch LookUpSprites(ItemTable table, PathText itemsFolder) {
  ResolvedPath folder = ResolveItemsFolder(itemsFolder);
  std::optional<NativePath> directory;
  if (folder.IsDirectory()) directory = std::move(folder.path);
  return LookUpSprites(std::move(table),
                       SpriteFolder(std::string(itemsFolder.Bytes()), std::move(directory)));
}

SpriteSearch LookUpSprites(ItemTable table, SpriteFolder folder) {
  folder.List();
  PathResolver& resolver = *folder.resolver_;
  PathResolver::Directory* directory = folder.directory_;
  const size_t count = table.SpriteNameList.size();
  std::vector<bool> found(count, false);
  if (directory != nullptr) {
    // Each lookup waits on memory that the folder's index spreads far and
    // wide: its hash slot, then the name in it. Loading the slot 16 entries
    // ahead and the name 8 ahead overlaps those waits.
    constexpr size_t kAhead = 16, kHalf = kAhead / 2;
    std::array<std::string, kAhead> files;
    std::array<PathResolver::PreparedName, kAhead> names;
    auto stage = [&](size_t i) {
      if (i < count) {
        std::string& file = files[i % kAhead];
        AssignSpriteFileName(file, table.SpriteNameList[i]);
        names[i % kAhead] = PathResolver::Prepare(file);
        resolver.Prefetch(directory, names[i % kAhead], 0);
      }
      if (i >= kHalf && i - kHalf < count)
        resolver.Prefetch(directory, names[(i - kHalf) % kAhead], 1);
    };
    for (size_t i = 0; i < kAhead; ++i) stage(i);
    for (size_t i = 0; i < count; ++i) {
      found[i] = resolver.IsFile(directory, names[i % kAhead]);
      stage(i + kAhead);
    }
  }
  return SpriteSearch(std::move(table), std::move(folder.text_), std::move(found));
}

}  // namespace zelbrin
