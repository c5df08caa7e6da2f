#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelbrin {

// How path texts and native spellings meet, for the resolver: the parts of
// that rule that differ between systems. Internal to platform/.

/// Where a path text starts: the spelling of the folder that its first
/// component is looked up in, how many bytes of the text name that folder,
/// and whether ".." above it stays at it (a root).
struct TextStart {
  std::string spelling;
  size_t length = 0;
  bool absolute = false;
};
TextStart StartOf(std::string_view text);

/// Whether path texts are spelt otherwise than native names, so that a
/// text is converted once where it enters a lookup, and whether the ASCII
/// case rule gives way to the system's own comparison of names.
#ifdef _WIN32
inline constexpr bool kTextsAreConverted = true;
#else
inline constexpr bool kTextsAreConverted = false;
#endif

/// Sets `spelling` to `text`, a path text in the system's code page, as the
/// native names spell it, and returns true; returns false when `text`
/// spells itself (then `spelling` is not touched).
bool SpellText(std::string_view text, std::string& spelling);

}  // namespace zelbrin
