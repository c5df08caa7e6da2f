#include "platform/io_error.h"

namespace zelbrin {

IoError::IoError(const std::string& action, const NativePath& path, int errorNumber)
    : std::system_error(errorNumber, std::generic_category(), action + " " + path.Shown()),
      path_(path.Shown()) {}

}  // namespace zelbrin
