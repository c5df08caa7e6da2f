#include "platform/path_spelling.h"

#include "platform/native_path.h"

namespace zelbrin {

std::string ParentFolderOf(std::string_view native) {
  while (native.size() > 1 && native.back() == '/') native.remove_suffix(1);
  if (native == "/") return "/";
  if (native == ".") return "..";
  if (native == ".." || native.ends_with("/..")) return std::string(native) + "/..";
  const size_t slash = native.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(native.substr(0, slash));
}

std::string JoinSpelling(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path = folder;
  if (path != "/") path.push_back('/');
  path.append(name);
  return path;
}

NativePath NativeBelow(const NativePath& folder, std::string_view relative,
                       std::string_view shown) {
  std::string native = folder.Native();
  if (native.empty() || native.back() != '/') native.push_back('/');
  native.append(relative);
  return NativePath(std::move(native), shown);
}

NativePath NativeBelow(const NativePath& folder, std::string_view relative) {
  NativePath below = NativeBelow(folder, relative, {});
  return NativePath(below.Native());
}

TextStart StartOf(std::string_view text) {
  const bool absolute = !text.empty() && (text.front() == '/' || text.front() == '\\');
  return {absolute ? "/" : ".", 0, absolute};
}

std::string_view WithoutTrailingSeparators(std::string_view spelling) {
  while (spelling.size() > 1 && spelling.back() == '/') spelling.remove_suffix(1);
  return spelling;
}

bool SpellText(std::string_view, std::string&) { return false; }

}  // namespace zelbrin
