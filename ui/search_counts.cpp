#include "ui/search_counts.h"

#include <QLocale>

#include "core/findings.h"
#include "core/sprite_lookup.h"

namespace zelbrin {
namespace {

SearchCount Count(size_t count, const char* one, const char* many, const char* link) {
  return {QStringLiteral("%1 %2").arg(QLocale(QLocale::English).toString(qulonglong(count)),
                                      QLatin1String(count == 1 ? one : many)),
          link};
}

}  // namespace

std::vector<SearchCount> CountsOf(const SpriteSearch& search, const Findings& findings) {
  std::vector<SearchCount> counts{
      Count(search.size(), "entry", "entries", "all"),
      Count(search.FoundCount() - search.CaseMismatchCount(), "found", "found", "found"),
      Count(search.CaseMismatchCount(), "case mismatch", "case mismatches", "case-mismatch"),
      Count(search.MissingCount(), "missing", "missing", "missing")};
  if (!findings.Orphans().empty())
    counts.push_back(Count(findings.Orphans().size(), "orphan", "orphans", "orphans"));
  if (search.Duplicates().size() > 0) {
    counts.push_back(Count(search.Duplicates().size(), "duplicate id", "duplicate ids",
                           "duplicate-ids"));
  }
  return counts;
}

}  // namespace zelbrin
