#include "platform/byte_scan.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zelbrin::byte_scan {
namespace {

// Every length up to three words and every position of the byte sought:
// the word-wise scans must see each byte, and nothing that is not there.
TEST(ByteScan, SeesEveryPositionOfEveryLength) {
  for (size_t length = 0; length <= 24; ++length) {
    std::string text(length, 'a');
    EXPECT_FALSE(HasAnyOf(text, ',', '"')) << length;
    EXPECT_FALSE(HasByteBelow(text, 27)) << length;
    for (size_t at = 0; at < length; ++at) {
      std::string with = text;
      with[at] = '"';
      EXPECT_TRUE(HasAnyOf(with, ',', '"')) << length << " " << at;
      with[at] = '\r';
      EXPECT_TRUE(HasByteBelow(with, 27)) << length << " " << at;
      with[at] = '\x80';
      EXPECT_FALSE(HasByteBelow(with, 27)) << length << " " << at;
      EXPECT_FALSE(HasAnyOf(with, ',', '"')) << length << " " << at;
    }
  }
}

// The first of two bytes at every place of every length, before a later
// one of either, and after bytes one above a sought one, which the
// word-wise test may mark wrongly when they stand above a sought byte.
TEST(ByteScan, FindsTheFirstOfTwoBytesAtEveryPlace) {
  for (size_t length = 0; length <= 24; ++length) {
    const std::string text(length, '$');  // '#' + 1
    EXPECT_EQ(FindFirstOf(text, '#', '\0'), length) << length;
    for (size_t at = 0; at < length; ++at) {
      for (const char sought : {'#', '\0'}) {
        std::string with = text;
        with[at] = sought;
        for (size_t later = at + 1; later < length; later += 3)
          with[later] = later % 2 ? '#' : '\0';
        EXPECT_EQ(FindFirstOf(with, '#', '\0'), at) << length << " " << at;
      }
    }
  }
}

// Every byte of a text takes part in its hash, at every length, and texts
// of different lengths that pad alike differ too.
TEST(ByteScan, WordHashTellsTextsApartByAnyByte) {
  std::set<uint64_t> hashes;
  size_t texts = 0;
  for (size_t length = 0; length <= 20; ++length) {
    const std::string text(length, 'a');
    hashes.insert(WordHash(text));
    ++texts;
    for (size_t at = 0; at < length; ++at) {
      for (const char other : {'b', '\x80', '\0'}) {
        std::string with = text;
        with[at] = other;
        hashes.insert(WordHash(with));
        ++texts;
      }
    }
  }
  EXPECT_EQ(hashes.size(), texts);
}

}  // namespace
}  // namespace zelbrin::byte_scan
