#pragma once

#include <string>
#include <string_view>

#include "core/item_table.h"

namespace zelbrin::test_support {

/// What is wrong with a table that ReadItemTable gave, or the empty text:
/// the counts agree, each entry's line comes after the one before (from 1),
/// and no field holds a CR, LF, NUL, byte 26 or '#', is
/// longer than MaxLineChars, or is an Id starting with "//".
std::string ItemTableFault(const ItemTable& table);

/// Reads `bytes` as an item table and returns what breaks the reader's
/// promises, or the empty text: ItemTableFault, no exception, a second read
/// of the same bytes gives the same table, and so do the bytes with a CR
/// added after every byte that is not an LF (every such CR is either
/// dropped or part of a line end, so the lines stay the same). The fields
/// of the first entries are also decoded from every code page: the UTF-8 is
/// valid, and the decoder's answers agree with each other.
std::string CheckItemTableBytes(std::string_view bytes);

/// Looks both keys, and the text before the first '=' as a key, up in the
/// settings file `bytes`, then writes two values taken from `bytes` with
/// WriteSettings into `scratchFolder` and reads them back. Returns what
/// breaks the promises, or the empty text: no exception, no value read holds
/// a CR, LF or NUL, the written file is exactly the six lines, and both
/// values read back exactly.
std::string CheckSettingsBytes(std::string_view bytes, const std::string& scratchFolder);

}  // namespace zelbrin::test_support
