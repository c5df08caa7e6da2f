#pragma once

namespace zelbrin {

/// Makes the standard streams pass bytes through unchanged, where the
/// system's C runtime would otherwise turn LF into CR LF: reports are the
/// same bytes on every system. Call it before anything is written.
void UseBinaryStandardStreams();

}  // namespace zelbrin
