#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/io_error.h"

namespace zelbrin {
namespace {

// The variable's value when it is set to an absolute path; a relative one
// would depend on the folder the program was started in.
const char* AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

}  // namespace

NativePath UserConfigFolder() {
  if (const char* config = AbsoluteVariable("XDG_CONFIG_HOME")) return NativePath(config);
  std::string home;
  if (const char* variable = AbsoluteVariable("HOME")) {
    home = variable;
  } else {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
      home = found->pw_dir;
    }
  }
  if (home.empty()) throw IoError("cannot find", NativePath("$HOME"), ENOENT);
  if (home.back() != '/') home.push_back('/');
  return NativePath(home + ".config");
}

bool CanCreateIn(const NativePath& folder) {
  struct stat info {};
  return ::stat(folder.CStr(), &info) == 0 && S_ISDIR(info.st_mode) &&
         ::access(folder.CStr(), W_OK | X_OK) == 0;
}

int CreateFolders(const NativePath& folder) {
  const std::string& path = folder.Native();
  // Each '/' after the first byte ends a parent, made before what it holds.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (end == std::string::npos) break;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

}  // namespace zelbrin
