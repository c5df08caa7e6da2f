#include "platform/atomic_file.h"

namespace zelbrin {

std::string CrLfText(std::span<const std::string_view> lines) {
  size_t size = 0;
  for (std::string_view line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void ReplaceFileWithLines(const NativePath& path, std::span<const std::string_view> lines) {
  ReplaceFile(path, CrLfText(lines));
}

}  // namespace zelbrin
