#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/code_page.h"

namespace zelbrin {

/// How a search reads the text of a table: as bytes (matched by their bytes
/// and ASCII case, the default), in one code page, or in the code page
/// under which the most entries find their bitmap.
struct CodePageChoice {
  enum class Kind : uint8_t { kBytes, kAuto, kFixed };
  Kind kind = Kind::kBytes;
  CodePage codePage = CodePage::kUtf8;  ///< for kFixed

  static constexpr CodePageChoice Bytes() { return {}; }
  static constexpr CodePageChoice Auto() { return {Kind::kAuto, CodePage::kUtf8}; }
  static constexpr CodePageChoice Fixed(CodePage codePage) { return {Kind::kFixed, codePage}; }

  bool IsBytes() const { return kind == Kind::kBytes; }
  friend bool operator==(const CodePageChoice&, const CodePageChoice&) = default;
};

/// The choice a name stands for, ignoring ASCII case: "bytes", "auto", or
/// a code page's name or alias (see CodePageNamed).
std::optional<CodePageChoice> ParseCodePageChoice(std::string_view name);

/// The name of a choice: "bytes", "auto" or the code page's name.
std::string_view CodePageChoiceName(const CodePageChoice& choice);

/// Every choice, in the order a chooser lists them: "bytes", "auto", then
/// the code pages with UTF-8 last.
inline constexpr CodePageChoice kCodePageChoices[] = {
    CodePageChoice::Bytes(),
    CodePageChoice::Auto(),
    CodePageChoice::Fixed(CodePage::kCp1251),
    CodePageChoice::Fixed(CodePage::kCp1252),
    CodePageChoice::Fixed(CodePage::kCp932),
    CodePageChoice::Fixed(CodePage::kCp936),
    CodePageChoice::Fixed(CodePage::kCp949),
    CodePageChoice::Fixed(CodePage::kCp950),
    CodePageChoice::Fixed(CodePage::kUtf8),
};

}  // namespace zelbrin
