#include "tests/fuzz/bitmap_check.h"

#include <QImage>

#include <cstdint>

#include "tests/fuzz/memory_file.h"
#include "ui/display_text.h"
#include "ui/thumbnail_cache.h"

namespace zelbrin::test_support {
namespace {

int64_t LittleEndian(std::string_view bytes, size_t at, int width) {
  uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + i]);
  return int64_t(value);
}

// Whether the bytes begin with a header of a run-length encoded bitmap.
bool IsRunLengthEncoded(std::string_view bytes) {
  if (bytes.size() < 34 || !bytes.starts_with("BM") || LittleEndian(bytes, 14, 4) < 40) return false;
  const int64_t compression = LittleEndian(bytes, 30, 4);
  return compression == 1 || compression == 2;
}

std::string ThumbnailFault(const Thumbnail& thumbnail, const std::string& path, size_t fileBytes) {
  if (thumbnail.Broken()) {
    if (!thumbnail.Image.isNull()) return "a broken thumbnail holds a picture";
    if (!thumbnail.Error.startsWith(DisplayText(path) + ": ")) {
      return "the reason \"" + thumbnail.Error.toStdString() + "\" does not name the file";
    }
    return {};
  }
  if (thumbnail.Image.isNull()) {
    return fileBytes == 0 ? "" : "a file of " + std::to_string(fileBytes) + " bytes gave neither a picture nor a reason";
  }
  const QSize size = thumbnail.Image.size();
  if (size.width() > ThumbnailCache::MaxSide || size.height() > ThumbnailCache::MaxSide) {
    return "a picture of " + std::to_string(size.width()) + " x " + std::to_string(size.height()) + " pixels";
  }
  if (thumbnail.Image.format() != QImage::Format_RGB32 &&
      thumbnail.Image.format() != QImage::Format_ARGB32_Premultiplied) {
    return "a picture in format " + std::to_string(thumbnail.Image.format());
  }
  return {};
}

}  // namespace

std::string CheckBitmapBytes(std::string_view bytes) {
  MemoryFile file(bytes);
  const std::string path = file.path();
  ThumbnailCache cache;
  const Thumbnail first = cache.Get(path);
  if (std::string fault = ThumbnailFault(first, path, bytes.size()); !fault.empty()) return fault;
  if (cache.Refresh(path)) return "a refresh of the unchanged file loaded it again";
  cache.Clear();
  const Thumbnail& second = cache.Get(path);
  if (second.Error != first.Error) return "a second load gives another reason";
  // Qt's decoder leaves the pixels that a run-length stream does not reach
  // as the allocator gave them, so those pictures may differ from load to load.
  if (second.Image != first.Image && !IsRunLengthEncoded(bytes)) return "a second load gives another picture";
  return {};
}

}  // namespace zelbrin::test_support
