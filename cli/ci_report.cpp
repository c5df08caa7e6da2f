// The report formats for CI: GitHub workflow commands, SARIF, JUnit XML and
// Markdown. Each writes the findings of a FindingList, one at a time.

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report_parts.h"
#include "core/sprite_path.h"
#include "platform/code_page.h"

namespace zelbrin {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// What a report says of one finding, as views valid until the next finding.
struct FindingText {
  const Finding* finding = nullptr;
  uint32_t line = 0;           // the table line; 0 for an orphan
  std::string_view id;         // empty for an orphan
  std::string_view sprite;     // the sprite name, or an orphan's file below the items folder
  std::string_view extension;  // ".bmp" after the sprite name; empty for an orphan
  std::string_view file;       // a case mismatch's file as the folder spells it
  std::string_view note;       // the note of this kind of finding
  std::array<std::string_view, 10> message{};  // the message, without the note
  size_t messagePieces = 0;

  Pieces Message() const { return {message.data(), messagePieces}; }
};

// Walks the findings of a report in order, skipping those that
// --missing-only leaves out, and gives each one's texts.
class FindingWalk {
 public:
  // A walk of the findings from `first` on (of the entry it is of, or of
  // the orphans when it is one), or of all of them.
  explicit FindingWalk(const ReportInput& input, const Finding* first = nullptr)
      : input_(input), notes_(input.findings, FirstEntry(input, first)), disk_(input.search) {}

  // The findings the report lists.
  std::vector<const Finding*> Listed() const {
    std::vector<const Finding*> listed;
    listed.reserve(input_.list.All().size());
    for (const Finding& finding : input_.list.All()) {
      if (!input_.missingOnly || finding.kind == FindingKind::kMissing) listed.push_back(&finding);
    }
    return listed;
  }

  // The texts of `finding`; findings of entries are asked for in ascending order.
  const FindingText& Of(const Finding& finding) {
    FindingText& text = text_;
    text = FindingText{};
    text.finding = &finding;
    const SpriteSearch& search = input_.search;
    auto add = [&text](std::string_view piece) { text.message[text.messagePieces++] = piece; };
    if (finding.kind == FindingKind::kOrphan) {
      text.sprite = disk_.Shown(input_.findings.Orphans()[finding.at]);
      add(text.sprite);
      add(": no entry uses it");
      return text;
    }
    const size_t i = finding.at;
    text.line = search.Table().LineList[i];
    text.id = search.IdText(i);
    text.sprite = search.SpriteNameText(i);
    text.extension = kSpriteExtension;
    add(text.sprite);
    add(text.extension);
    if (finding.kind == FindingKind::kCaseMismatch) {
      file_ = search.File(i);
      text.file = disk_.Shown(file_);
      add(" is ");
      add(text.file);
      add(" on disk");
    }
    add(" (id ");
    add(text.id);
    add(")");
    // An entry's note ends in "id also on line N" when its Id is repeated:
    // that part belongs to the duplicate-id finding, the rest to its status.
    const std::string_view note = notes_.At(i);
    const uint32_t firstLine = search.Duplicates().FirstLineOf(i, duplicateAt_);
    std::string_view duplicate;
    if (firstLine != 0) {
      duplicate_ = "id also on line " + std::to_string(firstLine);
      duplicate = duplicate_;
    }
    std::string_view own = note;
    if (!duplicate.empty() && note.ends_with(duplicate)) {
      own = note.substr(0, note.size() - duplicate.size());
      if (own.ends_with("; ")) own.remove_suffix(2);
    }
    text.note = finding.kind == FindingKind::kDuplicateId ? duplicate : own;
    return text;
  }

 private:
  static size_t FirstEntry(const ReportInput& input, const Finding* first) {
    if (first == nullptr) return 0;
    return first->kind == FindingKind::kOrphan ? input.search.size() : first->at;
  }

