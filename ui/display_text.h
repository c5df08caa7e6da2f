#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace zelbrin {

/// The text to show for bytes from a table, a settings file or an error:
/// UTF-8 when the bytes are valid UTF-8, else Latin-1, one character per
/// byte, so that no byte is hidden and different bytes never look alike.
QString DisplayText(std::string_view bytes);

/// The bytes of a path the user typed or a dialog returned, as the file
/// system spells it.
std::string PathBytes(const QString& text);

}  // namespace zelbrin
