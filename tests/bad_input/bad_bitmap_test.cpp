// Sprite bitmaps that are broken in every way a file can be, loaded the way
// the painter loads them (ThumbnailCache). None may crash, hang or make a
// picture beyond the size limit; each is drawn, or marked broken with its
// reason, or (only the empty file) draws nothing.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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
    // The limit weighs pixels, not sides: a long strip loads.
    {"Huge",
     BitmapFile(With([](BitmapHeader& h) { h.width = h.height = 10000; }), "",
                PlainPixels(24, 1, 24)),
     "broken: too large: 10000 x 10000 pixels, more than 67108864 in all"},
    {"TwoBillionSquare",
     BitmapFile(With([](BitmapHeader& h) { h.width = h.height = 2000000000; }), "",
                PlainPixels(24, 1, 24)),
     "broken: too large: 2000000000 x 2000000000 pixels, more than 67108864 in all"},
    {"OnePixelTooMany",
     BitmapFile(With([](BitmapHeader& h) {
                  h.width = 8192;
                  h.height = 8193;
                  h.bits = 8;
                  h.compression = 1;
                }),
                kGrey256, Rle({0, 1})),
     "broken: too large: 8192 x 8193 pixels, more than 67108864 in all"},
    {"LongStrip",
     BitmapFile(With([](BitmapHeader& h) {
                  h.width = 30000;
                  h.height = 1;
                }),
                "", PlainPixels(30000, 1, 24)),
     "picture 30000 x 1"},
    // Past the 128 MiB that the cache once held in all.
    {"LargestFromATinyFile",
     BitmapFile(With([](BitmapHeader& h) {
                  h.width = h.height = 8192;
                  h.bits = 8;
                  h.compression = 1;
                }),
                kGrey256, Rle({0, 1})),
     "picture 8192 x 8192"},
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
                  h.height = -8388609;
                }),
                "", PlainPixels(8, 1, 24)),
     "broken: too large: 8 x 8388609 pixels, more than 67108864 in all"},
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

// A run-length stream that sets only some pixels: the others are palette
// index 0 on every load, whatever the memory that the picture is made in held.
struct PartlySetBitmap {
  const char* name;
  BitmapHeader header;
  std::string codes;
  std::vector<std::string> rows;  ///< top down, a hex digit a pixel: its palette index
};
void PrintTo(const PartlySetBitmap& row, std::ostream* out) { *out << row.name; }

// Index 0 red, the others grey steps: told apart from each other and from
// what a used heap or the decoder's fallback (black) would give.
QColor PaletteColour(int index) {
  return index == 0 ? QColor(255, 0, 0) : QColor(index * 15, index * 15, index * 15);
}
std::string Palette(int count) {
  std::string palette;
  for (int i = 0; i < count; ++i) {
    const QColor c = PaletteColour(i);
    palette += {char(c.blue()), char(c.green()), char(c.red()), '\0'};
  }
  return palette;
}

// Leaves freed blocks of `bytes`, all 0xBE, for the next allocations of that
// size to take, as a heap that has been used does.
void DirtyTheHeap(size_t bytes) {
  std::vector<std::unique_ptr<char[]>> blocks(64);
  for (auto& block : blocks) {
    block = std::make_unique<char[]>(bytes);
    std::memset(block.get(), 0xBE, bytes);
  }
}

BitmapHeader Sized(const BitmapHeader& kind, int width, int height) {
  BitmapHeader header = kind;
  header.width = width;
  header.height = height;
  return header;
}

const PartlySetBitmap kPartlySetBitmaps[] = {
    {"Rle8EndsAtOnce",
     Sized(kRle8, 8, 6),
     Rle({0, 1}),
     {"00000000", "00000000", "00000000", "00000000", "00000000", "00000000"}},
    {"Rle8EndsAfterShortRows",
     Sized(kRle8, 8, 6),
     Rle({3, 5, 0, 0, 2, 7, 0, 1}),
     {"00000000", "00000000", "00000000", "00000000", "77000000", "55500000"}},
    {"Rle8SkipsWithADelta",
     Sized(kRle8, 8, 6),
     Rle({2, 9, 0, 2, 3, 1, 1, 4, 0, 1}),
     {"00000000", "00000000", "00000000", "00000000", "00000400", "99000000"}},
    {"Rle8WithoutEndOfBitmap",
     Sized(kRle8, 8, 6),
     Rle({4, 3}),
     {"00000000", "00000000", "00000000", "00000000", "00000000", "33330000"}},
    {"Rle4EndsAtOnce",
     Sized(kRle4, 8, 6),
     Rle({0, 1}),
     {"00000000", "00000000", "00000000", "00000000", "00000000", "00000000"}},
    {"Rle4EndsAfterAShortRow",
     Sized(kRle4, 8, 6),
     Rle({3, 0x12, 0, 1}),
     {"00000000", "00000000", "00000000", "00000000", "00000000", "12100000"}},
};

class PartlySetBitmapTest : public ::testing::TestWithParam<PartlySetBitmap> {
 protected:
  TempDir dir_;
};

TEST_P(PartlySetBitmapTest, UnsetPixelsAreIndexZero) {
  const PartlySetBitmap& row = GetParam();
  const std::string path =
      dir_.Write("sprite.bmp", BitmapFile(row.header, Palette(1 << row.header.bits), row.codes));
  const size_t imageBytes = size_t((row.header.width + 3) / 4 * 4) * size_t(row.header.height);
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    DirtyTheHeap(imageBytes);
    ThumbnailCache cache;
    const QImage image = cache.Get(path).image;
    ASSERT_EQ(image.size(), QSize(row.header.width, row.header.height));
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const int index = std::stoi(row.rows[size_t(y)].substr(size_t(x), 1), nullptr, 16);
        ASSERT_EQ(image.pixel(x, y), PaletteColour(index).rgb()) << "pixel " << x << ", " << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PartlySetBitmapTest, ::testing::ValuesIn(kPartlySetBitmaps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelbrin::test_support
