#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelbrin {

/// The code pages an item table can be written in: UTF-8 and the ANSI code
/// pages of Windows that tables are made with.
enum class CodePage : uint8_t { kUtf8, kCp1251, kCp1252, kCp932, kCp936, kCp949, kCp950 };

/// Every code page, in the order they are tried when the code page is found
/// by itself.
inline constexpr std::array<CodePage, 7> kCodePages = {
    CodePage::kUtf8,  CodePage::kCp1251, CodePage::kCp1252, CodePage::kCp932,
    CodePage::kCp936, CodePage::kCp949,  CodePage::kCp950};

/// The name of a code page as the program writes it: "utf-8", "cp1251", ...
std::string_view CodePageName(CodePage codePage);

/// The code page a name stands for, ignoring ASCII case: the names that
/// CodePageName gives and the aliases "shift_jis" (cp932), "gbk" (cp936),
/// "uhc" (cp949) and "big5" (cp950), each meaning the Windows code page.
std::optional<CodePage> CodePageNamed(std::string_view name);

/// The names CodePageNamed takes, for messages: "cp1251, cp1252, ...".
std::string_view CodePageNameList();

/// The system's ANSI code page, the one its programs write texts in, when it
/// is one of ours; nothing where the system has none (POSIX).
std::optional<CodePage> SystemCodePage();

/// Whether `a` and `b` are equal when A-Z are taken as a-z.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

/// Whether every byte of `text` is below 0x80.
bool IsAscii(std::string_view text);

/// Length of the valid UTF-8 sequence at text[i], or 0 when the byte there
/// does not start one (overlong forms, surrogates and code points above
/// U+10FFFF are not valid).
size_t Utf8SequenceAt(std::string_view text, size_t i);

/// Whether `text` is valid UTF-8 throughout.
bool IsValidUtf8(std::string_view text);

/// Appends the UTF-8 form of `codePoint` to `out`.
void AppendUtf8(char32_t codePoint, std::string& out);

/// The Unicode simple upper-case mapping of a code point, as Windows
/// compares file names: one code point to one (so "ß" stays "ß").
char32_t UpperCase(char32_t codePoint);

/// Appends `utf8`, valid UTF-8, with every code point upper-cased by
/// UpperCase. Two names are equal ignoring case exactly when these texts
/// are equal.
void AppendUpperCase(std::string_view utf8, std::string& out);

/// The Unicode normalisation form C (composed) of `utf8`; the text itself
/// when it is ASCII or not valid UTF-8. Names are never normalised for a lookup
/// (composed and decomposed spellings are different names, as on Windows);
/// this tells a user that two names differ only so.
std::string ComposedForm(std::string_view utf8);

/// Decodes text in one code page into UTF-8. The conversion is the C
/// library's (iconv); what it says of each byte and byte pair is kept once
/// for the whole process, so a text costs a table lookup per byte. Any
/// number of decoders may decode at once, on any threads, and one decoder
/// may be shared by them.
class TextDecoder {
 public:
  explicit TextDecoder(CodePage codePage);
  ~TextDecoder() = default;
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  CodePage Page() const { return codePage_; }

  /// Appends the UTF-8 form of `bytes` to `out`, a U+FFFD in place of each
  /// sequence that is not valid in the code page; returns whether all of it
  /// was valid. With `upper`, appends to it what AppendUpperCase would give
  /// for the text appended to `out`, in the same pass.
  bool Decode(std::string_view bytes, std::string& out, std::string* upper = nullptr);

  /// Whether all of `bytes` is valid in the code page.
  bool IsValid(std::string_view bytes);

 private:
  class Tables;
  CodePage codePage_;
  Tables* tables_ = nullptr;  // the code page's, shared; none for UTF-8
};

}  // namespace zelbrin
