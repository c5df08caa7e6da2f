#pragma once

#include <string>

namespace zelbrin {

// Win32 errors in the terms the rest of the program speaks: errno values,
// and the same messages as on Linux. Internal to platform/windows/.

/// The errno value that stands for the Win32 error `error`.
int ErrnoOf(unsigned long error);

/// ErrnoOf(GetLastError()).
int LastErrno();

/// The Linux C library's message for the errno value `errorNumber`, so that
/// a message reads the same on both systems whatever the language of
/// Windows; the C runtime's own for a value without one here.
std::string LinuxMessage(int errorNumber);

}  // namespace zelbrin
