#include "core/code_page_choice.h"

namespace zelbrin {
std::optional<CodePageChoice> ParseCodePageChoice(std::string_view name) {
  if (EqualsIgnoringAsciiCase(name, "bytes")) return CodePageChoice::Bytes();
  if (EqualsIgnoringAsciiCase(name, "auto")) return CodePageChoice::Auto();
  if (const std::optional<CodePage> codePage = CodePageNamed(name)) {
    return CodePageChoice::Fixed(*codePage);
  }
  return std::nullopt;
}

std::string_view CodePageChoiceName(const CodePageChoice& choice) {
  switch (choice.kind) {
    case CodePageChoice::Kind::kBytes: return "bytes";
    case CodePageChoice::Kind::kAuto: return "auto";
    case CodePageChoice::Kind::kFixed: return CodePageName(choice.codePage);
  }
  return "bytes";
}

}  // namespace zelbrin
