#include "platform/code_page.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/text_system.h"

namespace zelbrin {
namespace {

struct NamedPage {
  std::string_view name;
  CodePage codePage;
};

// The names first, as CodePageName gives them; then the aliases.
constexpr NamedPage kNames[] = {
    {"utf-8", CodePage::kUtf8},  {"cp1251", CodePage::kCp1251},   {"cp1252", CodePage::kCp1252},
    {"cp932", CodePage::kCp932}, {"cp936", CodePage::kCp936},     {"cp949", CodePage::kCp949},
    {"cp950", CodePage::kCp950}, {"shift_jis", CodePage::kCp932}, {"gbk", CodePage::kCp936},
    {"uhc", CodePage::kCp949},   {"big5", CodePage::kCp950},
};

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool IsAscii(std::string_view text) {
  // A word at a time, then the bytes after the last whole word.
  uint64_t any = 0;
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    any |= word;
  }
  for (; at < text.size(); ++at) any |= static_cast<unsigned char>(text[at]);
  return (any & 0x8080808080808080ULL) == 0;
}

std::string_view CodePageName(CodePage codePage) {
  for (const NamedPage& named : kNames) {
    if (named.codePage == codePage) return named.name;
  }
  return "utf-8";
}

std::optional<CodePage> CodePageNamed(std::string_view name) {
  for (const NamedPage& named : kNames) {
    if (EqualsIgnoringAsciiCase(named.name, name)) return named.codePage;
  }
  return std::nullopt;
}

std::string_view CodePageNameList() {
  return "cp1251, cp1252, cp932 (shift_jis), cp936 (gbk), cp949 (uhc), cp950 (big5), utf-8";
}

size_t Utf8SequenceAt(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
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

namespace {

// The code point of the valid UTF-8 sequence of `length` bytes at i of `utf8`.
char32_t CodePointAt(std::string_view utf8, size_t i, size_t length) {
  const auto lead = static_cast<unsigned char>(utf8[i]);
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
  }
  return c;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8SequenceAt(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

namespace {

// Writes the UTF-8 form of `c` at `out`; returns where it ends.
char* PutUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

void AppendUtf8(char32_t c, std::string& out) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(PutUtf8(c, bytes) - bytes));
}

// The system's upper case of every code point of the Basic Multilingual
// Plane, asked once: names are upper-cased for every lookup.
class BmpUpperCase {
 public:
  BmpUpperCase() : upper_(std::make_unique<char16_t[]>(0x10000)) {
    for (char32_t c = 0; c < 0x10000; ++c) {
      const char32_t upper = SystemUpperCase(c);
      upper_[c] = upper < 0x10000 ? static_cast<char16_t>(upper) : static_cast<char16_t>(c);
    }
  }
  char32_t operator()(char32_t c) const { return upper_[c]; }

 private:
  std::unique_ptr<char16_t[]> upper_;
};

const BmpUpperCase& Bmp() {
  static const BmpUpperCase bmp;
  return bmp;
}

char32_t UpperCase(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  if (c < 0x10000) return Bmp()(c);
  return SystemUpperCase(c);
}

void AppendUpperCase(std::string_view utf8, std::string& out) {
  const BmpUpperCase& bmp = Bmp();
  out.reserve(out.size() + utf8.size() + 4);
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(lead >= 'a' && lead <= 'z' ? static_cast<char>(lead - 32)
                                               : static_cast<char>(lead));
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceAt(utf8, i);
    if (length == 0) {  // not UTF-8 after all: kept as it is
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    const char32_t c = CodePointAt(utf8, i, length);
    const char32_t upper = c < 0x10000 ? bmp(c) : UpperCase(c);
    if (upper == c) {
      out.append(utf8.substr(i, length));  // most letters of most scripts have no case
    } else {
      AppendUtf8(upper, out);
    }
    i += length;
  }
}

namespace {

// Whether `utf8` is surely its own composed form, known from each code
// point alone: below U+0300 (no such code point is the second of a
// composition), a precomposed Hangul syllable, or one that decomposes to
// nothing, has no combining class and takes part in no composition. Hangul
// jamo compose by rule, not by table, and are left to the full form.
bool SurelyComposed(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    const size_t length = Utf8SequenceAt(utf8, i);
    if (length == 0) return false;
    const char32_t c = CodePointAt(utf8, i, length);
    i += length;
    if (c < 0x300 || (c >= 0xAC00 && c <= 0xD7A3)) continue;
    if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) ||
        (c >= 0xD7B0 && c <= 0xD7FF)) {
      return false;
    }
    if (!StandsComposed(c)) return false;
  }
  return true;
}

}  // namespace

std::string ComposedForm(std::string_view utf8) {
  if (IsAscii(utf8) || SurelyComposed(utf8) || !IsValidUtf8(utf8)) return std::string(utf8);
  return SystemComposedForm(utf8);
}

