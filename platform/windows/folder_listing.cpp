#include "platform/folder_listing.h"

#include <windows.h>

#include "platform/native_path.h"
#include "platform/windows/win32_error.h"

namespace zelbrin {
namespace {

// The volume and file index of the folder at `native`, when it can be opened.
std::optional<FolderIdentity> IdentityOf(const NativePath::String& native) {
  const HANDLE folder =
      ::CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(folder, &info) != 0;
  ::CloseHandle(folder);
  if (!known) return std::nullopt;
  return FolderIdentity{info.dwVolumeSerialNumber,
                        (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

ListedKind KindOf(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ListedKind::kFile;
  // A folder link or junction: what it leads to decides, and a walk does
  // not follow it.
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
             ? ListedKind::kLink
             : ListedKind::kDirectory;
}

}  // namespace

int ListFolder(const std::string& folder,
               const std::function<bool(const std::optional<FolderIdentity>& identity)>& opened,
               const std::function<void(std::string_view name, ListedKind kind)>& entry) {
  const NativePath::String native = NativePath::NativeFromSpelling(folder);
  const NativePath::String pattern = NativePath::NativeFromSpelling(JoinSpelling(folder, "*"));
  // The names come as the folder holds them; the pattern "*" is the only
  // one the system is ever given, so no name of a table is read as a
  // wildcard, a device or a name with its trailing dots cut.
  WIN32_FIND_DATAW data{};
  const HANDLE search =
      ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                         FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // An empty drive root has not even "." to give.
    if (error == ERROR_FILE_NOT_FOUND) {
      const DWORD attributes = ::GetFileAttributesW(native.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        opened(IdentityOf(native));
        return 0;
      }
    }
    return ErrnoOf(error);
  }
  if (!opened(IdentityOf(native))) {
    ::FindClose(search);
    return 0;
  }
  int result = 0;
  do {
    const std::wstring_view wide(data.cFileName);
    if (wide == L"." || wide == L"..") continue;
    entry(NativePath::SpellingOf(std::wstring(wide)), KindOf(data.dwFileAttributes));
  } while (::FindNextFileW(search, &data) != 0);
  if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES) result = ErrnoOf(error);
  ::FindClose(search);
  return result;
}

std::optional<ListedKind> KindAt(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(NativePath::NativeFromSpelling(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  // An entry that is not a directory is a file, whatever else it is.
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ListedKind::kDirectory : ListedKind::kFile;
}

}  // namespace zelbrin
