#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelbrin {

/// How many of a bitmap file's first bytes the functions below read; fewer
/// (a short file) are fine, more are ignored.
inline constexpr size_t kBitmapHeaderBytes = 38;

/// How many bytes the bitmap file that begins with `header` must hold, from
/// what its headers say: both headers, and the pixel data of an uncompressed,
/// bit-field or run-length encoded bitmap. 0 when the bytes do not begin with
/// the "BM" magic and the info header's size.
int64_t BitmapFileLength(std::string_view header);

/// The sides of a bitmap as its info header claims them, before any pixel
/// is read. A top-down bitmap's negative height, and a negative width, count
/// by their size.
struct BitmapSides {
  int64_t width = 0;
  int64_t height = 0;

  friend bool operator==(const BitmapSides&, const BitmapSides&) = default;
};

/// The sides that the bitmap file beginning with `header` claims; both 0
/// when the bytes do not begin with the "BM" magic and an info header that
/// holds them.
BitmapSides BitmapSidesOf(std::string_view header);

/// The bits per pixel that the bitmap file beginning with `header` claims;
/// 0 when the bytes do not begin with the "BM" magic and an info header
/// that holds them.
int BitmapBitsPerPixel(std::string_view header);

/// Whether the info header has one of the sizes that Windows and OS/2 bitmaps
/// use (12, 16, 40, 52, 56, 64, 108, 124 bytes).
bool HasKnownInfoHeader(std::string_view header);

/// Whether the bytes begin with the headers of a run-length encoded (RLE8 or
/// RLE4) bitmap.
bool IsRunLengthEncoded(std::string_view header);

}  // namespace zelbrin
