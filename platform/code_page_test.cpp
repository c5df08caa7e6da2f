#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zelbrin {
namespace {

struct DecodeCase {
  CodePage codePage;
  std::string bytes;
  std::string utf8;  // U+FFFD for each sequence that is not valid
  bool valid;
};

// Bytes written by Python's codecs for the same texts.
class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesTheUtf8OfTheText) {
  const DecodeCase& c = GetParam();
  TextDecoder decoder(c.codePage);
  std::string out = "<";
  EXPECT_EQ(decoder.Decode(c.bytes, out), c.valid);
  EXPECT_EQ(out, "<" + c.utf8);
  EXPECT_EQ(decoder.IsValid(c.bytes), c.valid);
  // The upper case made in the same pass is the one of the text appended.
  std::string again = "<", upper = "<", expected = "<";
  EXPECT_EQ(decoder.Decode(c.bytes, again, &upper), c.valid);
  EXPECT_EQ(again, out);
  AppendUpperCase(c.utf8, expected);
  EXPECT_EQ(upper, expected);
}

// Decoders on many threads at once share one code page's tables, which
// they fill as they go: each gives what one decoder alone gives.
TEST(TextDecoderTest, DecodersOnManyThreadsAgree) {
  std::string pairs;
  for (unsigned lead = 0x81; lead < 0xFF; ++lead) {
    for (unsigned trail = 0x40; trail < 0xFF; ++trail) {
      pairs += static_cast<char>(lead);
      pairs += static_cast<char>(trail);
      pairs += ' ';
    }
  }
  std::vector<std::string> decoded(8);
  std::vector<std::thread> threads;
  threads.reserve(decoded.size());
  for (std::string& out : decoded) {
    threads.emplace_back([&pairs, &out] { TextDecoder(CodePage::kCp936).Decode(pairs, out); });
  }
  for (std::thread& thread : threads) thread.join();
  std::string alone;
  TextDecoder(CodePage::kCp936).Decode(pairs, alone);
  EXPECT_NE(alone.find("你"), std::string::npos);
  for (const std::string& out : decoded) EXPECT_EQ(out, alone);
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, DecodeTest,
    ::testing::Values(
        DecodeCase{CodePage::kCp1251, "\xc4\xf0\xe0\xea\xee\xed", "Дракон", true},
        DecodeCase{CodePage::kCp1251, "a\x98z", "a\xEF\xBF\xBDz", false},  // 0x98 is unassigned
        DecodeCase{CodePage::kCp1252, "\xc4pfel \x80", "Äpfel €", true},
        DecodeCase{CodePage::kCp1252, "\x81", "\xEF\xBF\xBD", false},
        // A trail byte of 0x5C is part of the character, not a '\'.
        DecodeCase{CodePage::kCp932, "\x83\x5c\x95\x5c\\x", "ソ表\\x", true},
        // A lead byte whose pair is not valid stands alone; the next byte
        // starts again.
        DecodeCase{CodePage::kCp932,
                   "a\x81\x7f"
                   "b\x81",
                   "a\xEF\xBF\xBD\x7f"
                   "b\xEF\xBF\xBD",
                   false},
        // Trail bytes that are ASCII letters belong to their character.
        DecodeCase{CodePage::kCp949, "\xb0\xa1\x81\x41\x81\x61", "가갂갵", true},
        DecodeCase{CodePage::kCp936, "\xc4\xe3\xba\xc3", "你好", true},
        DecodeCase{CodePage::kCp950, "\xa7\x41\xa6\x6e", "你好", true},
        DecodeCase{CodePage::kUtf8, "d\xc3\xa9j\xc3", "déj\xEF\xBF\xBD", false},
        DecodeCase{CodePage::kUtf8, "\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
                   false}));  // a surrogate is not UTF-8

TEST(CodePageNames, NamesAndAliasesIgnoreCase) {
  const struct {
    std::string_view name;
    std::optional<CodePage> codePage;
  } cases[] = {
      {"cp1251", CodePage::kCp1251},   {"CP1252", CodePage::kCp1252},
      {"Shift_JIS", CodePage::kCp932}, {"gbk", CodePage::kCp936},
      {"UHC", CodePage::kCp949},       {"big5", CodePage::kCp950},
      {"utf-8", CodePage::kUtf8},      {"utf8", std::nullopt},
      {"cp1250", std::nullopt},        {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CodePageNamed(c.name), c.codePage) << c.name;
  for (const CodePage codePage : kCodePages)
    EXPECT_EQ(CodePageNamed(CodePageName(codePage)), codePage);
}

TEST(UpperCaseTest, MapsOneCodePointToOneAsWindowsDoes) {
  const struct {
    std::string text, upper;
  } cases[] = {
      {"äpfel", "ÄPFEL"},
      {"дракон", "ДРАКОН"},
#ifndef _WIN32                 // Wine's upper case leaves the final sigma; Windows' maps it to Σ
      {"σοφία ς", "ΣΟΦΊΑ Σ"},  // final sigma too
#endif
      {"straße", "STRAßE"},              // no one-to-many mapping
      {"\xe2\x84\xaa", "\xe2\x84\xaa"},  // KELVIN SIGN is its own upper case
      {"ｱ가你", "ｱ가你"},                // no case
  };
  for (const auto& c : cases) {
    std::string out;
    AppendUpperCase(c.text, out);
    EXPECT_EQ(out, c.upper) << c.text;
  }
}

// A byte above 127 anywhere, in a whole word or in the bytes after it, makes
// a text not ASCII.
TEST(IsAsciiTest, FindsAHighByteAtAnyPlace) {
  for (size_t length = 0; length <= 17; ++length) {
    const std::string ascii(length, 'a');
    EXPECT_TRUE(IsAscii(ascii)) << length;
    for (size_t at = 0; at < length; ++at) {
      std::string text = ascii;
      text[at] = '\x80';
      EXPECT_FALSE(IsAscii(text)) << length << " " << at;
    }
  }
}

TEST(ComposedFormTest, ComposesWhatTheCodePointsAloneCannotSettle) {
  const struct {
    const char* text;
    const char* composed;
  } cases[] = {
      {"cafe\u0301", "caf\u00e9"},       // a combining mark after a starter
      {"caf\u00e9", "caf\u00e9"},        // composed already
      {"\u0438\u0306", "\u0439"},        // Cyrillic: й
      {"\u03b1\u0301", "\u03ac"},        // Greek: ά
      {"\u212b", "\u00c5"},              // a singleton: the Angstrom sign
      {"\u1100\u1161", "\uac00"},        // Hangul jamo compose by rule
      {"\uac00\u11a8", "\uac01"},        // a syllable and a final jamo
      {"\uac15_Sword", "\uac15_Sword"},  // precomposed syllables stay
      {"\u4e2d\u6587", "\u4e2d\u6587"},  // CJK ideographs stay
      {"cafe\xcc", "cafe\xcc"},          // not UTF-8: kept as it is
      {"\xb0\xa1"
       "e\u0301",
       "\xb0\xa1"
       "e\u0301"},
  };
  for (const auto& c : cases) EXPECT_EQ(ComposedForm(c.text), c.composed) << c.text;
}

}  // namespace
}  // namespace zelbrin
