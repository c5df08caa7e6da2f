#pragma once

#include <string>
#include <string_view>

namespace zelbrin {

/// A path as the user gives it: bytes as typed, chosen or read from a file,
/// in which '\' and '/' both separate components. It names something only
/// once it is resolved (see PathResolver); nothing opens it as it stands.
/// A view, like std::string_view: it does not own its bytes.
class PathText {
 public:
  constexpr PathText() = default;
  constexpr PathText(std::string_view bytes) : bytes_(bytes) {}
  PathText(const std::string& bytes) : bytes_(bytes) {}
  constexpr PathText(const char* bytes) : bytes_(bytes) {}

  constexpr std::string_view Bytes() const { return bytes_; }
  constexpr bool empty() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
};

/// A path that the system opens as it stands: on POSIX its bytes, with '/'
/// between the components; on Windows its wide characters, with '\'
/// between them. Only a resolver makes one from a PathText; paths that come
/// from the system itself (the executable's location, a temporary folder)
/// are wrapped as they are. Every open, create and replace takes one of these.
class NativePath {
 public:
  /// The system's own spelling of a path. A wide-character string where
  /// the system's paths are wide.
#ifdef _WIN32
  using String = std::wstring;
#else
  using String = std::string;
#endif

  NativePath() = default;
  /// A path that is native already; messages name it as it stands.
  explicit NativePath(String native) : native_(std::move(native)), text_(ShownOf(native_)) {}
  /// A native path resolved from `text`; messages name `text`, as the
  /// user gave it.
  NativePath(String native, std::string_view text) : native_(std::move(native)), text_(text) {}
#ifdef _WIN32
  /// A native path given by its spelling (see SpellingOf).
  explicit NativePath(std::string_view spelling)
      : native_(NativeFromSpelling(spelling)), text_(spelling) {}
  NativePath(std::string_view spelling, std::string_view text)
      : native_(NativeFromSpelling(spelling)), text_(text) {}
#endif

  const String& Native() const { return native_; }
  const String::value_type* CStr() const { return native_.c_str(); }
  bool empty() const { return native_.empty(); }
  /// The path as the program's own code spells it (see SpellingOf).
  std::string Spelling() const { return SpellingOf(native_); }

  /// The path as messages name it: the text it was resolved from, or else
  /// the native path.
  const std::string& Shown() const { return text_; }

  friend bool operator==(const NativePath& a, const NativePath& b) {
    return a.native_ == b.native_;
  }

  /// A path's spelling: the form in which the program's own code joins,
  /// splits and compares native paths and names. On POSIX the native bytes
  /// themselves; on Windows the UTF-8 form of the wide characters (an
  /// unpaired surrogate kept as its three-byte form, so that every name
  /// comes back as it was), with '\' between components.
  static std::string SpellingOf(const String& native);
  /// The native path that `spelling` spells.
  static String NativeFromSpelling(std::string_view spelling);

 private:
  static std::string ShownOf(const String& native) { return SpellingOf(native); }

  String native_;
  std::string text_;  // what messages show
};

#ifndef _WIN32
inline std::string NativePath::SpellingOf(const String& native) { return native; }
inline NativePath::String NativePath::NativeFromSpelling(std::string_view spelling) {
  return String(spelling);
}
#endif

/// The byte that the system puts between the components of a spelling.
#ifdef _WIN32
inline constexpr char kNativeSeparator = '\\';
#else
inline constexpr char kNativeSeparator = '/';
#endif

/// The folder that holds the entry whose spelling is `native`, found from
/// its text alone: "/a/b" gives "/a", "/a" and "/" give "/", "a" gives ".";
/// a path that ends in "." or ".." can only climb further ("." gives "..").
/// On Windows the same with '\' and with the roots "X:\", "\" and
/// "\\server\share\" in place of "/".
std::string ParentFolderOf(std::string_view native);

/// `spelling` without the separators at its end, a root keeping its own.
std::string_view WithoutTrailingSeparators(std::string_view spelling);

/// `folder` and `name` joined with the separator: the spelling of the entry
/// `name` inside the folder whose spelling is `folder`.
std::string JoinSpelling(std::string_view folder, std::string_view name);

/// The native path of `relative`, a spelling below `folder` with '/' or the
/// native separator between components, named in messages as `shown`.
NativePath NativeBelow(const NativePath& folder, std::string_view relative, std::string_view shown);
/// The same, named in messages as its spelling.
NativePath NativeBelow(const NativePath& folder, std::string_view relative);

}  // namespace zelbrin
