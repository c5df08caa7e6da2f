#include "platform/executable_path.h"

#include <cerrno>
#include <string>
#include <unistd.h>

#include "platform/io_error.h"

namespace zelbrin {

NativePath ExecutableFolder() {
  const NativePath self("/proc/self/exe");
  std::string path(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(self.CStr(), path.data(), path.size());
    if (length < 0) throw IoError("cannot read", self, errno);
    // readlink truncates silently; a result that fills the buffer may be cut.
    if (static_cast<size_t>(length) < path.size()) {
      path.resize(static_cast<size_t>(length));
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) throw IoError("cannot read", self, ENOENT);
  return NativePath(slash == 0 ? "/" : path.substr(0, slash));
}

}  // namespace zelbrin
