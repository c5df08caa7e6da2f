#include "core/search_pipeline.h"

#include <future>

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

}  // namespace zelbrin
