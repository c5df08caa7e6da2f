#pragma once

#include <string>
#include <string_view>

namespace zelbrin::test_support {

/// Reads `bytes` as a baseline file. Either it is refused with one message
/// that names the file and a line ("FILE:N: ..."), or the baseline it gives,
/// written as a baseline file and read again, holds the same findings.
/// Returns what went wrong, or the empty text.
std::string CheckBaselineBytes(std::string_view bytes);

}  // namespace zelbrin::test_support
