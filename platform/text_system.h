#pragma once

#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace zelbrin {

// What code_page.cpp asks of the system: case mapping, composition and the
// code pages' tables. Internal to platform/.

/// The system's upper case of one code point, one code point to one, as the
/// system compares file names.
char32_t SystemUpperCase(char32_t codePoint);

/// Whether `codePoint`, which is at least U+0300, leaves the composed form
/// of any text it is in as it is: it decomposes to nothing, has no
/// combining class and takes part in no composition. False when the system
/// cannot tell without composing.
bool StandsComposed(char32_t codePoint);

/// The Unicode normalisation form C of `utf8`, valid UTF-8, by the system;
/// the text itself when the system cannot compose it.
std::string SystemComposedForm(std::string_view utf8);

/// One code page's decoding, asked a byte sequence at a time.
class CodePageConverter {
 public:
  static constexpr char32_t kInvalid = 0xFFFFFFFF;
  static constexpr char32_t kLead = 0xFFFFFFFE;

  /// Throws std::runtime_error when the system cannot convert from `codePage`.
  explicit CodePageConverter(CodePage codePage);
  ~CodePageConverter();
  CodePageConverter(const CodePageConverter&) = delete;
  CodePageConverter& operator=(const CodePageConverter&) = delete;

  /// The one code point that `bytes` decode to, kLead when they are the
  /// start of a longer sequence, else kInvalid.
  char32_t Ask(const char* bytes, size_t size);

 private:
  CodePage codePage_;
  void* state_ = nullptr;  // the system's converter, where it keeps one
};

}  // namespace zelbrin
