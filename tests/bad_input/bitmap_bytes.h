#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelbrin::test_support {

/// The fields of a Windows bitmap's headers that bad files get wrong.
struct BitmapHeader {
  /// The info header's size: 12, the old OS/2 header with 16-bit sides;
  /// any other, the 40-byte Windows header cut or padded with zeros to it.
  uint32_t infoBytes = 40;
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
  const bool os2 = header.infoBytes == 12;
  std::string info;
  AppendLittleEndian(info, header.infoBytes, 4);
  AppendLittleEndian(info, uint32_t(header.width), os2 ? 2 : 4);
  AppendLittleEndian(info, uint32_t(header.height), os2 ? 2 : 4);
  AppendLittleEndian(info, 1, 2);
  AppendLittleEndian(info, header.bits, 2);
  if (!os2) {
    AppendLittleEndian(info, header.compression, 4);
    AppendLittleEndian(info, header.imageBytes != 0 ? header.imageBytes : pixels.size(), 4);
    AppendLittleEndian(info, 2835, 4);
    AppendLittleEndian(info, 2835, 4);
    AppendLittleEndian(info, header.colours, 4);
    AppendLittleEndian(info, 0, 4);
    info.resize(header.infoBytes, '\0');
  }
  const uint64_t headersBytes = 14 + info.size();
  const uint64_t pixelsAt =
      header.pixelsAt >= 0 ? uint64_t(header.pixelsAt) : headersBytes + palette.size();
  std::string bytes = "BM";
  AppendLittleEndian(bytes, headersBytes + palette.size() + pixels.size(), 4);
  AppendLittleEndian(bytes, 0, 4);
  AppendLittleEndian(bytes, pixelsAt, 4);
  return bytes + info + std::string(palette) + std::string(pixels);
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
