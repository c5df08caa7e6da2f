#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/finding_list.h"
#include "platform/large_allocator.h"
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

  /// Uses up one of the lines that are `key` (see BaselineKeys), whose
  /// Hash is `hash`; false when none is left.
  bool Take(std::string_view key, uint64_t hash);
  /// The same in two steps, the first of which changes nothing, so that
  /// threads may take it at once: where the lines that are `key` are kept
  /// (0 for none), and the using up of one of them, in the order of the
  /// findings.
  uint32_t Find(std::string_view key, uint64_t hash) const;
  bool TakeAt(uint32_t found);
  /// Asks the memory that TakeAt(found) will read ahead of it.
  void PrefetchFound(uint32_t found) const;
  static uint64_t Hash(std::string_view key);
  /// Asks the memory that Take will read for `hash` ahead of it.
  void Prefetch(uint64_t hash) const;
  /// Then, once that has come, the key that Take will compare.
  void PrefetchKey(uint64_t hash) const;
  /// The findings of the lines not used up, in the order of their lines.
  std::vector<FixedFinding> Left() const;

 private:
  // The keys lie in the file's own bytes (a line without escapes is its
  // key) or, spelt as BaselineKeys spells them, in `extra_`; an
  // open-addressing table of their hashes finds them. A baseline of 300,000
  // lines costs its bytes and a table of 16-byte slots, not 300,000 nodes.
  struct Slot {
    uint32_t hash = 0;    // the low half of the key's Hash
    uint32_t offset = 0;  // in file_, or past its end in extra_
    uint32_t length = 0;  // 0: a free slot (no key is empty)
    uint32_t count = 0;   // the lines not used up
  };
  std::string_view KeyOf(const Slot& slot) const;
  Slot& SlotOf(std::string_view key, uint64_t hash);
  void Add(std::string_view key, size_t offset);

  // A baseline of a big table's findings is tens of MiB, read beside the
  // check on a thread whose own heap grows on small pages, each first
  // touch a page fault: its file and table take large blocks.
  std::basic_string<char, std::char_traits<char>, LargeAllocator<char>> file_;
  std::string extra_;
  std::vector<Slot, LargeAllocator<Slot>> slots_;
};

/// Appends `text` to `line` as a baseline field.
void AppendBaselineField(std::string& line, std::string_view text);

/// The text of a baseline file that holds `keys`: a comment line, then the
/// keys sorted, one a line with LF.
std::string BaselineText(std::vector<std::string> keys);

}  // namespace zelbrin
