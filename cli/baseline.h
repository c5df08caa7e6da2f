#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/finding_list.h"
#include "platform/native_path.h"

namespace zelbrin {

/// The findings a team knows of and does not want a run to fail on, as a
/// text file of one finding a line, "KIND<TAB>ID<TAB>SPRITE", sorted by
/// their bytes so that a renewed baseline diffs line by line. A field
/// holds UTF-8 with '\\' written "\\\\", a tab "\\t", LF "\\n", CR "\\r", and
/// every other control byte and every byte of no valid UTF-8 sequence
/// "\\xHH". Lines that start with '#' and empty lines say nothing.
class Baseline {
 public:
  /// Reads the baseline file at `path`. Throws IoError when it cannot be
  /// opened or read, and std::runtime_error "FILE:LINE: what is wrong" for
  /// a line that is not a baseline line.
  static Baseline Read(const NativePath& path);

  /// Uses up one of the lines that are `key` (see BaselineKeys); false when
  /// none is left.
  bool Take(std::string_view key);
  /// The findings of the lines not used up, in the order of their lines.
  std::vector<FixedFinding> Left() const;

 private:
  // Looked up by a view, without a copy of the key.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  std::unordered_map<std::string, uint32_t, KeyHash, std::equal_to<>> counts_;  // line -> count
};

/// Appends `text` to `line` as a baseline field.
void AppendBaselineField(std::string& line, std::string_view text);

/// The text of a baseline file that holds `keys`: a comment line, then the
/// keys sorted, one a line with LF.
std::string BaselineText(std::vector<std::string> keys);

}  // namespace zelbrin
