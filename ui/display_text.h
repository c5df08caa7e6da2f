#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace zelbrin {

/// The text to show for bytes from a table, a settings file or an error:
/// UTF-8 when the bytes are valid UTF-8 (a byte order mark at the start
/// kept as U+FEFF), else Latin-1, one character per byte, so that no byte is
/// hidden and different bytes never look alike.
QString DisplayText(std::string_view bytes);

/// DisplayText's text, and which of its two ways showed the bytes.
struct ShownBytes {
  QString text;
  bool latin1 = false;  ///< one character per byte
};
ShownBytes ShowBytes(std::string_view bytes);

/// The bytes of `text`, a text that ShowBytes showed the way `latin1` says
/// and that the user may have edited since: each character turned back into
/// bytes by that way, so that the characters left alone give back the very
/// bytes they came from. A Latin-1 text gives U+0000..U+00FF back as one
/// byte each; a character beyond (typed Cyrillic, say) is written as UTF-8,
/// the file system's own spelling, in place. A UTF-8 text gives PathBytes.
std::string BytesOfShown(const QString& text, bool latin1);

/// The bytes of a path the user typed or a dialog returned, as the file
/// system spells it.
std::string PathBytes(const QString& text);

}  // namespace zelbrin