// What the system says of each byte and, for the lead bytes of a double-byte
// code page, of each pair, asked once per byte and once per lead byte's row
// of pairs as they first occur. One per code page, shared by every decoder
// on every thread: a row, once made, is only read.
class TextDecoder::Tables {
 public:
  // A byte or pair's code point, or one of these marks.
  static constexpr char32_t kInvalid = CodePageConverter::kInvalid;
  static constexpr char32_t kLead = CodePageConverter::kLead;

  explicit Tables(CodePage codePage) : converter_(codePage) {
    for (unsigned b = 0; b < 256; ++b) {
      const char bytes[1] = {static_cast<char>(b)};
      single_[b] = converter_.Ask(bytes, 1);
    }
  }

  // The tables of `codePage`, made at the first call for it.
  static Tables& Of(CodePage codePage) {
    static std::array<std::once_flag, kCodePages.size()> made;
    static std::array<std::unique_ptr<Tables>, kCodePages.size()> tables;
    const auto at = static_cast<size_t>(codePage);
    std::call_once(made[at], [&] { tables[at] = std::make_unique<Tables>(codePage); });
    return *tables[at];
  }

  char32_t Single(unsigned char b) const { return single_[b]; }

  char32_t Pair(unsigned char lead, unsigned char trail) {
    const Row* row = rows_[lead].load(std::memory_order_acquire);
    if (row == nullptr) row = MakeRow(lead);
    return (*row)[trail];
  }

 private:
  using Row = std::array<char32_t, 256>;

  const Row* MakeRow(unsigned char lead) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const Row* made = rows_[lead].load(std::memory_order_relaxed)) return made;
    std::unique_ptr<Row>& row = ownedRows_[lead];
    row = std::make_unique<Row>();
    for (unsigned t = 0; t < 256; ++t) {
      const char bytes[2] = {static_cast<char>(lead), static_cast<char>(t)};
      const char32_t c = converter_.Ask(bytes, 2);
      (*row)[t] = c == kLead ? kInvalid : c;
    }
    rows_[lead].store(row.get(), std::memory_order_release);
    return row.get();
  }

  std::mutex mutex_;  // over the converter and the making of rows
  CodePageConverter converter_;
  std::array<char32_t, 256> single_{};
  std::array<std::atomic<const Row*>, 256> rows_{};
  std::array<std::unique_ptr<Row>, 256> ownedRows_;
};

TextDecoder::TextDecoder(CodePage codePage) : codePage_(codePage) {
  if (codePage != CodePage::kUtf8) tables_ = &Tables::Of(codePage);
}

bool TextDecoder::Decode(std::string_view bytes, std::string& out, std::string* upper) {
  bool valid = true;
  if (!tables_) {
    const size_t start = out.size();
    for (size_t i = 0; i < bytes.size();) {
      const size_t length = Utf8SequenceAt(bytes, i);
      if (length == 0) {
        AppendUtf8(kReplacement, out);
        valid = false;
        ++i;
      } else {
        out.append(bytes.substr(i, length));
        i += length;
      }
    }
    if (upper != nullptr) AppendUpperCase(std::string_view(out).substr(start), *upper);
    return valid;
  }
  const BmpUpperCase& bmp = Bmp();
  // A byte gives at most three bytes of UTF-8, in either text (a pair at
  // most four): both are written in place, then cut to what was written.
  const size_t outStart = out.size();
  out.resize(outStart + 3 * bytes.size());
  char* o = out.data() + outStart;
  const size_t upperStart = upper != nullptr ? upper->size() : 0;
  char* u = nullptr;
  if (upper != nullptr) {
    upper->resize(upperStart + 3 * bytes.size());
    u = upper->data() + upperStart;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    char32_t c = tables_->Single(b);
    if (c == Tables::kLead) {
      // A lead byte whose pair is not valid stands for itself alone: the
      // byte after it starts the next sequence.
      c = i + 1 < bytes.size() ? tables_->Pair(b, static_cast<unsigned char>(bytes[i + 1]))
                               : Tables::kInvalid;
      if (c != Tables::kInvalid) ++i;
    }
    if (c == Tables::kInvalid) {
      c = kReplacement;
      valid = false;
    }
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
      if (u != nullptr) *u++ = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    } else {
      o = PutUtf8(c, o);
      if (u != nullptr) u = PutUtf8(c < 0x10000 ? bmp(c) : UpperCase(c), u);
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  if (upper != nullptr) upper->resize(static_cast<size_t>(u - upper->data()));
  return valid;
}

bool TextDecoder::IsValid(std::string_view bytes) {
  if (!tables_) return IsValidUtf8(bytes);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    char32_t c = tables_->Single(b);
    if (c == Tables::kLead) {
      if (i + 1 == bytes.size()) return false;
      c = tables_->Pair(b, static_cast<unsigned char>(bytes[++i]));
    }
    if (c == Tables::kInvalid) return false;
  }
  return true;
}

}  // namespace zelbrin
