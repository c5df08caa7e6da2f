#include "core/bitmap_header.h"

#include <algorithm>
#include <cstdlib>

namespace zelbrin {
namespace {

// Where the fields that these rules read stand in the file: the 14-byte file
// header, then the info header, whose layout from byte 18 on depends on its size.
constexpr size_t kPixelsAtOffset = 10, kInfoSizeOffset = 14, kFileHeaderBytes = 14;
constexpr size_t kCompressionOffset = 30, kImageSizeOffset = 34;
constexpr uint32_t kOs2InfoSize = 12, kWindowsInfoSize = 40;
constexpr uint32_t kUncompressed = 0, kRunLength8 = 1, kRunLength4 = 2, kBitFields = 3,
                   kAlphaBitFields = 6;

uint32_t LittleEndianAt(std::string_view bytes, size_t offset, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[offset + i]);
  return value;
}

bool IsRunLength(uint32_t compression) {
  return compression == kRunLength8 || compression == kRunLength4;
}

// The fields of the info header that these rules read; `parsed` is false
// when the bytes are no bitmap's or end before the sides.
struct InfoFields {
  bool parsed = false;
  int64_t pixelsAt = 0, headerEnd = 0;
  int64_t width = 0, height = 0, bits = 0;
  uint32_t compression = kUncompressed, imageSize = 0;
};

InfoFields ReadInfoFields(std::string_view header) {
  InfoFields fields;
  if (header.size() < kInfoSizeOffset + 4 || !header.starts_with("BM")) return fields;
  fields.pixelsAt = LittleEndianAt(header, kPixelsAtOffset, 4);
  const int64_t infoSize = LittleEndianAt(header, kInfoSizeOffset, 4);
  // However odd the header, the file holds at least all of it; one cut
  // short inside it would be decoded from memory the file never filled.
  fields.headerEnd = int64_t{kFileHeaderBytes} + infoSize;
  // The old OS/2 header: unsigned 16-bit sides.
  if (infoSize == kOs2InfoSize && header.size() >= 26) {
    fields.width = LittleEndianAt(header, 18, 2);
    fields.height = LittleEndianAt(header, 20, 2);
    fields.bits = LittleEndianAt(header, 24, 2);
    fields.parsed = true;
  } else if (infoSize >= kWindowsInfoSize && header.size() >= kImageSizeOffset + 4) {
    fields.width = int32_t(LittleEndianAt(header, 18, 4));
    fields.height = int32_t(LittleEndianAt(header, 22, 4));  // negative: stored top-down
    fields.bits = LittleEndianAt(header, 28, 2);
    fields.compression = LittleEndianAt(header, kCompressionOffset, 4);
    fields.imageSize = LittleEndianAt(header, kImageSizeOffset, 4);
    fields.parsed = true;
  }
  return fields;
}

}  // namespace

int64_t BitmapFileLength(std::string_view header) {
  const InfoFields fields = ReadInfoFields(header);
  if (!fields.parsed) return fields.headerEnd;
  const int64_t width = std::abs(fields.width), height = std::abs(fields.height);
  const int64_t headerEnd = fields.headerEnd;
  // Sizes past the painter's limit are refused on their own; here they would
  // only overflow the arithmetic.
  if (width > 65536 || height > 65536 || fields.bits > 64) return headerEnd;
  const uint32_t compression = fields.compression;
  if (compression == kUncompressed || compression == kBitFields || compression == kAlphaBitFields) {
    const int64_t rowBytes = (width * fields.bits + 31) / 32 * 4;  // rows are padded to 4 bytes
    return std::max(headerEnd, fields.pixelsAt + rowBytes * height);
  }
  if (IsRunLength(compression)) return std::max(headerEnd, fields.pixelsAt + fields.imageSize);
  return headerEnd;
}

BitmapSides BitmapSidesOf(std::string_view header) {
  const InfoFields fields = ReadInfoFields(header);
  if (!fields.parsed) return {};
  return {std::abs(fields.width), std::abs(fields.height)};
}

int BitmapBitsPerPixel(std::string_view header) {
  const InfoFields fields = ReadInfoFields(header);
  return fields.parsed ? int(fields.bits) : 0;
}

bool HasKnownInfoHeader(std::string_view header) {
  if (header.size() < kInfoSizeOffset + 4) return false;
  switch (LittleEndianAt(header, kInfoSizeOffset, 4)) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124: return true;
    default: return false;
  }
}

bool IsRunLengthEncoded(std::string_view header) {
  if (header.size() < kCompressionOffset + 4 || !header.starts_with("BM") ||
      LittleEndianAt(header, kInfoSizeOffset, 4) < kWindowsInfoSize) {
    return false;
  }
  return IsRunLength(LittleEndianAt(header, kCompressionOffset, 4));
}

}  // namespace zelbrin
