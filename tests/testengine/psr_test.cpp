/*
 * Checks the PSR parser against tables of accepted and rejected texts, and checks the writer's
 * output and its round trip. Each good case lists the exact keys it should give. Each bad case
 * gives the first error as LINE:COL with 1-based byte columns and requires that no keys come back.
 * The writer tests compare one canonical text, then parse a full 65536-key store back to the same
 * keys.
 */
#include "psr.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace testengine {
namespace {

// Builds the long lines for the word-limit cases.
std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct GoodCase {
  std::string name;
  std::string text;
  PsrKeys expected;
  friend void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<GoodCase> GoodCases() {
  // Keys and words are hex of one to four digits, compared by value, so "&8" is key 0x0008; a
  // comment starts with two slashes anywhere on a line and may hold any byte but NUL or a lone CR.
  return {
      {"EmptyFile", "", {}},
      {"CommentsAndBlankLines", "// top\n\n   \n\t// indented\n&1 = 2\n", {{0x0001, {0x0002}}}},
      {"Crlf",
       "// c\r\n&0108 = 6154\r\n\r\n&0001 = 1\r\n",
       {{0x0001, {0x0001}}, {0x0108, {0x6154}}}},
      {"BomAtStart", "\xEF\xBB\xBF&0108 = 6154\n", {{0x0108, {0x6154}}}},
      {"TabsAndSpaces", "\t&0108\t=\t6154 \t 7672\t \n", {{0x0108, {0x6154, 0x7672}}}},
      {"NoSpaces", "&1=2\n", {{0x0001, {0x0002}}}},
      {"UpperAndLowerHex", "&ABcd = FfFf 0a0B\n", {{0xabcd, {0xffff, 0x0a0b}}}},
      {"ShortDigits", "&8 = 1 22 333\n", {{0x0008, {0x0001, 0x0022, 0x0333}}}},
      {"EmptyValue", "&0108 =\n&0109 =   // nothing\n", {{0x0108, {}}, {0x0109, {}}}},
      {"TrailingComment",
       "&0108 = 6154 // name\n&0109 = 1// tight\n",
       {{0x0108, {0x6154}}, {0x0109, {0x0001}}}},
      {"LastLineWithoutLineEnd", "&0108 = 6154", {{0x0108, {0x6154}}}},
      {"AnyBytesInComments", "// caf\xC3\xA9 \xEF\xBB\xBF & = ?\n&1 = 2\n", {{0x0001, {0x0002}}}},
      {"MostWords",
       "&1 =" + Repeat(" 7", kMaxWordsPerKey) + "\n",
       {{0x0001, std::vector<uint16_t>(kMaxWordsPerKey, 7)}}},
  };
}

class PsrGoodInput : public ::testing::TestWithParam<GoodCase> {};

TEST_P(PsrGoodInput, ParsesToExpectedKeys) {
  const ParseResult result = ParsePsr(GetParam().text);
  // gtest evaluates the streamed message only when the assertion fails, so *result.error is
  // dereferenced only when an error is set.
  ASSERT_FALSE(result.error) << FormatError(*result.error);
  EXPECT_EQ(result.keys, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Psr, PsrGoodInput, ::testing::ValuesIn(GoodCases()),
                         [](const auto& info) { return info.param.name; });

struct BadCase {
  std::string name;
  std::string text;
  std::string expected;  // LINE:COL: message
  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<BadCase> BadCases() {
  // With 4096 words allowed, as the expected message states, the word one past the limit is the
  // 4097th, which starts at column 4 + 2 × 4097 = 8198.
  const std::size_t one_word_too_many = kMaxWordsPerKey + 1;
  // "&1 =" then " 0" per word: word k starts at column 4 + 2k.
  const std::string too_many_column = std::to_string(4 + 2 * one_word_too_many);
  return {
      {"MissingEquals", "&0108 6154\n", "1:7: expected '='"},
      {"MissingEqualsAtLineEnd", "// c\n&0108\n", "2:6: expected '='"},
      {"MissingKey", "& = 1\n", "1:2: expected hex key after '&'"},
      {"KeyTooLong", "&01080 = 1\n", "1:6: more than 4 hex digits"},
      {"WordTooLong", "&0108 = 6154 76720\n", "1:18: more than 4 hex digits"},
      {"StrayCharacterAmongWords", "&0108 = 6154 x\n", "1:14: unexpected character 'x'"},
      {"StrayCharacterInWord", "&0108 = 61g4\n", "1:11: unexpected character 'g'"},
      {"CommaBetweenWords", "&0108 = 6154,7672\n", "1:13: unexpected character ','"},
      {"LineWithoutAmpersand", "0108 = 6154\n", "1:1: unexpected character '0'"},
      {"SingleSlash", "&1 = 2 / c\n", "1:8: unexpected character '/'"},
      {"NonAsciiOutsideComment", "&1 = 2 \xC3\xA9\n", "1:8: unexpected byte 0xc3"},
      {"NulAmongWords", std::string("&1 = 2\0\n", 8), "1:7: NUL byte"},
      {"NulInComment", std::string("&1 = 2\n// a\0b\n", 14), "2:5: NUL byte"},
      {"NulWhereEqualsBelongs", std::string("&1\0= 2\n", 7), "1:3: NUL byte"},
      {"DuplicateKey", "&0108 = 1\n&108 = 2\n", "2:1: duplicate key 0108"},
      {"TooManyWords", "&1 =" + Repeat(" 0", one_word_too_many) + "\n",
       "1:" + too_many_column + ": more than 4096 words"},
      {"BomNotAtStart", "&1 = 2\n\xEF\xBB\xBF&2 = 3\n", "2:1: BOM not at start of file"},
      {"SecondBom", "\xEF\xBB\xBF\xEF\xBB\xBF&1 = 2\n", "1:1: BOM not at start of file"},
      {"LoneCr", "&1 = 2\r&2 = 3\n", "1:7: CR without LF"},
      {"LoneCrAtEndOfFile", "&1 = 2\r", "1:7: CR without LF"},
      {"LoneCrInComment", "// a\rb\n", "1:5: CR without LF"},
      {"FirstErrorWins", "&1 = 2\n&1 = x\n&zz\n", "2:1: duplicate key 0001"},
  };
}

class PsrBadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(PsrBadInput, ReportsFirstErrorAndRejectsWholeFile) {
  const ParseResult result = ParsePsr(GetParam().text);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(FormatError(*result.error), GetParam().expected);
  // Keys parsed before the error are discarded too: the whole file is rejected.
  EXPECT_TRUE(result.keys.empty());
}

INSTANTIATE_TEST_SUITE_P(Psr, PsrBadInput, ::testing::ValuesIn(BadCases()),
                         [](const auto& info) { return info.param.name; });

TEST(PsrWriter, WritesOneCanonicalLinePerKeyInKeyOrder) {
  // An empty value is written as "&0001 =" with no trailing space, and words as four lowercase hex
  // digits padded with zeros; lines come out in key order whatever order the keys were given in.
  const PsrKeys keys = {{0x0108, {0x6154, 0x00ab}}, {0x0001, {}}, {0xffff, {0xffff}}};
  EXPECT_EQ(WritePsr(keys), "&0001 =\n&0108 = 6154 00ab\n&ffff = ffff\n");
}

TEST(PsrWriter, WrittenKeysParseBackUnchanged) {
  // Every key, as many as a benchmark store holds, plus the edges of a value.
  PsrKeys keys;
  // A uint32_t counter, because a 16-bit one could never pass 0xffff and the loop would not end.
  for (uint32_t key = 0; key <= 0xffff; ++key) {
    std::vector<uint16_t>& words = keys[static_cast<uint16_t>(key)];
    // The cast keeps the low 16 bits, so as the keys grow the words run through the whole 16-bit
    // range.
    for (uint32_t i = 0; i < 8; ++i) words.push_back(static_cast<uint16_t>(key * 8 + i));
  }
  // An empty key 0, and key 1 filled to the limit with the largest word, cover both extremes of a
  // value.
  keys[0x0000] = {};
  keys[0x0001] = std::vector<uint16_t>(kMaxWordsPerKey, 0xffff);

  const ParseResult result = ParsePsr(WritePsr(keys));
  ASSERT_FALSE(result.error) << FormatError(*result.error);
  EXPECT_EQ(result.keys, keys);
}

}  // namespace
}  // namespace testengine
