#pragma once

#include <QString>

#include <vector>

namespace zelbrin {

class Findings;
class SpriteSearch;

/// One count of a search, as the window shows it: "1,000 entries".
struct SearchCount {
  QString text;
  const char* link;  ///< the rows it counts, as a link names them
};

/// The counts of a search: entries, found (exactly), case mismatches and
/// missing, then orphans and duplicate ids when there are some.
std::vector<SearchCount> CountsOf(const SpriteSearch& search, const Findings& findings);

}  // namespace zelbrin
