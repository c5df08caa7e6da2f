#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/findings.h"
#include "core/sprite_lookup.h"
#include "platform/native_path.h"

namespace zelbrin {

/// Whether a search can run, found before anything is read.
enum class SearchOutcome {
  kReady,                ///< the table file and the items folder are there
  kTableNotFound,        ///< no regular file at the table path
  kItemsFolderNotFound,  ///< the table is there, but no directory at the items path
};

/// The two paths of a search, each resolved once.
struct SearchPlan {
  SearchOutcome outcome = SearchOutcome::kTableNotFound;
  NativePath table;                       ///< the table file, unless TableNotFound
  std::string itemsFolderText;            ///< as given: every sprite path starts with it
  std::optional<NativePath> itemsFolder;  ///< the folder, when Ready
};

/// Resolves the table file and, when it is there, the items folder. The
/// front ends turn the outcome into their own messages.
SearchPlan PlanSearch(PathText tableFile, PathText itemsFolder);

/// Runs a search whose table was found: lists the items folder on a second
/// thread while this one reads the table, then looks every sprite up. When
/// the items folder was not found, every entry is missing. `tableRead` runs
/// on this thread once the table is read, before the lookups. Throws
/// IoError when the table cannot be opened or read, or the items folder
/// cannot be listed.
/// `choice` says how the table's text is read (see LookUpSprites).
SpriteSearch RunSearch(const SearchPlan& plan, const std::function<void()>& tableRead = {},
                       const CodePageChoice& choice = {});

/// A search and its findings.
struct CheckedSearch {
  SpriteSearch search;
  Findings findings;
};

/// RunSearch, then the findings of the search (see Findings; with
/// `orphans`, the orphan bitmaps too). When the code page is known before
/// the search (not CodePageChoice::Auto), the items folder is read for the
/// findings on another thread while the search runs.
CheckedSearch RunCheck(const SearchPlan& plan, bool orphans,
                       const std::function<void()>& tableRead = {},
                       const CodePageChoice& choice = {});

}  // namespace zelbrin
