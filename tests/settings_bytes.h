#pragma once

#include <string>
#include <string_view>

namespace zelbrin::test_support {

/// The bytes of a settings file as the program writes it: the six lines,
/// each ended by CR LF, with the two values verbatim.
inline std::string SettingsFileBytes(std::string_view items, std::string_view table) {
  return "//Zelbrin v1.00+ Configuration File\r\n \r\n//[ S E T T I N G S ]\r\n \r\n"
         "ItemsDirectory=" +
         std::string(items) + "\r\nTableDirectory=" + std::string(table) + "\r\n";
}

}  // namespace zelbrin::test_support