  const ReportInput& input_;
  NoteWalk notes_;
  DiskText disk_;
  size_t duplicateAt_ = 0;
  std::string file_;
  std::string duplicate_;
  FindingText text_;
};

// Appends `pieces`, valid UTF-8 with U+FFFD for each byte of no valid
// sequence (and for U+FFFE and U+FFFF), through `escape`, which writes an
// ASCII byte as it must appear.
template <typename Escape>
void AppendEscaped(OutputBuffer& out, Pieces pieces, Escape escape) {
  for (const std::string_view piece : pieces) {
    for (size_t i = 0; i < piece.size();) {
      const auto byte = static_cast<unsigned char>(piece[i]);
      if (byte < 0x80) {
        escape(out, static_cast<char>(byte));
        ++i;
        continue;
      }
      const size_t length = Utf8SequenceAt(piece, i);
      if (length == 0) {
        out.Append(kReplacement);
        ++i;
      } else if (length == 3 && piece.substr(i, 2) == "\xEF\xBF" &&
                 static_cast<unsigned char>(piece[i + 2]) >= 0xBE) {
        // U+FFFE and U+FFFF are no characters: XML cannot hold them.
        out.Append(kReplacement);
        i += length;
      } else {
        out.Append(piece.substr(i, length));
        i += length;
      }
    }
  }
}

void AppendEscaped(OutputBuffer& out, std::string_view text, auto escape) {
  AppendEscaped(out, Pieces(&text, 1), escape);
}

// The full message of a finding: its message, "; NOTE", and " (known)"
// when the baseline holds it.
template <typename Append>
void AppendMessage(const FindingText& text, Append append) {
  for (const std::string_view piece : text.Message()) append(piece);
  if (!text.note.empty()) {
    append("; ");
    append(text.note);
  }
  if (text.finding->known) append(" (known)");
}

// ---------------------------------------------------------------- GitHub

// A workflow command's message: '%', CR and LF are written as %25, %0D, %0A.
void GithubData(OutputBuffer& out, char c) {
  switch (c) {
    case '%': out.Append("%25"); break;
    case '\r': out.Append("%0D"); break;
    case '\n': out.Append("%0A"); break;
    default: out.Append(c);
  }
}

// A property's value also writes ':' and ',' as %3A and %2C.
void GithubProperty(OutputBuffer& out, char c) {
  switch (c) {
    case ':': out.Append("%3A"); break;
    case ',': out.Append("%2C"); break;
    default: GithubData(out, c);
  }
}

// GitHub shows at most this many errors and as many warnings of one step.
constexpr size_t kGithubShown = 10;

void AppendOrphanPath(const ReportInput& input, std::string_view file, OutputBuffer& out,
                      auto escape) {
  AppendEscaped(out, input.itemsText, escape);
  if (!input.itemsText.ends_with('/') && !input.itemsText.ends_with('\\')) out.Append('/');
  AppendEscaped(out, file, escape);
}

}  // namespace

void WriteGithub(const ReportInput& input, OutputBuffer& out) {
  FindingWalk walk(input);
  size_t errors = 0;
  size_t warnings = 0;
  size_t more = 0;
  for (const Finding* finding : walk.Listed()) {
    size_t& shown = finding->failing ? errors : warnings;
    if (shown == kGithubShown) {
      ++more;
      continue;
    }
    ++shown;
    const FindingText& text = walk.Of(*finding);
    out.Append(finding->failing ? "::error file=" : "::warning file=");
    if (finding->kind == FindingKind::kOrphan) {
      AppendOrphanPath(input, text.sprite, out, GithubProperty);
    } else {
      AppendEscaped(out, input.tableText, GithubProperty);
      out.Append(",line=");
      out.AppendNumber(text.line);
    }
    out.Append(",title=");
    out.Append(KindTitle(finding->kind));
    out.Append("::");
    AppendMessage(text, [&out](std::string_view piece) { AppendEscaped(out, piece, GithubData); });
    out.Append('\n');
  }
  if (more > 0) {
    out.Append("::notice::");
    out.AppendNumber(more);
    out.Append(more == 1 ? " more finding is" : " more findings are");
    out.Append(" not shown here; run zelbrin-check --format text to see them all\n");
  }
  if (input.list.HasBaseline() && !input.list.Fixed().empty()) {
    out.Append("::notice::");
    out.AppendNumber(input.list.Fixed().size());
    out.Append(input.list.Fixed().size() == 1 ? " finding" : " findings");
    out.Append(" of the baseline no longer found; renew it with --write-baseline\n");
  }
}

// ---------------------------------------------------------------- Markdown

namespace {

// A table cell: '|' escaped, line breaks as spaces, so that the cell stays one.
void MarkdownCell(OutputBuffer& out, char c) {
  switch (c) {
    case '|': out.Append("\\|"); break;
    case '\r':
    case '\n': out.Append(' '); break;
    default: out.Append(c);
  }
}

constexpr size_t kMarkdownRows = 50;

}  // namespace

