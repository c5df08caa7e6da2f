#include "cli/report.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <span>
#include <unistd.h>

#include "core/sprite_path.h"
#include "platform/byte_scan.h"
#include "platform/code_page.h"

namespace zelbrin {

void OutputBuffer::AppendNumber(size_t number) {
  char digits[24];
  auto* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  Append(std::string_view(digits, static_cast<size_t>(end - digits)));
}

void OutputBuffer::WriteAll(const char* bytes, size_t size) {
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
  WriteAll(buffer_.get(), used_);
  used_ = 0;
  return error_ == 0;
}

namespace {

// A text written as the pieces it is made of, back to back.
using Pieces = std::span<const std::string_view>;

void AppendPieces(OutputBuffer& out, Pieces pieces) {
  for (std::string_view piece : pieces) out.Append(piece);
}

bool NeedsCsvQuotes(std::string_view text) {
  return byte_scan::HasAnyOf(text, ',', '"', '\r', '\n');
}

// One CSV field made of `pieces` written back to back, in quotes when
// `quote` says that one of them needs them.
void AppendCsvField(OutputBuffer& out, Pieces pieces, bool quote) {
  if (!quote) {
    AppendPieces(out, pieces);
    return;
  }
  out.Append('"');
  for (std::string_view piece : pieces) {
    for (char c : piece) {
      if (c == '"') out.Append('"');
      out.Append(c);
    }
  }
  out.Append('"');
}

void WriteCsv(const SpriteSearch& search, bool missingOnly, OutputBuffer& out) {
  out.Append("number,id,sprite,status,path\n");
  const bool quoteFolder = NeedsCsvQuotes(search.ItemsFolderText());
  for (size_t i = 0; i < search.size(); ++i) {
    bool found = search.Found(i);
    if (missingOnly && found) continue;
    std::string_view id = search.IdText(i);
    std::string_view name = search.SpriteNameText(i);
    bool quoteName = NeedsCsvQuotes(name);
    out.AppendNumber(i);
    out.Append(',');
    AppendCsvField(out, {&id, 1}, NeedsCsvQuotes(id));
    out.Append(',');
    AppendCsvField(out, SpriteFilePieces(name), quoteName);
    if (found) {
      out.Append(",found,");
      AppendCsvField(out, SpritePathPieces(search.ItemsFolderText(), name),
                     quoteFolder || quoteName);
      out.Append('\n');
    } else {
      out.Append(",missing,\n");
    }
  }
}

void WriteText(const SpriteSearch& search, OutputBuffer& out) {
  for (size_t i = 0; i < search.size(); ++i) {
    if (search.Found(i)) continue;
    out.AppendNumber(i);
    out.Append('\t');
    out.Append(search.IdText(i));
    out.Append('\t');
    AppendPieces(out, SpriteFilePieces(search.SpriteNameText(i)));
    out.Append('\n');
  }
  out.AppendNumber(search.size());
  out.Append(" entries, ");
  out.AppendNumber(search.FoundCount());
  out.Append(" found, ");
  out.AppendNumber(search.MissingCount());
  out.Append(" missing");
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
  out.Append('\n');
}

bool IsValidUtf8(Pieces pieces) {
  return std::all_of(pieces.begin(), pieces.end(),
                     [](std::string_view piece) { return zelbrin::IsValidUtf8(piece); });
}

void AppendJsonString(OutputBuffer& out, Pieces pieces) {
  static const char kHex[] = "0123456789abcdef";
  out.Append('"');
  for (std::string_view piece : pieces) {
    for (size_t i = 0; i < piece.size();) {
      unsigned char c = static_cast<unsigned char>(piece[i]);
      size_t length = Utf8SequenceAt(piece, i);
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

void AppendJsonHex(OutputBuffer& out, Pieces pieces) {
  static const char kHex[] = "0123456789abcdef";
  out.Append('"');
  for (std::string_view piece : pieces) {
    for (char c : piece) {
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

void WriteJson(const SpriteSearch& search, bool missingOnly, OutputBuffer& out) {
  const ItemTable& table = search.Table();
  const DecodedTexts* decoded = search.Decoded();
  out.Append("{\"entries\":");
  out.AppendNumber(search.size());
  out.Append(",\"found\":");
  out.AppendNumber(search.FoundCount());
  out.Append(",\"missing\":");
  out.AppendNumber(search.MissingCount());
  if (decoded != nullptr) {
    out.Append(",\"invalid_entries\":");
    out.AppendNumber(decoded->badEntries);
    out.Append(R"(,"code_page":")");
    out.Append(CodePageName(decoded->codePage));
    out.Append(decoded->detected ? R"(","code_page_detected":true)"
                                 : R"(","code_page_detected":false)");
  }
  out.Append(",\"rows\":[");
  bool first = true;
  for (size_t i = 0; i < search.size(); ++i) {
    bool found = search.Found(i);
    if (missingOnly && found) continue;
    const std::string_view rawName = table.SpriteNameList[i];
    const std::string_view rawId = table.IdList[i];
    out.Append(first ? "\n{\"number\":" : ",\n{\"number\":");
    first = false;
    out.AppendNumber(i);
    if (decoded == nullptr) {
      AppendJsonText(out, "id", {&rawId, 1});
      AppendJsonText(out, "sprite", SpriteFilePieces(rawName));
    } else {
      const std::string_view id = search.IdText(i);
      AppendJsonText(out, "id", {&id, 1}, {&rawId, 1}, decoded->badId[i]);
      AppendJsonText(out, "sprite", SpriteFilePieces(decoded->SpriteName(i)),
                     SpriteFilePieces(rawName), decoded->badName[i]);
    }
    out.Append(found ? R"(,"status":"found")" : R"(,"status":"missing")");
    if (found && decoded == nullptr) {
      AppendJsonText(out, "path", SpritePathPieces(search.ItemsFolder(), rawName));
    } else if (found) {
      AppendJsonText(out, "path", SpritePathPieces(decoded->itemsFolder, decoded->SpriteName(i)),
                     SpritePathPieces(search.ItemsFolder(), rawName),
                     decoded->badFolder || decoded->badName[i]);
    } else {
      out.Append(R"(,"path":"")");
    }
    out.Append('}');
  }
  out.Append("\n]}\n");
}

}  // namespace

void WriteReport(const SpriteSearch& search, ReportFormat format, bool missingOnly,
                 OutputBuffer& out) {
  switch (format) {
    case ReportFormat::kCsv: WriteCsv(search, missingOnly, out); break;
    case ReportFormat::kText: WriteText(search, out); break;
    case ReportFormat::kJson: WriteJson(search, missingOnly, out); break;
  }
}

}  // namespace zelbrin
