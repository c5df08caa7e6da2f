#include "platform/user_folders.h"

#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/io_error.h"
#include "platform/windows/win32_error.h"

namespace zelbrin {
namespace {

// The variable's value when it is set to an absolute path.
NativePath::String AbsoluteVariable(const wchar_t* name) {
  NativePath::String value(256, L'\0');
  for (;;) {
    const DWORD length =
        ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return {};
    if (length < value.size()) {
      value.resize(length);
      break;
    }
    value.resize(length);
  }
  const bool absolute =
      (value.size() >= 3 && value[1] == L':' && (value[2] == L'\\' || value[2] == L'/')) ||
      value.starts_with(L"\\\\");
  return absolute ? value : NativePath::String();
}

}  // namespace

NativePath UserConfigFolder() {
  // The roaming application data folder, as every Windows program keeps
  // its settings there.
  NativePath::String folder = AbsoluteVariable(L"APPDATA");
  if (folder.empty()) {
    folder = AbsoluteVariable(L"USERPROFILE");
    if (!folder.empty()) folder += L"\\AppData\\Roaming";
  }
  if (folder.empty()) throw IoError("cannot find", NativePath("%APPDATA%"), ENOENT);
  return NativePath(std::move(folder));
}

bool CanCreateIn(const NativePath& folder) {
  const DWORD attributes = ::GetFileAttributesW(folder.CStr());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  // What a folder's access list allows this process is told best by trying:
  // a file made and gone at once.
  NativePath::String probe = folder.Native();
  if (!probe.empty() && probe.back() != L'\\' && probe.back() != L'/') probe += L'\\';
  probe += L".zelbrin-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(::GetTickCount64()) + L".probe";
  const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

int CreateFolders(const NativePath& folder) {
  const NativePath::String& path = folder.Native();
  // Each separator after the root ends a parent, made before what it holds.
  size_t from = 1;
  if (path.size() >= 3 && path[1] == L':') from = 3;
  if (path.starts_with(L"\\\\")) {
    // \\server\share\ is there or not: it cannot be made.
    from = path.find_first_of(L"\\/", 2);
    from = from == NativePath::String::npos ? path.size() : path.find_first_of(L"\\/", from + 1);
    if (from == NativePath::String::npos) from = path.size();
  }
  for (size_t end = path.find_first_of(L"\\/", from);; end = path.find_first_of(L"\\/", end + 1)) {
    const NativePath::String part = path.substr(0, end);
    if (part.size() >= from && ::CreateDirectoryW(part.c_str(), nullptr) == 0 &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
      return LastErrno();
    }
    if (end == NativePath::String::npos) break;
  }
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
}

}  // namespace zelbrin
