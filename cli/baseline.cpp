#include "cli/baseline.h"

#include <algorithm>
#include <stdexcept>

#include "platform/code_page.h"
#include "platform/line_reader.h"

namespace zelbrin {
namespace {

constexpr std::string_view kHeader =
    "# zelbrin-check baseline: one known finding a line, KIND<TAB>ID<TAB>SPRITE, sorted\n";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a field; false for an escape that is none of ours.
bool UnescapeField(std::string_view field, std::string& bytes) {
  bytes.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      bytes += field[i];
      continue;
    }
    if (++i == field.size()) return false;
    switch (field[i]) {
      case '\\': bytes += '\\'; break;
      case 't': bytes += '\t'; break;
      case 'n': bytes += '\n'; break;
      case 'r': bytes += '\r'; break;
      case 'x': {
        if (i + 2 >= field.size()) return false;
        const int high = HexDigit(field[i + 1]);
        const int low = HexDigit(field[i + 2]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

// A baseline line split into its fields, or nothing.
struct Fields {
  std::string_view kind, id, sprite;
};
std::optional<Fields> SplitLine(std::string_view line) {
  const size_t first = line.find('\t');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = line.find('\t', first + 1);
  if (second == std::string_view::npos || line.find('\t', second + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  return Fields{line.substr(0, first), line.substr(first + 1, second - first - 1),
                line.substr(second + 1)};
}

}  // namespace

void AppendBaselineField(std::string& line, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const size_t length = byte < 0x80 ? 1 : Utf8SequenceAt(text, i);
    if (length > 1) {
      line.append(text.substr(i, length));
      i += length;
      continue;
    }
    ++i;
    if (byte == '\\') {
      line += "\\\\";
    } else if (byte == '\t') {
      line += "\\t";
    } else if (byte == '\n') {
      line += "\\n";
    } else if (byte == '\r') {
      line += "\\r";
    } else if (byte < 0x20 || byte >= 0x7F) {
      line += "\\x";
      line += kHex[byte >> 4];
      line += kHex[byte & 15];
    } else {
      line += static_cast<char>(byte);
    }
  }
}

std::string BaselineText(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  size_t size = kHeader.size();
  for (const std::string& key : keys) size += key.size() + 1;
  std::string text;
  text.reserve(size);
  text += kHeader;
  for (const std::string& key : keys) {
    text += key;
    text += '\n';
  }
  return text;
}

Baseline Baseline::Read(const NativePath& path) {
  Baseline baseline;
  LineReader reader(path);
  std::string_view line;
  size_t number = 0;
  std::string id;
  std::string sprite;
  std::string key;
  const auto fail = [&](const std::string& what) {
    throw std::runtime_error(path.Shown() + ":" + std::to_string(number) + ": " + what);
  };
  while (reader.Next(line)) {
    ++number;
    if (line.empty() || line.front() == '#') continue;
    if (!IsValidUtf8(line)) fail("not valid UTF-8");
    const std::optional<Fields> fields = SplitLine(line);
    if (!fields) fail("not a baseline line: KIND<TAB>ID<TAB>SPRITE");
    const std::optional<FindingKind> kind = ParseKindWord(fields->kind);
    if (!kind) {
      fail("unknown kind '" + std::string(fields->kind) +
           "' (use missing, case-mismatch, orphan or duplicate-id)");
    }
    if (!UnescapeField(fields->id, id) || !UnescapeField(fields->sprite, sprite)) {
      fail("a '\\' that starts none of \\\\, \\t, \\n, \\r and \\xHH");
    }
    // The key as BaselineKeys spells it, however the line spelt its bytes.
    key.assign(KindWord(*kind));
    key += '\t';
    AppendBaselineField(key, id);
    key += '\t';
    AppendBaselineField(key, sprite);
    ++baseline.counts_[key];
  }
  return baseline;
}

bool Baseline::Take(std::string_view key) {
  const auto found = counts_.find(key);
  if (found == counts_.end() || found->second == 0) return false;
  --found->second;
  return true;
}

std::vector<FixedFinding> Baseline::Left() const {
  std::vector<const std::string*> keys;
  for (const auto& [key, count] : counts_) {
    for (uint32_t k = 0; k < count; ++k) keys.push_back(&key);
  }
  std::sort(keys.begin(), keys.end(),
            [](const std::string* a, const std::string* b) { return *a < *b; });
  std::vector<FixedFinding> left;
  left.reserve(keys.size());
  for (const std::string* key : keys) {
    const Fields fields = *SplitLine(*key);
    FixedFinding fixed{*ParseKindWord(fields.kind), {}, {}};
    UnescapeField(fields.id, fixed.id);
    UnescapeField(fields.sprite, fixed.sprite);
    left.push_back(std::move(fixed));
  }
  return left;
}

}  // namespace zelbrin
