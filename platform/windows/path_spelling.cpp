#include "platform/path_spelling.h"

#include <windows.h>

#include <algorithm>

#include "platform/code_page.h"
#include "platform/native_path.h"

namespace zelbrin {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// How many bytes of `spelling` its root takes: "X:\" 3, "\\server\share\"
// all of it, "\" 1; "X:" (the current folder of drive X) 2; 0 for a
// relative spelling.
size_t RootLength(std::string_view spelling) {
  if (spelling.size() >= 2 && IsDriveLetter(spelling[0]) && spelling[1] == ':') {
    return spelling.size() >= 3 && IsSeparator(spelling[2]) ? 3 : 2;
  }
  if (spelling.size() >= 2 && IsSeparator(spelling[0]) && IsSeparator(spelling[1])) {
    // \\server\share\, both parts up to the next separator.
    size_t at = 2;
    for (int part = 0; part < 2 && at < spelling.size(); ++part) {
      while (at < spelling.size() && !IsSeparator(spelling[at])) ++at;
      if (at < spelling.size()) ++at;
    }
    return at;
  }
  return !spelling.empty() && IsSeparator(spelling[0]) ? 1 : 0;
}

bool IsDriveFolder(std::string_view spelling) {
  return spelling.size() == 2 && RootLength(spelling) == 2;
}

// The root of `spelling` in the form listings and joins use: "X:\",
// "\\server\share\", "\" or "X:".
std::string RootSpelling(std::string_view spelling, size_t length) {
  std::string root(spelling.substr(0, length));
  for (char& c : root) {
    if (c == '/') c = '\\';
  }
  if (!IsDriveFolder(root) && !root.empty() && root.back() != '\\') root.push_back('\\');
  return root;
}

}  // namespace

std::string NativePath::SpellingOf(const String& native) {
  std::string spelling;
  spelling.reserve(native.size());
  for (size_t i = 0; i < native.size(); ++i) {
    char32_t c = native[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < native.size() && native[i + 1] >= 0xDC00 &&
        native[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (native[++i] - 0xDC00);
    }
    // An unpaired surrogate keeps its three-byte form, so that its name
    // comes back as it was.
    AppendUtf8(c, spelling);
  }
  return spelling;
}

NativePath::String NativePath::NativeFromSpelling(std::string_view spelling) {
  String native;
  native.reserve(spelling.size());
  for (size_t i = 0; i < spelling.size();) {
    const auto lead = static_cast<unsigned char>(spelling[i]);
    size_t length = Utf8SequenceAt(spelling, i);
    char32_t c = 0xFFFD;
    if (length == 0 && lead == 0xED && i + 2 < spelling.size() &&
        (static_cast<unsigned char>(spelling[i + 1]) & 0xC0) == 0x80 &&
        (static_cast<unsigned char>(spelling[i + 2]) & 0xC0) == 0x80) {
      length = 3;  // an unpaired surrogate, as SpellingOf keeps one
    }
    if (length == 0) {
      ++i;
    } else {
      c = length == 1 ? lead : lead & (0x7F >> length);
      for (size_t k = 1; k < length; ++k) {
        c = (c << 6) | (static_cast<unsigned char>(spelling[i + k]) & 0x3F);
      }
      i += length;
    }
    if (c >= 0x10000) {
      native.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
      native.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      native.push_back(static_cast<wchar_t>(c));
    }
  }
  return native;
}

std::string_view WithoutTrailingSeparators(std::string_view spelling) {
  const size_t root = RootLength(spelling);
  while (spelling.size() > std::max<size_t>(root, 1) && IsSeparator(spelling.back())) {
    spelling.remove_suffix(1);
  }
  return spelling;
}

std::string ParentFolderOf(std::string_view native) {
  native = WithoutTrailingSeparators(native);
  const size_t root = RootLength(native);
  if (root == native.size() && root > 0) {
    return IsDriveFolder(native) ? std::string(native) + ".." : RootSpelling(native, root);
  }
  if (native == ".") return "..";
  if (native == ".." || native.ends_with("\\..") || native.ends_with("/..")) {
    return std::string(native) + "\\..";
  }
  size_t cut = native.size();
  while (cut > root && !IsSeparator(native[cut - 1])) --cut;
  if (cut == 0) return ".";
  if (cut <= root) return RootSpelling(native, root);
  return std::string(native.substr(0, cut - 1));
}

std::string JoinSpelling(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path = folder;
  if (!path.empty() && !IsSeparator(path.back()) && !IsDriveFolder(path)) path.push_back('\\');
  path.append(name);
  return path;
}

NativePath NativeBelow(const NativePath& folder, std::string_view relative,
                       std::string_view shown) {
  std::string spelling = folder.Spelling();
  if (!spelling.empty() && !IsSeparator(spelling.back())) spelling.push_back('\\');
  for (const char c : relative) spelling.push_back(c == '/' ? '\\' : c);
  return NativePath(NativePath::NativeFromSpelling(spelling), shown);
}

NativePath NativeBelow(const NativePath& folder, std::string_view relative) {
  NativePath below = NativeBelow(folder, relative, {});
  return NativePath(below.Native());
}

TextStart StartOf(std::string_view text) {
  const size_t root = RootLength(text);
  if (root == 0) return {".", 0, false};
  if (root == 1) return {"\\", 0, true};  // the current drive's root
  if (IsDriveFolder(text.substr(0, root))) return {std::string(text.substr(0, 2)), 2, false};
  return {RootSpelling(text, root), root, true};
}

bool SpellText(std::string_view text, std::string& spelling) {
  if (IsAscii(text)) return false;
  // A text is bytes in the system's ANSI code page, as the command line and
  // the settings file hold it; every byte sequence converts.
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  NativePath::String wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
  spelling = NativePath::SpellingOf(wide);
  return true;
}

}  // namespace zelbrin
