// Sprite bitmaps that are broken in every way a file can be, loaded the way
// the painter loads them (ThumbnailCache). None may crash, hang or make a
// picture beyond the size limit; each is drawn, or marked broken with its
// reason, or (only the empty file) draws nothing.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/bad_input/bitmap_bytes.h"
#include "tests/fuzz/bitmap_check.h"
#include "tests/temp_dir.h"
#include "ui/display_text.h"
#include "ui/thumbnail_cache.h"

namespace zelbrin::test_support {
namespace {

using namespace std::string_literals;

// The outcome of a file whose reason is not pinned down: the decoder's own
// words, or a picture with blank pixels where Qt fills in what is missing.
constexpr char kBrokenForAnyReason[] = "broken: *";
constexpr char kPictureOrBroken[] = "picture or broken";

std::string OutcomeOf(const Thumbnail& thumbnail, const std::string& path) {
  if (thumbnail.Broken()) {
    const QString prefix = DisplayText(path) + ": ";
    if (!thumbnail.error.startsWith(prefix))
      return "broken without the path: " + thumbnail.error.toStdString();
    return "broken: " + thumbnail.error.mid(prefix.size()).toStdString();
  }
  if (thumbnail.image.isNull()) return "nothing";
  return "picture " + std::to_string(thumbnail.image.width()) + " x " +
         std::to_string(thumbnail.image.height());
}

struct BadBitmap {
  const char* name;
  std::string bytes;
  std::string outcome;
};
void PrintTo(const BadBitmap& row, std::ostream* out) { *out << row.name; }

BitmapHeader With(void (*change)(BitmapHeader&)) {
  BitmapHeader header;
  change(header);
  return header;
}

const std::string kGood = BitmapFile({}, "", PlainPixels(24, 24, 24));
const std::string kGrey256 = GreyPalette(256);
const std::string kGrey16 = GreyPalette(16);
const BitmapHeader kRle8 = With([](BitmapHeader& h) {
  h.bits = 8;
  h.compression = 1;
});
const BitmapHeader kRle4 = With([](BitmapHeader& h) {
  h.bits = 4;
  h.compression = 2;
});
// RLE codes: a run is (count, value); 0,0 ends a row, 0,1 the bitmap, 0,2 moves
// by (dx, dy); 0,n (n > 2) starts n literal pixels.
std::string Rle(std::initializer_list<unsigned char> codes) { return {codes.begin(), codes.end()}; }

const BadBitmap kBadBitmaps[] = {
    {"Good", kGood, "picture 24 x 24"},
    {"Empty", "", "nothing"},
    {"HeadersOnly", kGood.substr(0, 54), "broken: truncated: 54 of 1782 bytes"},
    {"CutInThePixels", kGood.substr(0, 891), "broken: truncated: 891 of 1782 bytes"},
    {"CutInTheHeader", kGood.substr(0, 30), kBrokenForAnyReason},
    {"OnlyTheMagic", "BM", kBrokenForAnyReason},
    {"WrongMagic", "MB" + kGood.substr(2), "broken: not a Windows bitmap"},
    {"ZeroWidth", BitmapFile(With([](BitmapHeader& h) { h.width = 0; }), "", ""),
     kBrokenForAnyReason},
    {"ZeroHeight", BitmapFile(With([](BitmapHeader& h) { h.height = 0; }), "", ""),
     kBrokenForAnyReason},
    {"NegativeWidth",
     BitmapFile(With([](BitmapHeader& h) { h.width = -24; }), "", PlainPixels(24, 24, 24)),
     kBrokenForAnyReason},
    {"NegativeHeightIsTopDown",
     BitmapFile(With([](BitmapHeader& h) { h.height = -24; }), "", PlainPixels(24, 24, 24)),
     "picture 24 x 24"},
    {"LowestHeight",
     BitmapFile(With([](BitmapHeader& h) { h.height = INT32_MIN; }), "", PlainPixels(24, 1, 24)),
     kBrokenForAnyReason},
    {"HighestWidth",
     BitmapFile(With([](BitmapHeader& h) { h.width = INT32_MAX; }), "", PlainPixels(24, 1, 24)),
     kBrokenForAnyReason},
    {"Huge",
     BitmapFile(With([](BitmapHeader& h) { h.width = h.height = 5000; }), "",
                PlainPixels(24, 1, 24)),
     "broken: 5000 x 5000 pixels, more than 4096 x 4096"},
    {"OnePixelTooWide",
     BitmapFile(With([](BitmapHeader& h) {
                  h.width = 4097;
                  h.height = 1;
                }),
                "", PlainPixels(4097, 1, 24)),
     "broken: 4097 x 1 pixels, more than 4096 x 4096"},
    {"LargestFromATinyFile",
     BitmapFile(With([](BitmapHeader& h) {
                  h.width = h.height = 4096;
                  h.bits = 8;
                  h.compression = 1;
                }),
                kGrey256, Rle({0, 1})),
     "picture 4096 x 4096"},
    {"PaletteRunsPastTheEnd",
     BitmapFile(With([](BitmapHeader& h) { h.bits = 8; }), kGrey256, "").substr(0, 154),
     "broken: truncated: 154 of 1654 bytes"},
    {"PaletteClaimsMoreColoursThanThereAre",
     BitmapFile(With([](BitmapHeader& h) {
                  h.bits = 8;
                  h.colours = UINT32_MAX;
                }),
                kGrey256, PlainPixels(24, 24, 8)),
     kBrokenForAnyReason},
    {"PixelsBeyondTheEnd",
     BitmapFile(With([](BitmapHeader& h) { h.pixelsAt = INT32_MAX; }), "", PlainPixels(24, 24, 24)),
     "broken: truncated: 1782 of 2147485375 bytes"},
    {"RleClaimsMoreBytesThanThereAre",
     BitmapFile(With([](BitmapHeader& h) {
                  h.bits = 8;
                  h.compression = 1;
                  h.imageBytes = 4000;
                }),
                kGrey256, Rle({5, 1, 0, 1})),
     "broken: truncated: 1082 of 5078 bytes"},
    {"Rle8LiteralRunPastTheEnd", BitmapFile(kRle8, kGrey256, Rle({0, 255, 1, 2})),
     kBrokenForAnyReason},
    {"Rle4LiteralRunPastTheEnd", BitmapFile(kRle4, kGrey16, Rle({0, 255, 0x12, 0x34})),
     kPictureOrBroken},
    {"RleWithoutEndOfBitmap", BitmapFile(kRle8, kGrey256, Rle({5, 1, 5, 2})), kPictureOrBroken},
    {"Rle8RunPastTheRowEnd", BitmapFile(kRle8, kGrey256, Rle({255, 1, 255, 1, 255, 1, 0, 1})),
     kPictureOrBroken},
    {"Rle4RunPastTheRowEnd", BitmapFile(kRle4, kGrey16, Rle({255, 0x12, 255, 0x12, 0, 1})),
     kPictureOrBroken},
    {"RleMovesOutOfThePicture", BitmapFile(kRle8, kGrey256, Rle({0, 2, 255, 255, 5, 1, 0, 1})),
     kPictureOrBroken},
    {"RleWith24Bits",
     BitmapFile(With([](BitmapHeader& h) { h.compression = 1; }), "", PlainPixels(24, 24, 24)),
     kBrokenForAnyReason},
    {"SevenBitsAPixel",
     BitmapFile(With([](BitmapHeader& h) { h.bits = 7; }), "", PlainPixels(24, 24, 7)),
     kBrokenForAnyReason},
    {"UnknownCompression",
     BitmapFile(With([](BitmapHeader& h) { h.compression = 9; }), "", PlainPixels(24, 24, 24)),
     kBrokenForAnyReason},
    // The signature and the header chunk of a 24 x 24 PNG, its CRC left as zeros.
    {"PngNamedBmp", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x18\0\0\0\x18\x08\x02\0\0\0\0\0\0\0"s,
     "broken: not a Windows bitmap"},
    {"TextNamedBmp", "100#apple#\r\nnot a picture\r\n", "broken: not a Windows bitmap"},
    // A top-down bitmap reads a negative height; the limit holds all the same.
    {"TopDownTallerThanTheLimit",
     BitmapFile(With([](BitmapHeader& h) {
                  h.width = 8;
                  h.height = -5000;
                }),
                "", PlainPixels(8, 5000, 24)),
     "broken: 8 x 5000 pixels, more than 4096 x 4096"},
};

class BadBitmapTest : public ::testing::TestWithParam<BadBitmap> {
 protected:
  TempDir dir_;
};

TEST_P(BadBitmapTest, IsDrawnOrMarkedWithItsReason) {
  const BadBitmap& row = GetParam();
  const std::string path = dir_.Write("sprite.bmp", row.bytes);
  ThumbnailCache cache;
  const std::string outcome = OutcomeOf(cache.Get(path), path);
  if (row.outcome == kBrokenForAnyReason) {
    EXPECT_TRUE(outcome.starts_with("broken: ")) << outcome;
  } else if (row.outcome == kPictureOrBroken) {
    EXPECT_TRUE(outcome.starts_with("broken: ") || outcome.starts_with("picture ")) << outcome;
  } else {
    EXPECT_EQ(outcome, row.outcome);
  }
  // The promises that the fuzz target checks, for every row.
  EXPECT_EQ(CheckBitmapBytes(row.bytes), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, BadBitmapTest, ::testing::ValuesIn(kBadBitmaps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelbrin::test_support
