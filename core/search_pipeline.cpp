#include "core/search_pipeline.h"

#include <future>
#include <memory>
#include <optional>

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

SpriteSearch RunSearch(const SearchPlan& plan, const std::function<void()>& tableRead,
                       const CodePageChoice& choice) {
  // Listing a big items folder is mostly the kernel's work: let it run on
  // the second core while this one reads the table.
  std::future<SpriteFolder> folder = std::async(std::launch::async, [&plan, &choice] {
    SpriteFolder listed(plan.itemsFolderText, plan.itemsFolder);
    listed.List(choice);
    return listed;
  });
  ItemTable table;
  ReadItemTable(plan.table, table);
  if (tableRead) tableRead();
  return LookUpSprites(std::move(table), folder.get(), choice);
}

CheckedSearch RunCheck(const SearchPlan& plan, bool orphans, const std::function<void()>& tableRead,
                       const CodePageChoice& choice) {
  std::future<std::unique_ptr<ItemsIndex>> index;
  if (plan.itemsFolder && choice.kind != CodePageChoice::Kind::kAuto) {
    std::optional<CodePage> codePage;
    if (choice.kind == CodePageChoice::Kind::kFixed) codePage = choice.codePage;
    index = std::async(std::launch::async, [&plan, codePage] {
      return std::make_unique<ItemsIndex>(*plan.itemsFolder, codePage);
    });
  }
  SpriteSearch search = RunSearch(plan, tableRead, choice);
  Findings findings = index.valid() ? Findings(search, *index.get(), orphans)
                                    : Findings::Of(search, plan.itemsFolder, orphans);
  return {std::move(search), std::move(findings)};
}

}  // namespace zelbrin
