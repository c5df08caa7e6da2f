#include "platform/io_error.h"

namespace zelbrin {

IoError::IoError(const std::string& action, std::string path, int errorNumber)
    : std::system_error(errorNumber, std::generic_category(), action + " " + path),
      path_(std::move(path)) {}

}  // namespace zelbrin