void WriteMarkdown(const ReportInput& input, OutputBuffer& out) {
  FindingWalk walk(input);
  std::vector<const Finding*> listed = walk.Listed();
  const FindingList& list = input.list;
  out.Append("### zelbrin-check\n\n");
  AppendSummary(input, out);
  out.Append("\n\n");
  if (list.FailingCount() == 0) {
    out.Append("No finding fails the check.\n");
  } else {
    out.AppendNumber(list.FailingCount());
    out.Append(list.FailingCount() == 1 ? " finding fails" : " findings fail");
    out.Append(" the check.\n");
  }
  if (list.HasBaseline()) {
    out.Append('\n');
    out.AppendNumber(list.KnownCount());
    out.Append(" known from the baseline, ");
    out.AppendNumber(list.Fixed().size());
    out.Append(" of its findings no longer found.\n");
  }
  if (listed.empty()) return;
  // The first rows in all, those that fail first, each group in report order.
  const size_t rows = std::min(listed.size(), kMarkdownRows);
  std::stable_partition(listed.begin(), listed.end(), [](const Finding* finding) {
    return finding->failing;
  });
  // The texts of entries come in ascending order: they are taken in that
  // order, and written in the order above.
  struct Row {
    uint32_t line = 0;
    std::string id, sprite, note;
  };
  std::vector<const Finding*> shown(listed.begin(), listed.begin() + static_cast<long>(rows));
  std::vector<size_t> order(rows);
  for (size_t k = 0; k < rows; ++k) order[k] = k;
  std::sort(order.begin(), order.end(),
            [&shown](size_t a, size_t b) { return shown[a] < shown[b]; });
  std::vector<Row> cells(rows);
  for (const size_t k : order) {
    const FindingText& text = walk.Of(*shown[k]);
    Row& row = cells[k];
    row.line = text.line;
    row.id = text.id;
    row.sprite.assign(text.sprite).append(text.extension);
    if (!text.file.empty()) {
      row.note.assign(text.file).append(" on disk");
      if (!text.note.empty()) row.note += "; ";
    }
    row.note += text.note;
    if (shown[k]->known) row.note += row.note.empty() ? "known" : " (known)";
  }
  out.Append("\n| kind | line | id | sprite | note |\n|---|--:|---|---|---|\n");
  for (size_t k = 0; k < rows; ++k) {
    const Row& row = cells[k];
    const bool failing = shown[k]->failing;
    out.Append(failing ? "| **" : "| ");
    out.Append(KindWord(shown[k]->kind));
    out.Append(failing ? "** | " : " | ");
    if (row.line != 0) out.AppendNumber(row.line);
    for (const std::string* cell : {&row.id, &row.sprite, &row.note}) {
      out.Append(" | ");
      AppendEscaped(out, *cell, MarkdownCell);
    }
    out.Append(" |\n");
  }
  if (listed.size() > rows) {
    out.Append("\nand ");
    out.AppendNumber(listed.size() - rows);
    out.Append(listed.size() - rows == 1 ? " more finding" : " more findings");
    out.Append(" (zelbrin-check --format text lists them all).\n");
  }
}

// ---------------------------------------------------------------- SARIF

namespace {

// Where files lie for SARIF: below the working folder as relative URIs,
// else as file: URIs, both with every byte but the unreserved ones and '/'
// percent-encoded.
class FileUris {
 public:
  FileUris() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (!error) base_ = SlashedSpellingOf(current.lexically_normal());
    if (!base_.ends_with('/')) base_ += '/';
  }
  const std::string& Base() const { return base_; }
  // "uri":"...", with "uriBaseId" for a relative one, of the file
  // `below` (none: the path itself) in the folder spelt `spelling`.
  std::string Location(std::string_view spelling, std::string_view below = {}) const {
    std::string path(spelling);
    if (!below.empty()) path.append("/").append(below);
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(FileSystemPathOf(path), error);
    const std::string absolute = error ? path : SlashedSpellingOf(full.lexically_normal());
    std::string location = R"("uri":")";
    if (absolute.starts_with(base_)) {
      AppendEncoded(location, std::string_view(absolute).substr(base_.size()));
      location += R"(","uriBaseId":"SRCROOT")";
    } else {
      AppendFileUri(location, absolute);
      location += '"';
    }
    return location;
  }
  // The file: URI of the absolute path `absolute`, spelt with '/'.
  static void AppendFileUri(std::string& out, std::string_view absolute) {
    out += "file://";
    if (!absolute.starts_with('/')) {
      // A path that starts with a drive, "C:/...", as file:///C:/...
      out += '/';
      if (absolute.size() >= 2 && absolute[1] == ':') {
        out += absolute.substr(0, 2);
        absolute.remove_prefix(2);
      }
    }
    AppendEncoded(out, absolute);
  }
  static void AppendEncoded(std::string& out, std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    for (const char c : path) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
          (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
          c == '/') {
        out += c;
      } else {
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
      }
    }
  }

 private:
  std::string base_;
};

