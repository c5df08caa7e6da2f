#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelbrin::test_support {

/// The fields of a Windows bitmap's headers (the 40-byte info header) that
/// bad files get wrong.
struct BitmapHeader {
  int32_t width = 24;
  int32_t height = 24;
  uint16_t bits = 24;
  uint32_t compression = 0;  ///< 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  uint32_t colours = 0;      ///< palette entries; 0: as many as the depth has
  uint32_t imageBytes = 0;   ///< the pixel data's size; 0: as given
  int64_t pixelsAt = -1;     ///< offset of the pixel data; -1: right after the palette
};

inline void AppendLittleEndian(std::string& bytes, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xff);
}

/// A bitmap file: the two headers, `palette` and `pixels`, as they are.
inline std::string BitmapFile(const BitmapHeader& header, std::string_view palette,
                              std::string_view pixels) {
  constexpr uint32_t kHeadersBytes = 14 + 40;
  const uint64_t pixelsAt =
      header.pixelsAt >= 0 ? uint64_t(header.pixelsAt) : kHeadersBytes + palette.size();
  std::string bytes = "BM";
  AppendLittleEndian(bytes, kHeadersBytes + palette.size() + pixels.size(), 4);
  AppendLittleEndian(bytes, 0, 4);
  AppendLittleEndian(bytes, pixelsAt, 4);
  AppendLittleEndian(bytes, 40, 4);
  AppendLittleEndian(bytes, uint32_t(header.width), 4);
  AppendLittleEndian(bytes, uint32_t(header.height), 4);
  AppendLittleEndian(bytes, 1, 2);
  AppendLittleEndian(bytes, header.bits, 2);
  AppendLittleEndian(bytes, header.compression, 4);
  AppendLittleEndian(bytes, header.imageBytes != 0 ? header.imageBytes : pixels.size(), 4);
  AppendLittleEndian(bytes, 2835, 4);
  AppendLittleEndian(bytes, 2835, 4);
  AppendLittleEndian(bytes, header.colours, 4);
  AppendLittleEndian(bytes, 0, 4);
  return bytes + std::string(palette) + std::string(pixels);
}

/// A palette of `count` entries (blue, green, red, 0), in grey steps.
inline std::string GreyPalette(int count) {
  std::string palette;
  for (int i = 0; i < count; ++i) {
    const char grey = static_cast<char>(i * 255 / (count > 1 ? count - 1 : 1));
    palette += {grey, grey, grey, '\0'};
  }
  return palette;
}

/// Bottom-up rows of `width` x `height` pixels of `bits` each, every row
/// padded to 4 bytes, all bytes `fill`.
inline std::string PlainPixels(int width, int height, int bits, char fill = '\x55') {
  const size_t rowBytes = (size_t(width) * bits + 31) / 32 * 4;
  return std::string(rowBytes * height, fill);
}

}  // namespace zelbrin::test_support
