#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace zelbrin {

void UseBinaryStandardStreams() {
  // The C runtime's text mode would add a CR before every LF and end input
  // at a byte 26: reports are the same bytes as on every other system.
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace zelbrin