constexpr std::string_view kRuleTexts[] = {
    "An entry of the table names a sprite bitmap that the items folder does not hold.",
    "An entry's bitmap is found only by ignoring case, which a case-sensitive system does not do.",
    "A bitmap of the items folder that no entry of the table uses.",
    "An entry's Id appeared on an earlier line of the table.",
};

}  // namespace

void WriteSarif(const ReportInput& input, OutputBuffer& out) {
  const std::vector<const Finding*> listed = FindingWalk(input).Listed();
  FileUris uris;
  out.Append(
      "{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\","
      "\"runs\":[{\"tool\":{\"driver\":{\"name\":\"zelbrin-check\",\"version\":\"");
  out.Append(ZELBRIN_VERSION);
  out.Append(R"(","rules":[)");
  for (const FindingKind kind : kFindingKinds) {
    const auto index = static_cast<size_t>(kind);
    out.Append(index == 0 ? "\n{\"id\":\"" : ",\n{\"id\":\"");
    out.Append(KindRule(kind));
    out.Append(R"(","shortDescription":{"text":")");
    out.Append(KindTitle(kind));
    out.Append(R"("},"fullDescription":{"text":")");
    out.Append(kRuleTexts[index]);
    out.Append("\"}}");
  }
  out.Append("]}},\n\"originalUriBaseIds\":{\"SRCROOT\":{\"uri\":\"");
  std::string base;
  FileUris::AppendFileUri(base, uris.Base());
  out.Append(base);
  out.Append("\"}},\n\"results\":[");
  // Every entry's finding lies in the table: its location is made once.
  const std::string tableLocation = uris.Location(input.tableSpelling);
  const bool baseline = input.list.HasBaseline();
  WriteRows(listed.size(), out, [&](size_t from, size_t to, OutputBuffer& out) {
    FindingWalk walk(input, from < to ? listed[from] : nullptr);
    for (size_t k = from; k < to; ++k) {
      const Finding* finding = listed[k];
      const FindingText& text = walk.Of(*finding);
      out.Append(k == 0 ? "\n{\"ruleId\":\"" : ",\n{\"ruleId\":\"");
      out.Append(KindRule(finding->kind));
      out.Append(R"(","ruleIndex":)");
      out.AppendNumber(static_cast<size_t>(finding->kind));
      out.Append(finding->failing ? R"(,"level":"error")" : R"(,"level":"warning")");
      if (baseline) {
        out.Append(finding->known ? R"(,"baselineState":"unchanged")"
                                  : R"(,"baselineState":"new")");
      }
      out.Append(R"(,"message":{"text":)");
      std::array<std::string_view, 14> pieces{};
      size_t count = 0;
      AppendMessage(text, [&](std::string_view piece) { pieces[count++] = piece; });
      AppendJsonString(out, Pieces(pieces.data(), count));
      out.Append(R"(},"locations":[{"physicalLocation":{"artifactLocation":{)");
      if (finding->kind == FindingKind::kOrphan) {
        // A bitmap has no lines: the region is the start of the file.
        out.Append(uris.Location(input.itemsSpelling, input.findings.Orphans()[finding->at]));
      } else {
        out.Append(tableLocation);
      }
      out.Append(R"(},"region":{"startLine":)");
      out.AppendNumber(finding->kind == FindingKind::kOrphan ? 1 : text.line);
      out.Append("}}}]}");
    }
  });
  out.Append("\n]");
  if (baseline) {
    // The baseline's findings that are gone have no place to point at.
    out.Append(",\n\"properties\":{\"fixedSinceBaseline\":");
    AppendFixedJson(input.list, out);
    out.Append('}');
  }
  out.Append("}]}\n");
}

// ---------------------------------------------------------------- JUnit

namespace {

// XML text and attribute values: the five markup characters as entities,
// line breaks as character references so that attributes keep them, and
// the control bytes that XML 1.0 cannot hold as U+FFFD.
void XmlText(OutputBuffer& out, char c) {
  switch (c) {
    case '&': out.Append("&amp;"); break;
    case '<': out.Append("&lt;"); break;
    case '>': out.Append("&gt;"); break;
    case '"': out.Append("&quot;"); break;
    case '\'': out.Append("&apos;"); break;
    case '\n': out.Append("&#10;"); break;
    case '\r': out.Append("&#13;"); break;
    case '\t': out.Append("&#9;"); break;
    default:
      if (static_cast<unsigned char>(c) < 0x20) {
        out.Append(kReplacement);
      } else {
        out.Append(c);
      }
  }
}

void AppendXml(OutputBuffer& out, Pieces pieces) { AppendEscaped(out, pieces, XmlText); }
void AppendXml(OutputBuffer& out, std::string_view text) { AppendEscaped(out, text, XmlText); }

}  // namespace

void WriteJunit(const ReportInput& input, OutputBuffer& out) {
  const std::vector<const Finding*> listed = FindingWalk(input).Listed();
  size_t failures = 0;
  for (const Finding* finding : listed) failures += finding->failing ? 1 : 0;
  const bool baseline = input.list.HasBaseline();
  const size_t tests = listed.size() + 1 + (baseline ? 1 : 0);
  const auto counts = [&] {
    out.Append(" tests=\"");
    out.AppendNumber(tests);
    out.Append("\" failures=\"");
    out.AppendNumber(failures);
    out.Append(R"(" errors="0")");
  };
  out.Append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"zelbrin-check\"");
  counts();
  out.Append(">\n<testsuite name=\"zelbrin-check\"");
  counts();
  out.Append(" skipped=\"0\">\n");
  out.Append(R"(<testcase classname="zelbrin-check" name="counts"><system-out>)");
  AppendSummary(input, out);  // numbers and ASCII words only
  out.Append("</system-out></testcase>\n");
  WriteRows(listed.size(), out, [&](size_t from, size_t to, OutputBuffer& out) {
    FindingWalk walk(input, from < to ? listed[from] : nullptr);
    std::array<std::string_view, 14> pieces{};
    for (size_t k = from; k < to; ++k) {
      const Finding* finding = listed[k];
      const FindingText& text = walk.Of(*finding);
      size_t count = 0;
      AppendMessage(text, [&](std::string_view piece) { pieces[count++] = piece; });
      const Pieces message(pieces.data(), count);
      out.Append("<testcase classname=\"zelbrin-check.");
      out.Append(KindRule(finding->kind));
      out.Append("\" name=\"");
      if (finding->kind == FindingKind::kOrphan) {
        AppendXml(out, text.sprite);
        out.Append("\" file=\"");
        AppendOrphanPath(input, text.sprite, out, XmlText);
        out.Append("\">");
      } else {
        out.Append("line ");
        out.AppendNumber(text.line);
        out.Append(": ");
        AppendXml(out, text.Message());
        out.Append("\" file=\"");
        AppendXml(out, input.tableText);
        out.Append("\" line=\"");
        out.AppendNumber(text.line);
        out.Append("\">");
      }
      if (finding->failing) {
        out.Append("<failure type=\"");
        out.Append(KindRule(finding->kind));
        out.Append("\" message=\"");
        AppendXml(out, message);
        out.Append("\">");
        AppendXml(out, message);
        out.Append("</failure>");
      } else {
        out.Append("<system-out>");
        AppendXml(out, message);
        out.Append("</system-out>");
      }
      out.Append("</testcase>\n");
    }
  });
  if (baseline) {
    out.Append(R"(<testcase classname="zelbrin-check" name="fixed since the baseline">)");
    out.Append("<system-out>");
    out.AppendNumber(input.list.Fixed().size());
    out.Append(" findings of the baseline no longer found");
    for (const FixedFinding& fixed : input.list.Fixed()) {
      out.Append("&#10;");
      out.Append(KindWord(fixed.kind));
      out.Append(": ");
      AppendXml(out, fixed.sprite);
      if (!fixed.id.empty()) {
        out.Append(" (id ");
        AppendXml(out, fixed.id);
        out.Append(')');
      }
    }
    out.Append("</system-out></testcase>\n");
  }
  out.Append("</testsuite>\n</testsuites>\n");
}

}  // namespace zelbrin
