#include "cli/report.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <span>
#include <unistd.h>

#include "core/sprite_path.h"
#include "platform/byte_scan.h"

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
  const ItemTable& table = search.Table();
  out.Append("number,id,sprite,status,path\n");
  const bool quoteFolder = NeedsCsvQuotes(search.ItemsFolder());
  for (size_t i = 0; i < search.size(); ++i) {
    bool found = search.Found(i);
    if (missingOnly && found) continue;
    std::string_view id = table.IdList[i];
    std::string_view name = table.SpriteNameList[i];
    bool quoteName = NeedsCsvQuotes(name);
    out.AppendNumber(i);
    out.Append(',');
    AppendCsvField(out, {&id, 1}, NeedsCsvQuotes(id));
    out.Append(',');
    AppendCsvField(out, SpriteFilePieces(name), quoteName);
    if (found) {
      out.Append(",found,");
      AppendCsvField(out, SpritePathPieces(search.ItemsFolder(), name), quoteFolder || quoteName);
      out.Append('\n');
    } else {
      out.Append(",missing,\n");
    }
  }
}

void WriteText(const SpriteSearch& search, OutputBuffer& out) {
  const ItemTable& table = search.Table();
  for (size_t i = 0; i < search.size(); ++i) {
    if (search.Found(i)) continue;
    out.AppendNumber(i);
    out.Append('\t');
    out.Append(table.IdList[i]);
    out.Append('\t');
    AppendPieces(out, SpriteFilePieces(table.SpriteNameList[i]));
    out.Append('\n');
  }
  out.AppendNumber(search.size());
  out.Append(" entries, ");
  out.AppendNumber(search.FoundCount());
  out.Append(" found, ");
  out.AppendNumber(search.MissingCount());
  out.Append(" missing\n");
}

// Length of the valid UTF-8 sequence at text[i], or 0 for a bad byte.
size_t Utf8SequenceAt(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

bool IsValidUtf8(Pieces pieces) {
  for (std::string_view piece : pieces) {
    for (size_t i = 0; i < piece.size();) {
      size_t length = Utf8SequenceAt(piece, i);
      if (length == 0) return false;
      i += length;
    }
  }
  return true;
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

// "name": "text" and, for text that is not valid UTF-8, "name_hex": "bytes".
void AppendJsonText(OutputBuffer& out, std::string_view name, Pieces pieces) {
  out.Append(",\"");
  out.Append(name);
  out.Append("\":");
  AppendJsonString(out, pieces);
  if (!IsValidUtf8(pieces)) {
    out.Append(",\"");
    out.Append(name);
    out.Append("_hex\":");
    AppendJsonHex(out, pieces);
  }
}

void WriteJson(const SpriteSearch& search, bool missingOnly, OutputBuffer& out) {
  const ItemTable& table = search.Table();
  out.Append("{\"entries\":");
  out.AppendNumber(search.size());
  out.Append(",\"found\":");
  out.AppendNumber(search.FoundCount());
  out.Append(",\"missing\":");
  out.AppendNumber(search.MissingCount());
  out.Append(",\"rows\":[");
  bool first = true;
  for (size_t i = 0; i < search.size(); ++i) {
    bool found = search.Found(i);
    if (missingOnly && found) continue;
    std::string_view name = table.SpriteNameList[i];
    out.Append(first ? "\n{\"number\":" : ",\n{\"number\":");
    first = false;
    out.AppendNumber(i);
    const std::string_view id = table.IdList[i];
    AppendJsonText(out, "id", {&id, 1});
    AppendJsonText(out, "sprite", SpriteFilePieces(name));
    out.Append(found ? R"(,"status":"found")" : R"(,"status":"missing")");
    if (found) {
      AppendJsonText(out, "path", SpritePathPieces(search.ItemsFolder(), name));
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
