#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/native_path.h"

namespace zelbrin {

/// The lines joined into file bytes, each followed by CR LF; every byte of a
/// line is kept as it is.
std::string CrLfText(std::span<const std::string_view> lines);

/// Replaces the file at the native path `path` with `contents` so that the
/// file always holds either its old or its new bytes, never a mix:
///  - the bytes go to a new file in the same folder, which is flushed to disk
///    and then renamed over `path`; the folder is flushed after the rename;
///  - the new file gets the permission bits of the file it replaces (a new
///    one gets 0666 less the umask);
///  - when `path` is a symbolic link, the file it points to is replaced and
///    the link is kept.
/// On failure throws IoError naming `path` ("cannot write", "cannot sync" or
/// "cannot replace"); the old file is then unchanged and no temporary file is
/// left behind. Only a failed flush of the folder comes after the rename: it
/// throws "cannot sync" with the new bytes already in place.
///
/// On Windows the new file is opened so that others may read it, flushed,
/// and moved over `path` (MoveFileEx, write-through); while another program
/// holds `path` open without delete sharing the move is tried again for
/// about a second before "cannot replace". It takes the folder's access
/// rights, and a link at `path` is replaced, not followed.
///
/// When no new file can be made in the folder (it may not be written, or no
/// inode is free) but the existing regular file may be written, that file is
/// rewritten in place instead: cut to nothing, written and flushed. A failure
/// there throws the same way but may leave the file short; when the file
/// cannot be opened for writing either, the IoError gives the reason the new
/// file could not be made.
void ReplaceFile(const NativePath& path, std::string_view contents);

/// ReplaceFile with CrLfText(lines).
void ReplaceFileWithLines(const NativePath& path, std::span<const std::string_view> lines);

/// Creates an empty file at `path` with create-new semantics: an entry of
/// that name (a file, a directory, a broken link) makes it fail, and nothing
/// is ever replaced. Returns 0, or the errno of the failure.
int CreateNewFile(const NativePath& path);

}  // namespace zelbrin
