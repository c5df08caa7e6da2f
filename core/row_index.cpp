#include "core/row_index.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <thread>

#include "platform/code_page.h"

namespace zelbrin {
namespace {

constexpr std::array<uint8_t, 256> MakeAsciiUpper() {
  std::array<uint8_t, 256> upper{};
  for (int c = 0; c < 256; ++c) upper[c] = uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return upper;
}
constexpr std::array<uint8_t, 256> kAsciiUpper = MakeAsciiUpper();

uint8_t FoldedByte(char c) {
  const auto byte = uint8_t(c);
  return byte >= 'A' && byte <= 'Z' ? uint8_t(byte - 'A' + 'a') : byte;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// `text` upper-cased as it is shown: as UTF-8 when it is UTF-8, else one
// character a byte (Latin-1).
void AppendShownUpper(std::string_view text, std::string& out) {
  if (IsValidUtf8(text)) {
    AppendUpperCase(text, out);
    return;
  }
  for (const char c : text) AppendUtf8(UpperCase(char32_t(uint8_t(c))), out);
}

// Whether `text` holds `upper`, ASCII in upper case, ignoring ASCII case,
// in one pass that also sets `ascii` to whether all of `text` is ASCII when
// it does not. A byte outside ASCII never matches one of `upper`.
bool AsciiContains(std::string_view text, std::string_view upper, bool& ascii) {
  const size_t length = upper.size();
  const size_t size = text.size();
  const auto first = uint8_t(upper[0]);
  uint8_t any = 0;
  size_t at = 0;
  for (; at + length <= size; ++at) {
    const auto byte = uint8_t(text[at]);
    any |= byte;
    if (kAsciiUpper[byte] != first) continue;
    size_t k = 1;
    while (k < length && kAsciiUpper[uint8_t(text[at + k])] == uint8_t(upper[k])) ++k;
    if (k == length) return true;
  }
  for (; at < size; ++at) any |= uint8_t(text[at]);
  ascii = any < 0x80;
  return false;
}

bool AsciiEndsWith(std::string_view text, std::string_view upper) {
  if (upper.size() > text.size()) return false;
  const std::string_view tail = text.substr(text.size() - upper.size());
  return std::equal(tail.begin(), tail.end(), upper.begin(),
                    [](char a, char b) { return kAsciiUpper[uint8_t(a)] == uint8_t(b); });
}

// Ids compared as people read them: a run of digits is one number, less
// than any other character; other characters by their bytes, ignoring
// ASCII case; a text that ends first is less.
int NaturalCompare(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const bool digitA = IsDigit(a[i]);
    const bool digitB = IsDigit(b[j]);
    if (digitA && digitB) {
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      size_t endA = i;
      size_t endB = j;
      while (endA < a.size() && IsDigit(a[endA])) ++endA;
      while (endB < b.size() && IsDigit(b[endB])) ++endB;
      if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
      const int digits = a.substr(i, endA - i).compare(b.substr(j, endB - j));
      if (digits != 0) return digits < 0 ? -1 : 1;
      i = endA;
      j = endB;
      continue;
    }
    if (digitA != digitB) return digitA ? -1 : 1;
    const uint8_t byteA = FoldedByte(a[i]);
    const uint8_t byteB = FoldedByte(b[j]);
    if (byteA != byteB) return byteA < byteB ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  return j < b.size() ? -1 : 0;
}

// A key that orders Ids as NaturalCompare does wherever two keys differ:
// the empty Id, then those that start with a number, by its value (clamped:
// equal keys are compared in full), then the others by their first byte.
uint64_t NaturalKey(std::string_view id) {
  if (id.empty()) return 0;
  if (!IsDigit(id[0])) return uint64_t{1} << 63 | uint64_t{FoldedByte(id[0])} << 48;
  constexpr uint64_t kClamp = uint64_t{1} << 62;
  uint64_t value = 0;
  for (size_t i = 0; i < id.size() && IsDigit(id[i]); ++i) {
    value = std::min(kClamp, value * 10 + uint64_t(id[i] - '0'));
  }
  return 1 + value;
}

struct KeyedRow {
  uint64_t key;
  uint32_t row;
};

bool KeyThenRow(const KeyedRow& a, const KeyedRow& b) {
  return a.key != b.key ? a.key < b.key : a.row < b.row;
}

// Eight bytes of `text` from `depth` on, ASCII case folded, as one number
// that orders like the bytes; a text that ends pads with zeros.
uint64_t TextKeyAt(std::string_view text, size_t depth) {
  uint64_t key = 0;
  for (size_t k = 0; k < 8; ++k) {
    const size_t at = depth + k;
    key = key << 8 | (at < text.size() ? FoldedByte(text[at]) : 0);
  }
  return key;
}

// Sorts [begin, end) by the texts of their rows, eight bytes at a time:
// each run that agrees on eight bytes and goes on is sorted by the next
// eight. Two texts that agree to their end keep their rows' order.
template <typename TextOf>
void SortByText(KeyedRow* begin, KeyedRow* end, size_t depth, bool descending,
                const TextOf& textOf) {
  const uint64_t flip = descending ? ~uint64_t{0} : 0;
  for (KeyedRow* at = begin; at != end; ++at) at->key = TextKeyAt(textOf(at->row), depth) ^ flip;
  std::sort(begin, end, KeyThenRow);
  for (KeyedRow* run = begin; run != end;) {
    KeyedRow* runEnd = run + 1;
    while (runEnd != end && runEnd->key == run->key) ++runEnd;
    // A last byte that is not padding: the texts may go on.
    const bool goesOn = ((run->key ^ flip) & 0xFF) != 0;
    if (runEnd - run > 1 && goesOn) SortByText(run, runEnd, depth + 8, descending, textOf);
    run = runEnd;
  }
}

// Texts compared as SortByText orders them: byte by byte, ASCII case
// folded; a text that ends first is less.
int FoldedCompare(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const uint8_t byteA = FoldedByte(a[i]);
    const uint8_t byteB = FoldedByte(b[i]);
    if (byteA != byteB) return byteA < byteB ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Enough rows to be worth a second thread.
constexpr uint32_t kRowsForTwoThreads = 1 << 16;

// Sorts `keyed` with `sortRange`, in two halves at once on two cores when
// it is long, then merges them by `less`, the order `sortRange` gives.
template <typename SortRange, typename Less>
void SortInTwo(std::vector<KeyedRow>& keyed, const SortRange& sortRange, const Less& less) {
  KeyedRow* const begin = keyed.data();
  KeyedRow* const end = begin + keyed.size();
  if (keyed.size() < kRowsForTwoThreads) {
    sortRange(begin, end);
    return;
  }
  KeyedRow* const middle = begin + keyed.size() / 2;
  std::thread second([&] { sortRange(middle, end); });
  sortRange(begin, middle);
  second.join();
  std::inplace_merge(begin, middle, end, less);
}

}  // namespace

void RowIndex::Reset(const SpriteSearch& search, const Findings& findings) {
  search_ = &search;
  findings_ = &findings;
  entryCount_ = uint32_t(search.size());
  rowCount_ = uint32_t(entryCount_ + findings.Orphans().size());
  flags_.assign(rowCount_, 0);
  if (search.MissingCount() > 0 || search.CaseMismatchCount() > 0) {
    for (uint32_t i = 0; i < entryCount_; ++i) {
      const SpriteStatus status = search.Status(i);
      if (status == SpriteStatus::kMissing) flags_[i] = kMissingFlag;
      if (status == SpriteStatus::kCaseMismatch) flags_[i] = kCaseMismatchFlag;
    }
  }
  for (const uint32_t entry : search.Duplicates().Entries()) flags_[entry] |= kDuplicateFlag;
  std::fill(flags_.begin() + entryCount_, flags_.end(), kOrphanFlag);
  Sort();
  MarkMatches();
  Select();
}

void RowIndex::Clear() {
  search_ = nullptr;
  findings_ = nullptr;
  entryCount_ = rowCount_ = 0;
  flags_.clear();
  matched_.clear();
  sorted_.clear();
  shown_.clear();
  identity_ = false;
}

void RowIndex::SetFilter(RowFilter filter) {
  filter_ = filter;
  Select();
}

void RowIndex::SetFind(std::string_view text) {
  std::string upper;
  if (IsValidUtf8(text)) AppendUpperCase(text, upper);
  // Typing on narrows what the last text kept: only those rows are asked.
  const bool narrows =
      !findUpper_.empty() && !identity_ && upper.find(findUpper_) != std::string::npos;
  find_ = text;
  findUpper_ = std::move(upper);
  findAscii_ = IsAscii(findUpper_);
  // The sprite cell shows the name followed by ".bmp": the text may lie in
  // that end, or begin in the name and end in it.
  constexpr std::string_view kExtensionUpper = ".BMP";
  static_assert(kExtensionUpper.size() == kSpriteExtension.size());
  findInExtension_ = !findUpper_.empty() &&
                     kExtensionUpper.find(findUpper_) != std::string_view::npos;
  findInNames_.clear();
  for (size_t inEnd = 1; inEnd < findUpper_.size() && inEnd <= kExtensionUpper.size(); ++inEnd) {
    if (std::string_view(findUpper_).ends_with(kExtensionUpper.substr(0, inEnd)))
      findInNames_.push_back(findUpper_.substr(0, findUpper_.size() - inEnd));
  }
  if (!narrows) {
    MarkMatches();
    Select();
    return;
  }
  std::string scratch;
  std::erase_if(shown_, [&](uint32_t row) {
    matched_[row] = Matches(row, scratch);
    return matched_[row] == 0;
  });
}

void RowIndex::SetOrder(RowOrder order, bool descending) {
  order_ = order;
  descending_ = descending;
  Sort();
  Select();
}

std::vector<size_t> RowIndex::PositionsOf(const std::vector<uint32_t>& rows) const {
  std::vector<bool> wanted(rowCount_);
  for (const uint32_t row : rows) {
    if (row < rowCount_) wanted[row] = true;
  }
  std::vector<size_t> positions;
  for (size_t position = 0; position < size(); ++position) {
    if (wanted[(*this)[position]]) positions.push_back(position);
  }
  return positions;
}

bool RowIndex::Passes(uint32_t row) const {
  const uint8_t flags = flags_[row];
  switch (filter_) {
    case RowFilter::kAll: return (flags & kOrphanFlag) == 0;
    case RowFilter::kProblems: return (flags & (kMissingFlag | kCaseMismatchFlag)) != 0;
    case RowFilter::kMissing: return (flags & kMissingFlag) != 0;
    case RowFilter::kCaseMismatches: return (flags & kCaseMismatchFlag) != 0;
    case RowFilter::kDuplicateIds: return (flags & kDuplicateFlag) != 0;
    case RowFilter::kOrphanBitmaps: return (flags & kOrphanFlag) != 0;
    case RowFilter::kFound: return (flags & (kMissingFlag | kCaseMismatchFlag | kOrphanFlag)) == 0;
  }
  return false;
}

std::string_view RowIndex::IdOf(uint32_t row) const {
  return IsOrphan(row) ? std::string_view() : search_->IdText(row);
}

std::string_view RowIndex::SpriteOf(uint32_t row) const {
  return IsOrphan(row) ? std::string_view(findings_->Orphans()[OrphanOf(row)])
                       : search_->SpriteNameText(row);
}

bool RowIndex::Contains(std::string_view text, std::string& scratch) const {
  if (findAscii_) {
    bool ascii = true;
    if (AsciiContains(text, findUpper_, ascii)) return true;
    // Upper-cased, a few letters beyond ASCII become ASCII ones (ı is I).
    if (ascii) return false;
  } else if (IsAscii(text)) {
    return false;
  }
  scratch.clear();
  AppendShownUpper(text, scratch);
  return scratch.find(findUpper_) != std::string::npos;
}

bool RowIndex::Matches(uint32_t row, std::string& scratch) const {
  if (findUpper_.empty()) return find_.empty();
  if (IsOrphan(row)) return Contains(SpriteOf(row), scratch);
  if (findInExtension_) return true;
  const std::string_view sprite = search_->SpriteNameText(row);
  if (Contains(search_->IdText(row), scratch) || Contains(sprite, scratch)) return true;
  for (const std::string& inName : findInNames_) {
    if (IsAscii(sprite)) {
      if (AsciiEndsWith(sprite, inName)) return true;
      continue;
    }
    scratch.clear();
    AppendShownUpper(sprite, scratch);
    if (std::string_view(scratch).ends_with(inName)) return true;
  }
  return false;
}

void RowIndex::Sort() {
  sorted_.clear();
  if (search_ == nullptr || (order_ == RowOrder::kNumber && !descending_)) return;
  sorted_.resize(rowCount_);
  switch (order_) {
    case RowOrder::kNumber: {
      std::iota(sorted_.rbegin(), sorted_.rend(), 0);
      return;
    }
    case RowOrder::kStatus: {
      // Four ranks, each in table order: a counting sort.
      const auto rank = [this](uint32_t row) {
        const uint8_t flags = flags_[row];
        int value = 2;
        if ((flags & kMissingFlag) != 0) value = 0;
        if ((flags & kCaseMismatchFlag) != 0) value = 1;
        if ((flags & kOrphanFlag) != 0) value = 3;
        return descending_ ? 3 - value : value;
      };
      std::array<size_t, 5> starts{};
      for (uint32_t row = 0; row < rowCount_; ++row) ++starts[rank(row) + 1];
      std::partial_sum(starts.begin(), starts.end(), starts.begin());
      for (uint32_t row = 0; row < rowCount_; ++row) sorted_[starts[rank(row)]++] = row;
      return;
    }
    case RowOrder::kId:
    case RowOrder::kSprite: break;
  }
  std::vector<KeyedRow> keyed(rowCount_);
  for (uint32_t row = 0; row < rowCount_; ++row) keyed[row].row = row;
  const bool descending = descending_;
  if (order_ == RowOrder::kSprite) {
    const auto textOf = [this](uint32_t row) { return SpriteOf(row); };
    SortInTwo(
        keyed,
        [&](KeyedRow* begin, KeyedRow* end) { SortByText(begin, end, 0, descending, textOf); },
        [&](const KeyedRow& a, const KeyedRow& b) {
          const int order = FoldedCompare(textOf(a.row), textOf(b.row));
          if (order != 0) return (order < 0) != descending;
          return a.row < b.row;
        });
  } else {
    for (KeyedRow& row : keyed) row.key = NaturalKey(IdOf(row.row));
    const auto less = [&](const KeyedRow& a, const KeyedRow& b) {
      if (a.key != b.key) return (a.key < b.key) != descending;
      const int order = NaturalCompare(IdOf(a.row), IdOf(b.row));
      if (order != 0) return (order < 0) != descending;
      return a.row < b.row;
    };
    SortInTwo(
        keyed, [&](KeyedRow* begin, KeyedRow* end) { std::sort(begin, end, less); }, less);
  }
  for (size_t k = 0; k < keyed.size(); ++k) sorted_[k] = keyed[k].row;
}

void RowIndex::MarkMatches() {
  matched_.clear();
  if (find_.empty() || search_ == nullptr) return;
  matched_.resize(rowCount_);
  // Two halves at once, on two cores.
  if (rowCount_ < kRowsForTwoThreads) {
    MarkRows(0, rowCount_);
    return;
  }
  const uint32_t half = rowCount_ / 2;
  std::thread second(&RowIndex::MarkRows, this, half, rowCount_);
  MarkRows(0, half);
  second.join();
}

void RowIndex::MarkRows(uint32_t begin, uint32_t end) {
  std::string scratch;
  const uint32_t entriesEnd = std::min(end, entryCount_);
  if (findUpper_.empty()) {
    // Not UTF-8: no shown text holds it.
  } else if (findInExtension_) {
    std::fill(matched_.begin() + begin, matched_.begin() + std::max(begin, entriesEnd), 1);
  } else if (begin < entriesEnd) {
    const DecodedTexts* decoded = search_->Decoded();
    const ItemTable& table = search_->Table();
    MarkInList(decoded != nullptr && decoded->idsDecoded ? decoded->ids : table.IdList, 0, begin,
               entriesEnd, scratch);
    if (decoded == nullptr) {
      MarkInList(table.SpriteNameList, 0, begin, entriesEnd, scratch);
    } else {
      for (size_t run = 0; run < decoded->spriteNameRuns.size(); ++run) {
        MarkInList(decoded->spriteNameRuns[run], uint32_t(run * DecodedTexts::kNameRun), begin,
                   entriesEnd, scratch);
      }
    }
    if (!findInNames_.empty()) {
      for (uint32_t row = begin; row < entriesEnd; ++row) {
        if (matched_[row] == 0) matched_[row] = Matches(row, scratch);
      }
    }
  }
  for (uint32_t row = std::max(begin, entryCount_); row < end; ++row)
    matched_[row] = Matches(row, scratch);
}

void RowIndex::MarkInList(const TextList& list, uint32_t first, uint32_t begin, uint32_t end,
                          std::string& scratch) {
  begin = std::max(begin, first);
  end = std::min(end, uint32_t(first + list.size()));
  if (begin >= end) return;
  const std::string_view bytes = list.Bytes();
  const size_t firstText = begin - first;
  const size_t from = firstText == 0 ? 0 : list.End(firstText - 1);
  const size_t to = list.End(end - first - 1);
  const size_t length = findUpper_.size();
  if (findAscii_) {
    const auto head = uint8_t(findUpper_[0]);
    size_t text = firstText;
    for (size_t at = from; at + length <= to; ++at) {
      if (kAsciiUpper[uint8_t(bytes[at])] != head) continue;
      size_t k = 1;
      while (k < length && kAsciiUpper[uint8_t(bytes[at + k])] == uint8_t(findUpper_[k])) ++k;
      if (k < length) continue;
      while (list.End(text) <= at) ++text;
      // A match across the end of a text is none.
      if (at + length > list.End(text)) continue;
      matched_[first + text] = 1;
      at = list.End(text) - 1;
    }
  }
  // Texts with bytes beyond ASCII are upper-cased as they are shown, whole;
  // upper-cased, a few of their letters become ASCII ones (ı is I).
  size_t text = firstText;
  for (size_t at = from; at < to; ++at) {
    uint64_t word = 0;
    if (at + sizeof word <= to) {
      std::memcpy(&word, bytes.data() + at, sizeof word);
      if ((word & 0x8080808080808080) == 0) {
        at += sizeof word - 1;
        continue;
      }
    }
    if (uint8_t(bytes[at]) < 0x80) continue;
    while (list.End(text) <= at) ++text;
    const uint32_t row = uint32_t(first + text);
    if (matched_[row] == 0) {
      scratch.clear();
      AppendShownUpper(list[text], scratch);
      matched_[row] = scratch.find(findUpper_) != std::string::npos;
    }
    at = list.End(text) - 1;
  }
}

void RowIndex::Select() {
  shown_.clear();
  identity_ = false;
  if (search_ == nullptr) return;
  if (filter_ == RowFilter::kAll && find_.empty() && sorted_.empty()) {
    identity_ = true;
    return;
  }
  const auto take = [this](uint32_t row) {
    if (Passes(row) && (matched_.empty() || matched_[row] != 0)) shown_.push_back(row);
  };
  if (sorted_.empty()) {
    for (uint32_t row = 0; row < rowCount_; ++row) take(row);
  } else {
    for (const uint32_t row : sorted_) take(row);
  }
}

}  // namespace zelbrin
