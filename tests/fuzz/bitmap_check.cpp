#include "tests/fuzz/bitmap_check.h"

#include <QImage>

#include "tests/fuzz/memory_file.h"
#include "ui/display_text.h"
#include "ui/thumbnail_cache.h"

namespace zelbrin::test_support {
namespace {

// The part of a sprite that the grid of a large window can show, as the
// painter asks for it.
constexpr QSize kShown(1600, 1200);

std::string ThumbnailFault(const Thumbnail& thumbnail, const std::string& path, size_t fileBytes) {
  if (thumbnail.Broken()) {
    if (!thumbnail.image.isNull()) return "a broken thumbnail holds a picture";
    if (!thumbnail.error.startsWith(DisplayText(path) + ": ")) {
      return "the reason \"" + thumbnail.error.toStdString() + "\" does not name the file";
    }
    return {};
  }
  if (thumbnail.image.isNull()) {
    return fileBytes == 0 ? ""
                          : "a file of " + std::to_string(fileBytes) +
                                " bytes gave neither a picture nor a reason";
  }
  const QSize size = thumbnail.image.size();
  if (size.width() > kShown.width() || size.height() > kShown.height()) {
    return "a picture of " + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
           " pixels, more than can show";
  }
  if (thumbnail.image.format() != QImage::Format_RGB32 &&
      thumbnail.image.format() != QImage::Format_ARGB32_Premultiplied) {
    return "a picture in format " + std::to_string(thumbnail.image.format());
  }
  return {};
}

}  // namespace

std::string CheckBitmapBytes(std::string_view bytes) {
  MemoryFile file(bytes);
  const std::string path = file.path();
  ThumbnailCache cache;
  const Thumbnail first = cache.Get(path, kShown);
  if (std::string fault = ThumbnailFault(first, path, bytes.size()); !fault.empty()) return fault;
  if (cache.Refresh(path, kShown)) return "a refresh of the unchanged file loaded it again";
  cache.Clear();
  // Pixels that the file never sets must not come from the memory that the
  // first picture freed.
  const Thumbnail& second = cache.Get(path, kShown);
  if (second.error != first.error) return "a second load gives another reason";
  if (second.image != first.image) return "a second load gives another picture";
  return {};
}

}  // namespace zelbrin::test_support
