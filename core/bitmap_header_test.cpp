#include "core/bitmap_header.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/bad_input/bitmap_bytes.h"

namespace zelbrin {
namespace {

using test_support::BitmapFile;
using test_support::GreyPalette;
using test_support::PlainPixels;

// What the rules make of a file's first bytes.
struct HeaderCase {
  const char* name;
  std::string bytes;
  int64_t length;  // BitmapFileLength
  bool known;      // HasKnownInfoHeader
  bool runLength;  // IsRunLengthEncoded
};
void PrintTo(const HeaderCase& row, std::ostream* out) { *out << row.name; }

std::string WithInfoSize(std::string bytes, uint32_t size) {
  std::string field;
  test_support::AppendLittleEndian(field, size, 4);
  return bytes.replace(14, 4, field);
}

const std::string kGood = BitmapFile({}, "", PlainPixels(24, 24, 24));  // 54 + 24 rows of 72 bytes
const std::string kRle8 =
    BitmapFile({.bits = 8, .compression = 1, .imageBytes = 4000}, GreyPalette(256), "");
// An OS/2 bitmap has no compression field; its pixels stand where a Windows
// header keeps it, here reading as RLE8.
const std::string kOs2PixelsLikeRle8 = [] {
  std::string pixels = PlainPixels(24, 24, 24, '\0');
  pixels[4] = 1;
  return BitmapFile({.infoBytes = 12}, "", pixels);
}();

const HeaderCase kCases[] = {
    // Uncompressed and bit-field pixels: rows padded to 4 bytes, from the pixel offset.
    {"Uncompressed", kGood, 1782, true, false},
    {"RowsPaddedToFourBytes",
     BitmapFile({.width = 5, .height = 3, .bits = 8}, GreyPalette(256), ""), 1078 + 3 * 8, true,
     false},
    {"NegativeHeightIsTopDown", BitmapFile({.height = -24}, "", ""), 1782, true, false},
    {"NegativeWidth", BitmapFile({.width = -24}, "", ""), 1782, true, false},
    {"BitFields",
     BitmapFile({.width = 2, .height = 2, .bits = 32, .compression = 3, .pixelsAt = 66}, "", ""),
     66 + 2 * 8, true, false},
    {"AlphaBitFields",
     BitmapFile({.width = 3, .height = 1, .bits = 16, .compression = 6, .pixelsAt = 70}, "", ""),
     70 + 8, true, false},
    // Run-length pixels: the image size from the pixel offset, whatever the sides.
    {"Rle8",
     BitmapFile({.width = 4096, .height = 4096, .bits = 8, .compression = 1, .imageBytes = 4000},
                GreyPalette(256), ""),
     1078 + 4000, true, true},
    {"Rle4",
     BitmapFile({.width = 4096, .height = 4096, .bits = 4, .compression = 2, .imageBytes = 10},
                GreyPalette(16), ""),
     54 + 64 + 10, true, true},
    {"UnknownCompressionNeedsTheHeadersOnly",
     BitmapFile({.compression = 4, .pixelsAt = 1000}, "", ""), 54, true, false},
    // However early the pixels are said to start, the headers are there in full.
    {"RleEndsNoEarlierThanTheHeaders",
     BitmapFile({.bits = 8, .compression = 1, .pixelsAt = 0}, "", ""), 54, true, true},
    {"PixelsEndNoEarlierThanTheHeaders",
     BitmapFile({.infoBytes = 124, .width = 1, .height = 1, .bits = 8, .pixelsAt = 0}, "", ""), 138,
     true, false},
    // Each kind of info header; the longer Windows ones read as the 40-byte one.
    {"Info52", BitmapFile({.infoBytes = 52}, "", ""), 66 + 1728, true, false},
    {"Info56", BitmapFile({.infoBytes = 56}, "", ""), 70 + 1728, true, false},
    {"Info64", BitmapFile({.infoBytes = 64}, "", ""), 78 + 1728, true, false},
    {"Info108", BitmapFile({.infoBytes = 108}, "", ""), 122 + 1728, true, false},
    {"Info124",
     BitmapFile({.infoBytes = 124, .bits = 8, .compression = 1, .imageBytes = 9}, "", ""), 138 + 9,
     true, true},
    {"Info100IsUnknown", BitmapFile({.infoBytes = 100}, "", ""), 114 + 1728, false, false},
    {"Info20IsUnknown", BitmapFile({.infoBytes = 20}, "", ""), 34, false, false},
    {"Info16NeedsItselfOnly", BitmapFile({.infoBytes = 16}, "", ""), 30, true, false},
    {"Os2", kOs2PixelsLikeRle8, 26 + 1728, true, false},
    {"Os2SidesAreUnsigned",
     BitmapFile({.infoBytes = 12, .width = 1, .height = -1, .bits = 8}, "", ""), 26 + 65535 * 4,
     true, false},
    {"Os2CutInTheHeader", kOs2PixelsLikeRle8.substr(0, 24), 26, true, false},
    // Too few bytes, or not a bitmap.
    {"CutInTheInfoHeader", kGood.substr(0, 30), 54, true, false},
    {"CutBeforeTheImageSize", kRle8.substr(0, 34), 54, true, true},
    {"CutInTheCompression", kRle8.substr(0, 33), 54, true, false},
    {"CutInTheInfoSize", kGood.substr(0, 17), 0, false, false},
    {"Empty", "", 0, false, false},
    // The info size alone does not make a bitmap: the decoder checks the magic.
    {"NotBmMagic", "MB" + kRle8.substr(2), 0, true, false},
    // Sides and depths past what the painter accepts, and offsets past 32 bits.
    {"LargestSidesCounted", BitmapFile({.width = 65536, .height = -65536, .bits = 64}, "", ""),
     54 + int64_t(65536) * 65536 * 8, true, false},
    {"WidthPastTheGuard", BitmapFile({.width = 65537, .height = 1}, "", ""), 54, true, false},
    {"HeightPastTheGuard", BitmapFile({.width = 1, .height = -65537}, "", ""), 54, true, false},
    {"LowestHeight", BitmapFile({.height = INT32_MIN}, "", ""), 54, true, false},
    {"DepthPastTheGuard", BitmapFile({.bits = 65}, "", ""), 54, true, false},
    {"PixelsAtTheLastOffset", BitmapFile({.pixelsAt = UINT32_MAX}, "", ""),
     int64_t(UINT32_MAX) + 1728, true, false},
    {"LargestInfoSize", WithInfoSize(kGood, UINT32_MAX), 14 + int64_t(UINT32_MAX), false, false},
};

class BitmapHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(BitmapHeaderTest, RulesReadTheFirstBytes) {
  const HeaderCase& row = GetParam();
  // What the painter peeks, and the whole file: bytes past the headers change nothing.
  for (const std::string_view header :
       {std::string_view(row.bytes).substr(0, kBitmapHeaderBytes), std::string_view(row.bytes)}) {
    SCOPED_TRACE(header.size());
    EXPECT_EQ(BitmapFileLength(header), row.length);
    EXPECT_EQ(HasKnownInfoHeader(header), row.known);
    EXPECT_EQ(IsRunLengthEncoded(header), row.runLength);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapHeaderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The sides that the painter's size limit weighs, read before any pixel.
struct SidesCase {
  const char* name;
  std::string bytes;
  BitmapSides sides;
};
void PrintTo(const SidesCase& row, std::ostream* out) { *out << row.name; }

const SidesCase kSidesCases[] = {
    {"Windows", kGood, {24, 24}},
    {"TopDownCountsByItsSize", BitmapFile({.width = 3, .height = -5}, "", ""), {3, 5}},
    {"NegativeWidthCountsByItsSize", BitmapFile({.width = -3, .height = 5}, "", ""), {3, 5}},
    {"LowestHeight", BitmapFile({.width = 1, .height = INT32_MIN}, "", ""), {1, 2147483648}},
    {"TwoBillionSquare",
     BitmapFile({.width = 2000000000, .height = 2000000000}, "", ""),
     {2000000000, 2000000000}},
    {"Os2SidesAreUnsigned",
     BitmapFile({.infoBytes = 12, .width = 1, .height = -1}, "", ""),
     {1, 65535}},
    {"CutInTheSides", kGood.substr(0, 25), {}},
    {"UnknownLayout", BitmapFile({.infoBytes = 20}, "", ""), {}},
    {"NotBmMagic", "MB" + kGood.substr(2), {}},
};

class BitmapSidesTest : public ::testing::TestWithParam<SidesCase> {};

TEST_P(BitmapSidesTest, ReadFromTheInfoHeader) {
  const SidesCase& row = GetParam();
  const BitmapSides sides =
      BitmapSidesOf(std::string_view(row.bytes).substr(0, kBitmapHeaderBytes));
  EXPECT_EQ(sides.width, row.sides.width);
  EXPECT_EQ(sides.height, row.sides.height);
}

TEST(BitmapBitsPerPixelTest, ReadFromEitherInfoHeader) {
  EXPECT_EQ(BitmapBitsPerPixel(kGood), 24);
  EXPECT_EQ(BitmapBitsPerPixel(BitmapFile({.infoBytes = 12, .bits = 4}, "", "")), 4);
  EXPECT_EQ(BitmapBitsPerPixel(kGood.substr(0, 25)), 0);
  EXPECT_EQ(BitmapBitsPerPixel("MB" + kGood.substr(2)), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapSidesTest, ::testing::ValuesIn(kSidesCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelbrin
