/*
 * Turns the result of a sprite search and its findings into a report, either built in memory or
 * written to a file descriptor. WriteReport picks the writer for a format; the CSV, text and JSON
 * writers are here, and they share the helpers that escape, quote and count. Their rows come
 * either from WriteRows, which hands out ranges of entries, or from a list of chosen rows walked
 * one by one. Row code keeps its walks and number state inside the range it is given. Bytes gather
 * in OutputBuffer and leave through WriteAll, which drops output after the first write error.
 */
#include "cli/report.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <future>
#include <initializer_list>
#include <span>
#include <unistd.h>
#include <utility>
#include <vector>

#include "cli/report_parts.h"
#include "core/sprite_path.h"
#include "platform/byte_scan.h"
#include "platform/code_page.h"

namespace zelbrin {

void AppendPieces(OutputBuffer& out, Pieces pieces) {
  for (std::string_view piece : pieces) out.Append(piece);
}

// Each piece is read as UTF-8 on its own, so a character split between two pieces would come out
// as replacement characters. Callers must cut pieces at character boundaries.
void AppendJsonString(OutputBuffer& out, Pieces pieces) {
  static const char kHex[] = "0123456789abcdef";
  out.Append('"');
  for (std::string_view piece : pieces) {
    for (size_t i = 0; i < piece.size();) {
      unsigned char c = static_cast<unsigned char>(piece[i]);
      size_t length = Utf8SequenceAt(piece, i);
      // A byte that starts no valid sequence is replaced alone and the scan resumes at the next
      // byte, so three bad bytes in a row give three U+FFFD. This keeps the output valid JSON
      // whatever the input holds.
      if (length == 0) {
        out.Append("\xEF\xBF\xBD");  // U+FFFD
        i += 1;
      } else if (c == '"' || c == '\\') {
        out.Append('\\');
        out.Append(static_cast<char>(c));
        i += 1;
      } else if (c < 0x20) {
        out.Append("\\u00");
        out.Append(kHex[c >> 4]);
        out.Append(kHex[c & 15]);
        i += 1;
      } else {
        out.Append(piece.substr(i, length));
        i += length;
      }
    }
  }
  out.Append('"');
}

namespace {

// The counts that the text summary adds when they are not zero.
void AppendCount(OutputBuffer& out, size_t count, std::string_view what) {
  // A zero count writes nothing, not even the comma, so the summary has no empty parts.
  if (count == 0) return;
  out.Append(", ");
  out.AppendNumber(count);
  out.Append(' ');
  out.Append(what);
}

}  // namespace

void AppendSummary(const ReportInput& input, OutputBuffer& out) {
  const SpriteSearch& search = input.search;
  const size_t caseMismatches = search.CaseMismatchCount();
  out.AppendNumber(search.size());
  out.Append(" entries, ");
  // FoundCount includes the entries found under another case, which are reported apart. With 10
  // found and 2 of them mismatched, the line says 8 found and 2 case-mismatch.
  out.AppendNumber(search.FoundCount() - caseMismatches);
  out.Append(" found, ");
  out.AppendNumber(search.MissingCount());
  out.Append(" missing");
  AppendCount(out, caseMismatches, "case-mismatch");
  AppendCount(out, input.findings.Orphans().size(), "orphans");
  AppendCount(out, search.Duplicates().size(), "duplicate ids");
  // A null result means that no texts were decoded, and then the summary says nothing about code
  // pages.
  if (const DecodedTexts* decoded = search.Decoded()) {
    const std::string_view codePage = CodePageName(decoded->codePage);
    if (decoded->badEntries > 0) {
      out.Append(", ");
      out.AppendNumber(decoded->badEntries);
      out.Append(decoded->badEntries == 1 ? " entry" : " entries");
      out.Append(" with bytes not valid in ");
      out.Append(codePage);
    }
    if (decoded->detected) {
      out.Append(" (code page ");
      out.Append(codePage);
      out.Append(", detected)");
    }
  }
  // Unlike the counts above, these two are printed even when zero, so a run with a baseline can be
  // told from one without.
  if (input.list.HasBaseline()) {
    out.Append(", ");
    out.AppendNumber(input.list.KnownCount());
    out.Append(" known, ");
    out.AppendNumber(input.list.Fixed().size());
    out.Append(" fixed");
  }
}

// An empty list still gives a bracket pair with a line break between, which is valid JSON.
void AppendFixedJson(const FindingList& list, OutputBuffer& out) {
  out.Append('[');
  bool first = true;
  for (const FixedFinding& fixed : list.Fixed()) {
    out.Append(first ? "\n{\"kind\":\"" : ",\n{\"kind\":\"");
    first = false;
    // The kind goes in without escaping, so KindWord must not return quotes, backslashes or
    // control characters.
    out.Append(KindWord(fixed.kind));
    out.Append(R"(","id":)");
    const std::string_view id = fixed.id;
    const std::string_view sprite = fixed.sprite;
    AppendJsonString(out, {&id, 1});
    out.Append(",\"sprite\":");
    AppendJsonString(out, {&sprite, 1});
    out.Append('}');
  }
  out.Append("\n]");
}

void AppendFixed(const FixedFinding& fixed, OutputBuffer& out) {
  out.Append("fixed: ");
  out.Append(KindWord(fixed.kind));
  out.Append(": ");
  out.Append(fixed.sprite);
  // An orphan is a file that no entry uses, so there is no id to show.
  if (fixed.kind != FindingKind::kOrphan) {
    out.Append(" (id ");
    out.Append(fixed.id);
    out.Append(')');
  }
}

void OutputBuffer::AppendNumber(size_t number) {
  // A 64-bit size_t has at most 20 decimal digits, so 24 bytes are enough and the error code of
  // to_chars need not be looked at.
  char digits[24];
  auto* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  Append(std::string_view(digits, static_cast<size_t>(end - digits)));
}

// A sink takes the bytes whole and the descriptor is then not touched. Otherwise write may accept
// only part of the bytes, so the loop goes on from what is done. An interrupted call is tried
// again, and any other error is kept in error_, which ends this loop and makes later calls write
// nothing.
void OutputBuffer::WriteAll(const char* bytes, size_t size) {
  if (sink_ != nullptr) {
    sink_->append(bytes, size);
    return;
  }
  size_t done = 0;
  while (error_ == 0 && done < size) {
    ssize_t wrote = ::write(fd_, bytes + done, size - done);
    if (wrote >= 0) {
      done += static_cast<size_t>(wrote);
    } else if (errno != EINTR) {
      error_ = errno;
    }
  }
}

bool OutputBuffer::Flush() {
  // A buffer that holds its output keeps the bytes and reports success; they must not be written
  // or cleared here.
  if (holds_) return true;
  WriteAll(buffer_.get(), used_);
  // The buffer is emptied even after a failed write, so callers can go on appending; the failure
  // shows in the result of this and later flushes.
  used_ = 0;
  return error_ == 0;
}

// Makes space for `bytes` more in one of two ways. A holding buffer must keep its content, so it
// moves to a larger block: with capacity 100, 90 used and 200 wanted, it asks for max(200, 290),
// which is 290. Any other buffer is flushed first, so its block can be reused, or replaced without
// copying when the request is larger than the whole block.
void OutputBuffer::MakeRoom(size_t bytes) {
  if (holds_) {
    // Grows by doubling, keeping what it holds.
    const size_t capacity = LargeBlockBytes(std::max(2 * capacity_, used_ + bytes));
    Block bigger = NewBlock(capacity);
    std::memcpy(bigger.get(), buffer_.get(), used_);
    buffer_ = std::move(bigger);
    capacity_ = capacity;
    return;
  }
  Flush();
  if (bytes > capacity_) {
    buffer_ = NewBlock(bytes);
    capacity_ = bytes;
  }
}

namespace {

// The few tests and writers that every field of every row goes through are
// kept inline by force: GCC otherwise calls them, several calls a row.

// Whether a byte of `word` is one that a CSV field must be quoted for:
// , " CR or LF. Most texts have no byte below ',' at all, which one test
// tells.
[[gnu::always_inline]] inline bool WordNeedsCsvQuotes(uint64_t word) {
  using byte_scan::WordHasByte;
  // The bound is one above the comma so that the comma itself counts. A space is below it too, so
  // a text with spaces passes this test and the exact ones after it decide.
  if (!byte_scan::WordHasByteBelow(word, ',' + 1)) return false;
  return WordHasByte(word, ',') || WordHasByte(word, '"') || WordHasByte(word, '\r') ||
         WordHasByte(word, '\n');
}

[[gnu::always_inline]] inline bool NeedsCsvQuotes(std::string_view text) {
  bool found = false;
  // The walk is not cut short at a match; once `found` is set, the remaining words just skip their
  // tests.
  byte_scan::ForEachWord(text, [&](uint64_t word) { found = found || WordNeedsCsvQuotes(word); });
  return found;
}

// The writers below put bytes at `at`, in room made for them (see
// OutputBuffer::Room), and return the end of what they put.

// Copies `bytes` (see byte_scan::CopyShort): the short texts of a row
// cost a few instructions each, not a call.
[[gnu::always_inline]] inline char* Put(char* at, std::string_view bytes) {
  byte_scan::CopyShort(at, bytes.data(), bytes.size());
  return at + bytes.size();
}

// The most digits a size_t has in decimal.
constexpr size_t kMaxDigits = 20;

// The decimal digits of a number that grows by a little from one row to
// the next, as entry and line numbers do: each is worked out from the one
// before by adding to its digits, not from the number.
class RisingNumber {
 public:
  // Gives the digits of `number` as a view into this object, which the next call overwrites, so it
  // must be copied out first. Any order of numbers is allowed: the first one, a smaller one or a
  // jump of more than 9 is converted from scratch, and only small steps take the short way through
  // Add.
  std::string_view Of(size_t number) {
    if (size_ == 0 || number < value_ || number - value_ > 9) {
      char* end = std::to_chars(digits_, digits_ + kMaxDigits, number).ptr;
      size_ = static_cast<size_t>(end - digits_);
      // The digits are moved to the right end of the array, so 137 ends up at positions 17 to 19.
      // The two places overlap for numbers of more than ten digits, hence memmove.
      std::memmove(digits_ + kMaxDigits - size_, digits_, size_);
    } else {
      Add(static_cast<char>(number - value_));
    }
    value_ = number;
    return {digits_ + kMaxDigits - size_, size_};
  }

 private:
  // Adds `step`, from 0 to 9, carrying into the digits before.
  void Add(char step) {
    // Works from the last digit to the left. For 98 plus 5, the 8 becomes 13, so 3 is stored with
    // a carry of 1; the 9 becomes 10, so 0 is stored with another carry; then a new leading digit
    // is opened as 0 and becomes 1, giving 103. A step of at most 9 keeps each sum at 18 or less,
    // so the carry is never above 1. A step of 0 changes nothing.
    size_t at = kMaxDigits - 1;
    char carry = step;
    while (carry != 0) {
      if (at + size_ < kMaxDigits) {  // past the first digit: one more
        ++size_;
        digits_[at] = '0';
      }
      const char sum = static_cast<char>(digits_[at] + carry);
      carry = sum > '9' ? 1 : 0;
      digits_[at] = carry != 0 ? static_cast<char>(sum - 10) : sum;
      --at;
    }
  }

  // The number sits at the right end, so it can gain a digit on the left without moving the
  // others.
  char digits_[kMaxDigits + 1] = {};
  // Zero means that no number has been written yet, which makes the first call of Of convert in
  // full.
  size_t size_ = 0;
  size_t value_ = 0;
};

// The room a CSV field of `bytes` bytes may take: every byte a doubled
// quote, and the two quotes around.
constexpr size_t CsvRoom(size_t bytes) { return 2 * bytes + 2; }

size_t SizeOf(Pieces pieces) {
  size_t bytes = 0;
  for (const std::string_view piece : pieces) bytes += piece.size();
  return bytes;
}

// One CSV field made of `pieces` written back to back, in quotes when
// `quote` says that one of them needs them.
[[gnu::always_inline]] inline char* PutCsvField(char* at, Pieces pieces, bool quote) {
  // Without `quote` the bytes are copied unseen, so the caller must have tested all pieces
  // beforehand. With it, a"b becomes "a""b", six bytes out of the eight that CsvRoom allows for.
  if (!quote) {
    for (const std::string_view piece : pieces) at = Put(at, piece);
    return at;
  }
  *at++ = '"';
  for (const std::string_view piece : pieces) {
    for (const char c : piece) {
      if (c == '"') *at++ = '"';
      *at++ = c;
    }
  }
  *at++ = '"';
  return at;
}

void AppendCsvField(OutputBuffer& out, Pieces pieces, bool quote) {
  // Room is asked for the worst case, and Commit then counts only the bytes up to the returned
  // end.
  out.Commit(PutCsvField(out.Room(CsvRoom(SizeOf(pieces))), pieces, quote));
}

std::string_view StatusWord(SpriteStatus status) {
  switch (status) {
    case SpriteStatus::kFound: return "found";
    case SpriteStatus::kCaseMismatch: return "case-mismatch";
    case SpriteStatus::kMissing: return "missing";
  }
  // Reached only for a value outside the three cases, which is then shown as missing.
  return "missing";
}

// One CSV field of a file below the items folder, given as pieces in
// which '\\' stands for '/'; `quote` says whether a piece needs quotes.
char* PutCsvFile(char* at, std::array<std::string_view, 2> pieces, bool quote) {
  // `quote` must be true if a piece holds a double quote; otherwise that quote would be doubled
  // inside an unquoted field, and a reader would see two.
  if (quote) *at++ = '"';
  for (const std::string_view piece : pieces) {
    // A piece with neither a backslash nor a quote needs no change and is copied whole; only the
    // others are walked byte by byte.
    if (!byte_scan::HasAnyOf(piece, '\\', '"')) {
      at = Put(at, piece);
      continue;
    }
    for (const char c : piece) {
      if (c == '\\') {
        *at++ = '/';
        continue;
      }
      if (c == '"') *at++ = '"';  // a quote makes the field quoted
      *at++ = c;
    }
  }
  if (quote) *at++ = '"';
  return at;
}

void AppendCsvText(OutputBuffer& out, std::string_view text) {
  AppendCsvField(out, {&text, 1}, NeedsCsvQuotes(text));
}

// Writes the rows that `input.rows` lists with `entry(i, out)` and
// `orphan(k, out)`, asking `input.keepGoing` every few thousand rows.
template <typename Entry, typename Orphan>
void WriteListedRows(const ReportInput& input, OutputBuffer& out, Entry entry, Orphan orphan) {
  constexpr size_t kAskEvery = 4096;
  const size_t entries = input.search.size();
  const std::span<const uint32_t> rows = *input.rows;
  for (size_t n = 0; n < rows.size(); ++n) {
    // The question is also asked before the first row, as 0 is a multiple of 4096. When the answer
    // is false the function just returns, and the rows written so far stay in the output.
    if (n % kAskEvery == 0 && input.keepGoing && !input.keepGoing(n)) return;
    // Row numbers run through the entries first and the orphans after them: with 10 entries, row
    // 12 is orphan 2. The callbacks index their lists without a check, so a listed row must be
    // below the number of entries and orphans together.
    if (rows[n] < entries) {
      entry(size_t{rows[n]}, out);
    } else {
      orphan(size_t{rows[n]} - entries, out);
    }
  }
}

// The numbers of the CSV rows that one thread writes, one row after another.
struct CsvNumbers {
  // Each column needs its own state, because a number is worked out from the one before it in the
  // same column.
  RisingNumber entry;
  RisingNumber line;
};

// One CSV row of an entry; `spelt` is SpeltFile(i) of the search.
void AppendCsvEntry(const SpriteSearch& search, size_t i, std::string_view note,
                    std::optional<std::string_view> spelt, DiskText& disk, bool quoteFolder,
                    CsvNumbers& numbers, OutputBuffer& out) {
  const SpriteStatus status = search.Status(i);
  const bool found = status != SpriteStatus::kMissing;
  std::string_view id = search.IdText(i);
  const std::string_view name = search.SpriteNameText(i);
  // One scan of the name serves the sprite, path and file columns. Whatever the piece functions
  // put around the name must therefore not need quotes itself, apart from the folder, which has
  // its own flag.
  const bool quoteName = NeedsCsvQuotes(name);
  const std::array<std::string_view, 2> sprite = SpriteFilePieces(name);
  const std::array<std::string_view, 4> path = SpritePathPieces(search.ItemsFolderText(), name);
  // The file: a name decoded for showing is spelt whole; else its pieces
  // serve, which are most often those of the sprite file.
  std::string decodedFile;
  std::string_view shown;
  std::array<std::string_view, 2> file = sprite;
  bool quoteFile = quoteName;
  if (found && disk.Decodes()) {
    // The string is declared outside this branch so that it still exists when `shown`, which is
    // taken from it, is written further down.
    decodedFile = search.File(i);
    shown = disk.Shown(decodedFile);
  } else if (found && spelt) {
    file = {*spelt, {}};
    quoteFile = NeedsCsvQuotes(*spelt);
  }
  const std::string_view word = StatusWord(status);
  // The room for the whole row is taken at once and the writes below do not check it, so a new
  // column must be added to this sum as well. The last 8 bytes are the seven commas and the line
  // feed. Either `file` or `shown` is written, never both, so adding their sizes covers both
  // cases.
  const size_t room = kMaxDigits + CsvRoom(id.size()) + CsvRoom(SizeOf(sprite)) + word.size() +
                      CsvRoom(SizeOf(path)) + kMaxDigits + CsvRoom(SizeOf(file) + shown.size()) +
                      CsvRoom(note.size()) + 8;
  char* at = out.Room(room);
  at = Put(at, numbers.entry.Of(i));
  *at++ = ',';
  at = PutCsvField(at, {&id, 1}, NeedsCsvQuotes(id));
  *at++ = ',';
  at = PutCsvField(at, sprite, quoteName);
  *at++ = ',';
  at = Put(at, word);
  *at++ = ',';
  // A missing entry leaves its path and file empty, but the commas are still written, so the row
  // keeps its eight fields.
  if (found) at = PutCsvField(at, path, quoteFolder || quoteName);
  *at++ = ',';
  at = Put(at, numbers.line.Of(search.Table().LineList[i]));
  *at++ = ',';
  if (found && disk.Decodes()) {
    at = PutCsvField(at, {&shown, 1}, NeedsCsvQuotes(shown));
  } else if (found) {
    at = PutCsvFile(at, file, quoteFile);
  }
  *at++ = ',';
  if (!note.empty()) at = PutCsvField(at, {&note, 1}, NeedsCsvQuotes(note));
  *at++ = '\n';
  out.Commit(at);
}

void AppendCsvOrphan(const SpriteSearch& search, const std::string& orphan, DiskText& disk,
                     OutputBuffer& out) {
  const std::string_view file = disk.Shown(orphan);
  // The number, id and sprite columns stay empty, and so do the line and note columns further on,
  // which lines the row up with the header.
  out.Append(",,,orphan,");
  AppendCsvText(out, RelativeFilePathText(search.ItemsFolderText(), file));
  out.Append(",,");
  AppendCsvText(out, file);
  out.Append(",\n");
}

void WriteCsv(const ReportInput& input, OutputBuffer& out) {
  const SpriteSearch& search = input.search;
  out.Append("number,id,sprite,status,path,line,file,note\n");
  // The folder is the same in every row, so it is tested once here.
  const bool quoteFolder = NeedsCsvQuotes(search.ItemsFolderText());
  // Listed rows may jump about, so notes and spelt files are looked up by index instead of by a
  // walk. The list alone decides what is written; `missingOnly` is not consulted on this path.
  if (input.rows) {
    DiskText disk(search);
    CsvNumbers numbers;
    WriteListedRows(
        input, out,
        [&](size_t i, OutputBuffer& out) {
          const bool spellable = search.Found(i) && !disk.Decodes();
          AppendCsvEntry(search, i, input.findings.Note(i),
                         spellable ? search.SpeltFile(i) : std::nullopt, disk, quoteFolder, numbers,
                         out);
        },
        [&](size_t k, OutputBuffer& out) {
          AppendCsvOrphan(search, input.findings.Orphans()[k], disk, out);
        });
    return;
  }
  // The `out` of the lambda hides the outer one on purpose of scope: a range must write to the
  // buffer it is handed, and its walks, DiskText and numbers belong to that range alone.
  WriteRows(search.size(), out, [&](size_t from, size_t to, OutputBuffer& out) {
    NoteWalk notes(input.findings, from);
    DiskText disk(search);
    CsvNumbers numbers;
    size_t speltAt = 0;
    for (size_t i = from; i < to; ++i) {
      // Skipped entries still use up their number, so the first column shows the position in the
      // full list and may have gaps.
      if (input.missingOnly && search.Status(i) != SpriteStatus::kMissing) continue;
      const bool spellable = search.Found(i) && !disk.Decodes();
      AppendCsvEntry(search, i, notes.At(i),
                     spellable ? search.SpeltFile(i, speltAt) : std::nullopt, disk, quoteFolder,
                     numbers, out);
    }
  });
  // Orphans come after all the entries, and a report of missing entries only leaves them out.
  if (input.missingOnly) return;
  DiskText disk(search);
  for (const std::string& orphan : input.findings.Orphans()) {
    AppendCsvOrphan(search, orphan, disk, out);
  }
}

void WriteText(const ReportInput& input, OutputBuffer& out) {
  const SpriteSearch& search = input.search;
  const ItemTable& table = search.Table();
  const auto endLine = [](OutputBuffer& out, std::string_view note, bool isKnown) {
    if (!note.empty()) {
      out.Append("; ");
      out.Append(note);
    }
    out.Append(isKnown ? " (known)\n" : "\n");
  };
  WriteRows(search.size(), out, [&](size_t from, size_t to, OutputBuffer& out) {
    NoteWalk notes(input.findings, from);
    DiskText disk(search);
    KnownWalk known(input.list, from);
    for (size_t i = from; i < to; ++i) {
      const SpriteStatus status = search.Status(i);
      // The text report lists problems only; found entries appear just in the counts of the
      // summary.
      if (status == SpriteStatus::kFound) continue;
      if (input.missingOnly && status != SpriteStatus::kMissing) continue;
      out.Append(input.tableText);
      out.Append(':');
      out.AppendNumber(table.LineList[i]);
      out.Append(status == SpriteStatus::kMissing ? ": missing: " : ": case-mismatch: ");
      AppendPieces(out, SpriteFilePieces(search.SpriteNameText(i)));
      if (status == SpriteStatus::kCaseMismatch) {
        out.Append(" is ");
        out.Append(disk.Shown(search.File(i)));
        out.Append(" on disk");
      }
      out.Append(" (id ");
      out.Append(search.IdText(i));
      out.Append(')');
      const FindingKind kind =
          status == SpriteStatus::kMissing ? FindingKind::kMissing : FindingKind::kCaseMismatch;
      endLine(out, notes.At(i), known.Known(kind, i));
    }
  });
  DiskText disk(search);
  // This walk starts past the last entry because only orphans are asked about from here on, by
  // their own index k.
  KnownWalk known(input.list, search.size());
  if (!input.missingOnly) {
    // Either kind of slash counts as an ending, so "items/" and "items" both lead to "items/"
    // before the file name.
    const bool separated = input.itemsText.ends_with('/') || input.itemsText.ends_with('\\');
    const std::vector<std::string>& orphans = input.findings.Orphans();
    for (size_t k = 0; k < orphans.size(); ++k) {
      out.Append(input.itemsText);
      if (!separated) out.Append('/');
      out.Append(disk.Shown(orphans[k]));
      out.Append(": orphan: no entry uses it");
      endLine(out, {}, known.Known(FindingKind::kOrphan, k));
    }
  }
  // Fixed findings and the summary are written even when only missing entries are wanted.
  for (const FixedFinding& fixed : input.list.Fixed()) {
    AppendFixed(fixed, out);
    out.Append('\n');
  }
  AppendSummary(input, out);
  out.Append('\n');
}

// True only if each piece is valid by itself, which matches how AppendJsonString reads pieces. The
// qualified name is needed because this overload hides the one for a single text.
bool IsValidUtf8(Pieces pieces) {
  return std::all_of(pieces.begin(), pieces.end(),
                     [](std::string_view piece) { return zelbrin::IsValidUtf8(piece); });
}

void AppendJsonHex(OutputBuffer& out, Pieces pieces) {
  static const char kHex[] = "0123456789abcdef";
  out.Append('"');
  for (std::string_view piece : pieces) {
    for (char c : piece) {
      // A plain char may be negative, and shifting it would give an index outside kHex. As an
      // unsigned byte, 0xE9 gives e9.
      auto byte = static_cast<unsigned char>(c);
      out.Append(kHex[byte >> 4]);
      out.Append(kHex[byte & 15]);
    }
  }
  out.Append('"');
}

// "name": "text" and, for text whose bytes were not valid (not UTF-8, or
// not valid in the table's code page), "name_hex": the bytes of `raw`.
void AppendJsonText(OutputBuffer& out, std::string_view name, Pieces shown, Pieces raw, bool bad) {
  // The text begins with a comma, so a member must already stand before it in the object. The name
  // is not escaped and has to be plain.
  out.Append(",\"");
  out.Append(name);
  out.Append("\":");
  AppendJsonString(out, shown);
  if (bad) {
    out.Append(",\"");
    out.Append(name);
    out.Append("_hex\":");
    AppendJsonHex(out, raw);
  }
}

// The same for a text kept as it was read: it is both shown and raw.
void AppendJsonText(OutputBuffer& out, std::string_view name, Pieces pieces) {
  AppendJsonText(out, name, pieces, pieces, !IsValidUtf8(pieces));
}

// "name":"text" for a text of the file system, shown as DiskText shows it,
// with its bytes in "name_hex" when they are valid neither as UTF-8 nor in
// the code page.
void AppendJsonDiskText(OutputBuffer& out, std::string_view name, std::string_view raw,
                        DiskText& disk) {
  const std::string_view shown = disk.Shown(raw);
  AppendJsonText(out, name, {&shown, 1}, {&raw, 1}, disk.Bad(raw));
}

void WriteJson(const ReportInput& input, OutputBuffer& out) {
  const SpriteSearch& search = input.search;
  const Findings& findings = input.findings;
  const ItemTable& table = search.Table();
  const DecodedTexts* decoded = search.Decoded();
  out.Append("{\"entries\":");
  out.AppendNumber(search.size());
  out.Append(",\"found\":");
  out.AppendNumber(search.FoundCount() - search.CaseMismatchCount());
  out.Append(",\"missing\":");
  out.AppendNumber(search.MissingCount());
  out.Append(",\"case_mismatch\":");
  out.AppendNumber(search.CaseMismatchCount());
  out.Append(",\"duplicate_ids\":");
  out.AppendNumber(search.Duplicates().size());
  // The member is left out when orphans were not listed, so a reader can tell that from a count of
  // zero.
  if (findings.OrphansListed()) {
    out.Append(",\"orphans\":");
    out.AppendNumber(findings.Orphans().size());
  }
  if (input.list.HasBaseline()) {
    out.Append(",\"known\":");
    out.AppendNumber(input.list.KnownCount());
  }
  if (decoded != nullptr) {
    out.Append(",\"invalid_entries\":");
    out.AppendNumber(decoded->badEntries);
    out.Append(R"(,"code_page":")");
    out.Append(CodePageName(decoded->codePage));
    out.Append(decoded->detected ? R"(","code_page_detected":true)"
                                 : R"(","code_page_detected":false)");
  }
  out.Append(",\"rows\":[");
  // One row of an entry, after a comma unless it is the first row written.
  const auto entryRow = [&](size_t i, bool first, std::string_view note, bool known, DiskText& disk,
                            OutputBuffer& out) {
    const SpriteStatus status = search.Status(i);
    const bool found = status != SpriteStatus::kMissing;
    // The bytes as read from the table are kept beside the shown texts, because the hex members
    // must give these and not the decoded form.
    const std::string_view rawName = table.SpriteNameList[i];
    const std::string_view rawId = table.IdList[i];
    out.Append(first ? "\n{\"number\":" : ",\n{\"number\":");
    out.AppendNumber(i);
    // Without decoding, a text is bad when it is not UTF-8. With decoding, the shown text comes
    // from the decoder, so its flags for each entry decide instead.
    if (decoded == nullptr) {
      AppendJsonText(out, "id", {&rawId, 1});
      AppendJsonText(out, "sprite", SpriteFilePieces(rawName));
    } else {
      const std::string_view id = search.IdText(i);
      AppendJsonText(out, "id", {&id, 1}, {&rawId, 1}, decoded->badId[i]);
      AppendJsonText(out, "sprite", SpriteFilePieces(decoded->SpriteName(i)),
                     SpriteFilePieces(rawName), decoded->badName[i]);
    }
    out.Append(R"(,"status":")");
    out.Append(StatusWord(status));
    out.Append('"');
    if (found && decoded == nullptr) {
      AppendJsonText(out, "path", SpritePathPieces(search.ItemsFolder(), rawName));
    } else if (found) {
      // A bad folder or a bad name makes the whole path bad, and the hex then covers the full raw
      // path.
      AppendJsonText(out, "path", SpritePathPieces(decoded->itemsFolder, decoded->SpriteName(i)),
                     SpritePathPieces(search.ItemsFolder(), rawName),
                     decoded->badFolder || decoded->badName[i]);
    } else {
      out.Append(R"(,"path":"")");
    }
    out.Append(",\"line\":");
    out.AppendNumber(table.LineList[i]);
    // The file and note members are written for every entry, even a missing one or one without a
    // note, while "known" appears only when it is true.
    AppendJsonDiskText(out, "file", search.File(i), disk);
    AppendJsonText(out, "note", {&note, 1});
    if (known) out.Append(",\"known\":true");
    out.Append('}');
  };
  // The same for the k-th orphan.
  const auto orphanRow = [&](size_t k, bool first, bool known, DiskText& disk, OutputBuffer& out) {
    const std::string& orphan = findings.Orphans()[k];
    out.Append(first ? "\n" : ",\n");
    out.Append(R"({"number":"","id":"","sprite":"","status":"orphan")");
    // Both paths are kept in named strings because the views passed on below point into them.
    const std::string shownPath =
        RelativeFilePathText(search.ItemsFolderText(), disk.Shown(orphan));
    const std::string rawPath = RelativeFilePathText(search.ItemsFolder(), orphan);
    const bool badFolder =
        decoded != nullptr ? decoded->badFolder : !zelbrin::IsValidUtf8(search.ItemsFolder());
    const std::string_view shown = shownPath;
    const std::string_view raw = rawPath;
    AppendJsonText(out, "path", {&shown, 1}, {&raw, 1}, badFolder || disk.Bad(orphan));
    out.Append(R"(,"line":"")");
    AppendJsonDiskText(out, "file", orphan, disk);
    out.Append(R"(,"note":"")");
    if (known) out.Append(",\"known\":true");
    out.Append('}');
  };
  // Whether the baseline holds entry i's status.
  const auto knownStatus = [&](size_t i, KnownWalk& known) {
    const SpriteStatus status = search.Status(i);
    // A found entry is no finding, so the baseline is not asked about it.
    return status != SpriteStatus::kFound &&
           known.Known(status == SpriteStatus::kMissing ? FindingKind::kMissing
                                                        : FindingKind::kCaseMismatch,
                       i);
  };
  if (input.rows) {
    DiskText disk(search);
    // Both callbacks share this flag, so the first row has no comma whether it is an entry or an
    // orphan. The exchange returns true once and false from then on.
    bool first = true;
    WriteListedRows(
        input, out,
        [&](size_t i, OutputBuffer& out) {
          // A new walk is started at each listed entry, since the rows need not come in rising
          // order as they do in a range.
          KnownWalk known(input.list, i);
          entryRow(i, std::exchange(first, false), findings.Note(i), knownStatus(i, known), disk,
                   out);
        },
        [&](size_t k, OutputBuffer& out) {
          KnownWalk known(input.list, search.size());
          orphanRow(k, std::exchange(first, false), known.Known(FindingKind::kOrphan, k), disk,
                    out);
        });
  } else {
    // The first row written has no comma before it.
    size_t firstRow = 0;
    // A range cannot tell whether an earlier one wrote a row, so the first row is found
    // beforehand. For found, missing, missing it is 1: that row gets no comma and the next one
    // does. If no entry is missing, it ends up equal to the number of entries.
    if (input.missingOnly) {
      while (firstRow < search.size() && search.Status(firstRow) != SpriteStatus::kMissing) {
        ++firstRow;
      }
    }
    WriteRows(search.size(), out, [&](size_t from, size_t to, OutputBuffer& out) {
      NoteWalk notes(findings, from);
      DiskText disk(search);
      KnownWalk known(input.list, from);
      for (size_t i = from; i < to; ++i) {
        if (input.missingOnly && search.Status(i) != SpriteStatus::kMissing) continue;
        entryRow(i, i == firstRow, notes.At(i), knownStatus(i, known), disk, out);
      }
    });
    DiskText disk(search);
    KnownWalk known(input.list, search.size());
    // True when no entry row was written, which includes an empty table, where both sides are 0.
    // The first orphan then goes without a comma.
    bool first = firstRow == search.size();
    if (!input.missingOnly) {
      for (size_t k = 0; k < findings.Orphans().size(); ++k) {
        orphanRow(k, std::exchange(first, false), known.Known(FindingKind::kOrphan, k), disk, out);
      }
    }
  }
  out.Append("\n]");
  if (input.list.HasBaseline()) {
    out.Append(",\"fixed\":");
    AppendFixedJson(input.list, out);
  }
  out.Append("}\n");
}

}  // namespace

// A format outside the listed values writes nothing. The CSV, text and JSON writers do not flush
// at their end, so bytes may still be in `out` on return, and write errors show only in the result
// of Flush.
void WriteReport(const ReportInput& input, ReportFormat format, OutputBuffer& out) {
  switch (format) {
    case ReportFormat::kCsv: WriteCsv(input, out); break;
    case ReportFormat::kText: WriteText(input, out); break;
    case ReportFormat::kJson: WriteJson(input, out); break;
    case ReportFormat::kGithub: WriteGithub(input, out); break;
    case ReportFormat::kSarif: WriteSarif(input, out); break;
    case ReportFormat::kJunit: WriteJunit(input, out); break;
    case ReportFormat::kMarkdown: WriteMarkdown(input, out); break;
    case ReportFormat::kRenameScript: WriteRenameScript(input, out); break;
  }
}

}  // namespace zelbrin
