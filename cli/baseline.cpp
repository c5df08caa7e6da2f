#include "cli/baseline.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "platform/code_page.h"
#include "platform/io_error.h"
#include "platform/readable_file.h"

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
  // Most names are printable ASCII without a '\\': they go as they are.
  const auto plain = [](char c) { return c >= 0x20 && c < 0x7F && c != '\\'; };
  if (std::all_of(text.begin(), text.end(), plain)) {
    line.append(text);
    return;
  }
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

namespace {

// The bytes of the file at `path`, read straight into their block: as
// many as its size says, then more while there are.
template <typename Text>
Text ReadWholeFile(const NativePath& path) {
  const ReadableFile file(path);
  if (file.Error() != 0) throw IoError("cannot open", path, file.Error());
  constexpr size_t kStep = size_t{1} << 16;
  Text bytes;
  bytes.resize(static_cast<size_t>(file.Stamp().size) + 1);
  size_t have = 0;
  for (;;) {
    if (have == bytes.size()) bytes.resize(have + std::max(kStep, have / 2));
    int error = 0;
    const int64_t got =
        ReadFromFile(file.Descriptor(), bytes.data() + have, bytes.size() - have, error);
    if (got < 0) throw IoError("cannot read", path, error);
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  bytes.resize(have);
  return bytes;
}

}  // namespace

Baseline Baseline::Read(const NativePath& path) {
  Baseline baseline;
  baseline.file_ = ReadWholeFile<decltype(baseline.file_)>(path);
  const std::string_view bytes = baseline.file_;
  if (bytes.size() >= (size_t{1} << 31)) {
    throw std::runtime_error(path.Shown() + ": a baseline of 2 GiB or more is too large");
  }
  // Room for every line at once, at most three quarters full, so that the
  // table never grows and a probe ends soon.
  const auto lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  size_t slots = 1024;
  while (slots * 3 < lines * 4) slots *= 2;
  baseline.slots_.assign(slots, Slot{});
  std::string_view rest = bytes;
  std::string_view line;
  size_t number = 0;
  std::string id;
  std::string sprite;
  std::string key;
  const auto fail = [&](const std::string& what) {
    throw std::runtime_error(path.Shown() + ":" + std::to_string(number) + ": " + what);
  };
  // Lines end at LF, a CR before it included; the last one needs none.
  while (!rest.empty()) {
    const size_t lf = rest.find('\n');
    line = rest.substr(0, lf);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    ++number;
    if (line.empty() || line.front() == '#') continue;
    // A line of printable ASCII with no escapes is the key as it stands.
    const auto plain = [](char c) { return c == '\t' || (c >= 0x20 && c != 0x7F && c != '\\'); };
    const bool isPlain = std::all_of(line.begin(), line.end(), plain);
    if (!isPlain && !IsValidUtf8(line)) fail("not valid UTF-8");
    const std::optional<Fields> fields = SplitLine(line);
    if (!fields) fail("not a baseline line: KIND<TAB>ID<TAB>SPRITE");
    const std::optional<FindingKind> kind = ParseKindWord(fields->kind);
    if (!kind) {
      fail("unknown kind '" + std::string(fields->kind) +
           "' (use missing, case-mismatch, orphan or duplicate-id)");
    }
    if (isPlain) {
      baseline.Add(line, static_cast<size_t>(line.data() - bytes.data()));
      continue;
    }
    if (!UnescapeField(fields->id, id) || !UnescapeField(fields->sprite, sprite)) {
      fail(R"(a '\' that starts none of \\, \t, \n, \r and \xHH)");
    }
    // The key as BaselineKeys spells it, however the line spelt its bytes.
    key.assign(KindWord(*kind));
    key += '\t';
    AppendBaselineField(key, id);
    key += '\t';
    AppendBaselineField(key, sprite);
    baseline.Add(key, bytes.size() + baseline.extra_.size());
  }
  return baseline;
}

std::string_view Baseline::KeyOf(const Slot& slot) const {
  if (slot.offset < file_.size()) return std::string_view(file_).substr(slot.offset, slot.length);
  return std::string_view(extra_).substr(slot.offset - file_.size(), slot.length);
}

Baseline::Slot& Baseline::SlotOf(std::string_view key, uint64_t hash) {
  const size_t mask = slots_.size() - 1;
  const auto low = static_cast<uint32_t>(hash);
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.length == 0) return slot;
    if (slot.hash == low && KeyOf(slot) == key) return slot;
  }
}

void Baseline::Add(std::string_view key, size_t offset) {
  const uint64_t hash = Hash(key);
  Slot& slot = SlotOf(key, hash);
  if (slot.length == 0) {
    slot = {static_cast<uint32_t>(hash), static_cast<uint32_t>(offset),
            static_cast<uint32_t>(key.size()), 0};
    if (offset >= file_.size()) extra_.append(key);
  }
  ++slot.count;
}

uint64_t Baseline::Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

void Baseline::Prefetch(uint64_t hash) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
}

void Baseline::PrefetchKey(uint64_t hash) const {
  if (slots_.empty()) return;
  const Slot& slot = slots_[hash & (slots_.size() - 1)];
  if (slot.hash == static_cast<uint32_t>(hash) && slot.length != 0) {
    __builtin_prefetch(KeyOf(slot).data());
  }
}

bool Baseline::Take(std::string_view key, uint64_t hash) { return TakeAt(Find(key, hash)); }

uint32_t Baseline::Find(std::string_view key, uint64_t hash) const {
  if (slots_.empty()) return 0;
  const size_t mask = slots_.size() - 1;
  const auto low = static_cast<uint32_t>(hash);
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.length == 0) return 0;
    if (slot.hash == low && KeyOf(slot) == key) return static_cast<uint32_t>(at + 1);
  }
}

bool Baseline::TakeAt(uint32_t found) {
  if (found == 0 || slots_[found - 1].count == 0) return false;
  --slots_[found - 1].count;
  return true;
}

void Baseline::PrefetchFound(uint32_t found) const {
  __builtin_prefetch(slots_.data() + found - (found != 0 ? 1 : 0));
}

std::vector<FixedFinding> Baseline::Left() const {
  std::vector<std::string_view> keys;
  for (const Slot& slot : slots_) {
    for (uint32_t k = 0; k < slot.count; ++k) {
      keys.push_back(KeyOf(slot));
    }
  }
  std::sort(keys.begin(), keys.end());
  std::vector<FixedFinding> left;
  left.reserve(keys.size());
  for (const std::string_view key : keys) {
    const Fields fields = *SplitLine(key);
    FixedFinding fixed{*ParseKindWord(fields.kind), {}, {}};
    UnescapeField(fields.id, fixed.id);
    UnescapeField(fields.sprite, fixed.sprite);
    left.push_back(std::move(fixed));
  }
  return left;
}

}  // namespace zelbrin
