#include "platform/standard_streams.h"

namespace zelbrin {

// POSIX streams are binary already.
void UseBinaryStandardStreams() {}

}  // namespace zelbrin
