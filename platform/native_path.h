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
/// between the components. Only a resolver makes one from a PathText;
/// paths that come from the system itself (the executable's location, a
/// temporary folder) are wrapped as they are. Every open, create and
/// replace takes one of these.
class NativePath {
 public:
  /// The system's own spelling of a path. A wide-character string where
  /// the system's paths are wide.
  using String = std::string;

  NativePath() = default;
  /// A path that is native already; messages name it as it stands.
  explicit NativePath(String native) : native_(std::move(native)), text_(native_) {}
  /// A native path resolved from `text`; messages name `text`, as the
  /// user gave it.
  NativePath(String native, std::string_view text) : native_(std::move(native)), text_(text) {}

  const String& Native() const { return native_; }
  const String::value_type* CStr() const { return native_.c_str(); }
  bool empty() const { return native_.empty(); }

  /// The path as messages name it: the text it was resolved from, or else
  /// the native path.
  const std::string& Shown() const { return text_; }

  friend bool operator==(const NativePath& a, const NativePath& b) {
    return a.native_ == b.native_;
  }

 private:
  String native_;
  std::string text_;  // what messages show
};

/// The folder that holds the entry at the native path `native`, found from
/// its text alone: "/a/b" gives "/a", "/a" and "/" give "/", "a" gives ".";
/// a path that ends in "." or ".." can only climb further ("." gives "..").
inline std::string ParentFolderOf(std::string_view native) {
  while (native.size() > 1 && native.back() == '/') native.remove_suffix(1);
  if (native == "/") return "/";
  if (native == ".") return "..";
  if (native == ".." || native.ends_with("/..")) return std::string(native) + "/..";
  const size_t slash = native.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(native.substr(0, slash));
}

}  // namespace zelbrin
