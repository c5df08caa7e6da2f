#include "tests/fuzz/input_checks.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>

#include "platform/code_page.h"
#include "settings/settings_file.h"
#include "tests/fuzz/memory_file.h"
#include "tests/settings_bytes.h"
#include "tests/temp_dir.h"

namespace zelbrin::test_support {
namespace {

// Bytes that no text read by the line rules can hold: the line ends, NUL
// (which ends a table line or setting) and byte 26 (which ends a line's text).
constexpr std::string_view kLineBytes{"\r\n\0\x1a", 4};

// `text` with its control and non-ASCII bytes as \xNN, short enough for a message.
std::string Shown(std::string_view text) {
  constexpr size_t kShownBytes = 40;
  std::string shown;
  for (unsigned char c : text.substr(0, kShownBytes)) {
    if (c >= 0x20 && c < 0x7f) {
      shown += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    }
  }
  if (text.size() > kShownBytes) shown += "... (" + std::to_string(text.size()) + " bytes)";
  return "\"" + shown + "\"";
}

std::string FieldFault(std::string_view field, bool isId) {
  if (field.find_first_of(kLineBytes) != std::string_view::npos) return "holds a line byte";
  if (field.find('#') != std::string_view::npos) return "holds a '#'";
  if (field.size() > MaxLineChars)
    return "is longer than " + std::to_string(MaxLineChars) + " bytes";
  if (isId && field.starts_with("//")) return "starts a comment";
  return {};
}

// Reads the table in `bytes`; an exception becomes the returned fault.
std::string ReadTable(std::string_view bytes, ItemTable& table) {
  try {
    MemoryFile file(bytes);
    ReadItemTable(NativePath(file.path()), table);
  } catch (const std::exception& error) {
    return std::string("ReadItemTable threw: ") + error.what();
  }
  return {};
}

std::string WithCrAfterEveryByteButLf(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char c : bytes) {
    text += c;
    if (c != '\n') text += '\r';
  }
  return text;
}

// Where two tables differ, or the empty text when they are the same.
std::string TableDifference(const ItemTable& expected, const ItemTable& actual) {
  const size_t common = std::min(expected.IdList.size(), actual.IdList.size());
  for (size_t i = 0; i < common; ++i) {
    if (expected.Entry(i).Id != actual.Entry(i).Id ||
        expected.Entry(i).SpriteName != actual.Entry(i).SpriteName ||
        expected.LineList[i] != actual.LineList[i]) {
      return "entry " + std::to_string(i) + " is " + Shown(actual.IdList[i]) + "#" +
             Shown(actual.SpriteNameList[i]) + " on line " + std::to_string(actual.LineList[i]) +
             ", not " + Shown(expected.IdList[i]) + "#" + Shown(expected.SpriteNameList[i]) +
             " on line " + std::to_string(expected.LineList[i]);
    }
  }
  if (expected.IdList.size() != actual.IdList.size()) {
    return std::to_string(actual.IdList.size()) + " entries, not " +
           std::to_string(expected.IdList.size());
  }
  return {};
}

}  // namespace

std::string ItemTableFault(const ItemTable& table) {
  if (table.IdList.size() != table.SpriteNameList.size() ||
      table.LineList.size() != table.IdList.size() ||
      static_cast<size_t>(table.EntryCount) != table.IdList.size()) {
    return "the counts differ: " + std::to_string(table.EntryCount) + " entries, " +
           std::to_string(table.IdList.size()) + " ids, " +
           std::to_string(table.SpriteNameList.size()) + " sprite names, " +
           std::to_string(table.LineList.size()) + " lines";
  }
  for (size_t i = 0; i < table.IdList.size(); ++i) {
    if (table.LineList[i] <= (i == 0 ? 0 : table.LineList[i - 1])) {
      return "entry " + std::to_string(i) + " is on line " + std::to_string(table.LineList[i]) +
             ", not after the line before";
    }
    if (std::string fault = FieldFault(table.IdList[i], true); !fault.empty()) {
      return "the Id " + Shown(table.IdList[i]) + " of entry " + std::to_string(i) + " " + fault;
    }
    if (std::string fault = FieldFault(table.SpriteNameList[i], false); !fault.empty()) {
      return "the SpriteName " + Shown(table.SpriteNameList[i]) + " of entry " + std::to_string(i) +
             " " + fault;
    }
  }
  return {};
}

