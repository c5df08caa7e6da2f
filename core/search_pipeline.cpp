#include "core/search_pipeline.h"

#include <future>
#include <memory>
#include <optional>

#include "platform/listing_record.h"
#include "platform/path_resolver.h"

namespace zelbrin {

SearchPlan PlanSearch(PathText tableFile, PathText itemsFolder) {
  SearchPlan plan;
  plan.itemsFolderText = itemsFolder.Bytes();
  ResolvedPath table = ResolvePath(tableFile);
  if (!table.IsFile()) return plan;
  plan.table = std::move(table.path);
  ResolvedPath folder = ResolveItemsFolder(itemsFolder);
  if (!folder.IsDirectory()) {
    plan.outcome = SearchOutcome::kItemsFolderNotFound;
    return plan;
  }
  plan.itemsFolder = std::move(folder.path);
  plan.outcome = SearchOutcome::kReady;
  return plan;
}

namespace {

// RunSearch, with the items folder's listing from `top` when given, and
// `chosen` told the code page that an Auto choice chose.
SpriteSearch Search(const SearchPlan& plan, const std::function<void()>& tableRead,
                    const CodePageChoice& choice, ListingRecord* top,
                    const std::function<void(CodePage)>& chosen = {}) {
  // Listing a big items folder is mostly the kernel's work: let it run on
  // the second core while this one reads the table.
  std::future<SpriteFolder> folder = std::async(std::launch::async, [&plan, &choice, top] {
    SpriteFolder listed(plan.itemsFolderText, plan.itemsFolder);
    listed.List(choice, top);
    return listed;
  });
  ItemTable table;
  ReadItemTable(plan.table, table);
  if (tableRead) tableRead();
  return LookUpSprites(std::move(table), folder.get(), choice, chosen);
}

}  // namespace

SpriteSearch RunSearch(const SearchPlan& plan, const std::function<void()>& tableRead,
                       const CodePageChoice& choice) {
  return Search(plan, tableRead, choice, nullptr);
}

CheckedSearch RunCheck(const SearchPlan& plan, bool orphans, const std::function<void()>& tableRead,
                       const CodePageChoice& choice) {
  std::future<std::unique_ptr<ItemsIndex>> index;
  // The search and the walk both read the items folder itself: the system
  // lists it once for the two.
  std::shared_ptr<ListingRecord> top;
  if (plan.itemsFolder && choice.kind != CodePageChoice::Kind::kAuto) {
    std::optional<CodePage> codePage;
    if (choice.kind == CodePageChoice::Kind::kFixed) codePage = choice.codePage;
    top = std::make_shared<ListingRecord>(
        std::string(WithoutTrailingSeparators(plan.itemsFolder->Spelling())));
    index = std::async(std::launch::async, [&plan, codePage, top] {
      auto made = std::make_unique<ItemsIndex>(*plan.itemsFolder, codePage, top.get());
      // Most tables miss some bitmaps: the hints' filters are made while
      // the entries are looked up.
      made->hints.Prepare();
      return made;
    });
  }
  // With Auto, the folder is walked and indexed as soon as the code page
  // is chosen, while the entries are looked up.
  const auto chosen = [&plan, &index](CodePage codePage) {
    if (!plan.itemsFolder) return;
    index = std::async(std::launch::async, [&plan, codePage] {
      auto made = std::make_unique<ItemsIndex>(*plan.itemsFolder, codePage);
      made->hints.Prepare();
      return made;
    });
  };
  SpriteSearch search = Search(plan, tableRead, choice, top.get(), chosen);
  Findings findings = index.valid() ? Findings(search, *index.get(), orphans)
                                    : Findings::Of(search, plan.itemsFolder, orphans);
  return {std::move(search), std::move(findings)};
}

}  // namespace zelbrin
