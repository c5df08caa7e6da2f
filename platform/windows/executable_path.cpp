#include "platform/executable_path.h"

#include <windows.h>

#include "platform/io_error.h"
#include "platform/windows/win32_error.h"

namespace zelbrin {

NativePath ExecutableFolder() {
  NativePath::String path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throw IoError("cannot read", NativePath("the program's path"), LastErrno());
    // A path that fills the buffer may be cut.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == NativePath::String::npos) {
    throw IoError("cannot read", NativePath("the program's path"), ENOENT);
  }
  // A drive root keeps its separator: "C:\".
  const bool root = slash == 2 && path[1] == L':';
  return NativePath(path.substr(0, root ? slash + 1 : slash));
}

}  // namespace zelbrin