namespace {

// What is wrong with decoding `text` from every code page, or the empty
// text: the result is valid UTF-8, Decode and IsValid agree, and the upper
// case made in the same pass is AppendUpperCase's, valid UTF-8 too.
std::string DecodingFault(std::string_view text) {
  static std::array<std::unique_ptr<TextDecoder>, kCodePages.size()> decoders;
  for (size_t k = 0; k < kCodePages.size(); ++k) {
    if (!decoders[k]) decoders[k] = std::make_unique<TextDecoder>(kCodePages[k]);
    TextDecoder& decoder = *decoders[k];
    const std::string where =
        " decoding " + Shown(text) + " from " + std::string(CodePageName(kCodePages[k]));
    std::string decoded, upper, upperAfter;
    const bool valid = decoder.Decode(text, decoded, &upper);
    if (!IsValidUtf8(decoded)) return "not UTF-8 after" + where;
    if (valid != decoder.IsValid(text)) return "Decode and IsValid disagree" + where;
    AppendUpperCase(decoded, upperAfter);
    if (upper != upperAfter) return "the upper case of one pass differs" + where;
    if (!IsValidUtf8(upper)) return "an upper case that is not UTF-8" + where;
  }
  return {};
}

}  // namespace

std::string CheckItemTableBytes(std::string_view bytes) {
  ItemTable first;
  if (std::string fault = ReadTable(bytes, first); !fault.empty()) return fault;
  if (std::string fault = ItemTableFault(first); !fault.empty()) return fault;
  // The decoder's faults do not depend on how many entries hold them: the
  // first ones are decoded, so that big inputs keep the fuzzer fast.
  constexpr size_t kDecodedEntries = 64;
  for (size_t i = 0; i < std::min(first.IdList.size(), kDecodedEntries); ++i) {
    for (std::string_view field : {first.IdList[i], first.SpriteNameList[i]}) {
      if (std::string fault = DecodingFault(field); !fault.empty()) return fault;
    }
  }

  ItemTable second;
  if (std::string fault = ReadTable(bytes, second); !fault.empty()) return fault;
  if (std::string difference = TableDifference(first, second); !difference.empty()) {
    return "a second read of the same bytes differs: " + difference;
  }

  ItemTable withCrs;
  if (std::string fault = ReadTable(WithCrAfterEveryByteButLf(bytes), withCrs); !fault.empty()) {
    return fault + " (with CRs added)";
  }
  if (std::string difference = TableDifference(first, withCrs); !difference.empty()) {
    return "with a CR after every byte but LF, " + difference;
  }
  return {};
}

std::string CheckSettingsBytes(std::string_view bytes, const std::string& scratchFolder) {
  try {
    MemoryFile file(bytes);
    const std::string fuzzedKey(bytes.substr(0, bytes.find('=')));
    for (std::string_view key :
         {kItemsDirectoryKey, kTableDirectoryKey, std::string_view(fuzzedKey)}) {
      std::string value = "untouched";
      ReadSetting(file.path(), key, value);
      if (value.find_first_of(kLineBytes) != std::string::npos) {
        return "the value " + Shown(value) + " of " + Shown(key) + " holds a line byte";
      }
    }

    // Two values that the writer promises to keep: any bytes but the line
    // bytes, taken from the two parts of the input around its first LF.
    std::string values[2];
    const size_t lf = bytes.find('\n');
    const std::string_view parts[2] = {bytes.substr(0, lf),
                                       lf == std::string_view::npos ? "" : bytes.substr(lf + 1)};
    for (int k = 0; k < 2; ++k) {
      for (char c : parts[k]) {
        if (kLineBytes.find(c) == std::string_view::npos) values[k] += c;
      }
    }
    const std::string path = scratchFolder + "/Settings.cfg";
    if (WriteSettings(path, values[0], values[1]) == EnsureResult::kCannotCreate) {
      return "WriteSettings could not create " + path;
    }
    if (ReadFileBytes(path) != SettingsFileBytes(values[0], values[1])) {
      return "WriteSettings wrote " + Shown(ReadFileBytes(path)) + ", not the six lines";
    }
    const std::string_view keys[2] = {kItemsDirectoryKey, kTableDirectoryKey};
    for (int k = 0; k < 2; ++k) {
      std::string value = "untouched";
      ReadSetting(path, keys[k], value);
      if (value != values[k]) {
        return "the written " + std::string(keys[k]) + " " + Shown(values[k]) + " reads back as " +
               Shown(value);
      }
    }
  } catch (const std::exception& error) {
    return std::string("threw: ") + error.what();
  }
  return {};
}

}  // namespace zelbrin::test_support
