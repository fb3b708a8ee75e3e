/*
 * Tests the PSR text format's reader and writer, and the PsrKeys store. Table cases check that
 * ParsePsr accepts comments, blank lines, CRLF, a leading BOM and loose spacing. They also check
 * that bad input reports its first fault as LINE:COL: message and yields no keys at all. Further
 * tests round-trip every 16-bit key through WritePsr and mix the reader's canonical lines with
 * other forms. They also run Set, Erase and MergeKeys against a std::map model over many steps.
 */
#include "psr.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tarvelle::test {

using namespace testengine;
namespace {

// The key's words; a key that is absent fails the test.
std::vector<uint16_t> Words(const PsrKeys& keys, uint16_t key) {
  const auto words = keys.Find(key);
  EXPECT_TRUE(words) << "no key " << key;
  // On a missing key the failure is recorded but an empty vector is returned, so the caller's
  // comparison still runs and reports too.
  return words ? std::vector<uint16_t>(words->begin(), words->end()) : std::vector<uint16_t>{};
}

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// PrintTo prints only the name, so a failing case is named in gtest's output rather than dumped as
// its whole text.
struct GoodCase {
  std::string name;
  std::string text;
  PsrKeys expected;
  friend void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<GoodCase> GoodCases() {
  // Hex fields take one to four digits in either case, and a value may have no words at all; each
  // name also becomes the test's suffix.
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

// The streamed message is built only when the assertion fails, so *result.error is read only when
// an error exists.
TEST_P(PsrGoodInput, ParsesToExpectedKeys) {
  const ParseResult result = ParsePsr(GetParam().text);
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
  // The expected message says 4096 words are allowed; with that limit the 4097th word's digit
  // lands at column 4 + 2 * 4097 = 8198.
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
  // No partial result: any fault must leave the key list empty.
  EXPECT_TRUE(result.keys.empty());
}

INSTANTIATE_TEST_SUITE_P(Psr, PsrBadInput, ::testing::ValuesIn(BadCases()),
                         [](const auto& info) { return info.param.name; });

TEST(PsrWriter, WritesOneCanonicalLinePerKeyInKeyOrder) {
  // Keys are given out of order. The writer sorts them, pads each field to four lower-case digits,
  // and writes an empty value as "&0001 =" with nothing after the equals sign.
  const PsrKeys keys = {{0x0108, {0x6154, 0x00ab}}, {0x0001, {}}, {0xffff, {0xffff}}};
  EXPECT_EQ(WritePsr(keys), "&0001 =\n&0108 = 6154 00ab\n&ffff = ffff\n");
}

TEST(PsrWriter, WrittenKeysParseBackUnchanged) {
  // Every key, as many as a benchmark store holds, plus the edges of a value.
  PsrKeys keys;
  for (uint32_t key = 0; key <= 0xffff; ++key) {
    std::vector<uint16_t> words;
    // Word i of a key is key * 8 + i cut to 16 bits; for 0xabcd, 0xabcd * 8 = 0x55e68 gives 0x5e68
    // up to 0x5e6f.
    for (uint32_t i = 0; i < 8; ++i) words.push_back(static_cast<uint16_t>(key * 8 + i));
    keys.Set(static_cast<uint16_t>(key), words);
  }
  // Setting these keys again replaces their values, giving both edges: no words at all, and the
  // most words allowed, each 0xffff.
  keys.Set(0x0000, {});
  keys.Set(0x0001, std::vector<uint16_t>(kMaxWordsPerKey, 0xffff));

  const ParseResult result = ParsePsr(WritePsr(keys));
  ASSERT_FALSE(result.error) << FormatError(*result.error);
  EXPECT_EQ(result.keys, keys);
  // One entry for each 16-bit value, 0x0000 through 0xffff.
  EXPECT_EQ(result.keys.size(), 0x10000u);
  EXPECT_EQ(Words(result.keys, 0x0000), std::vector<uint16_t>{});
  EXPECT_EQ(Words(result.keys, 0xabcd), (std::vector<uint16_t>{0x5e68, 0x5e69, 0x5e6a, 0x5e6b, 0x5e6c,
                                                               0x5e6d, 0x5e6e, 0x5e6f}));
}

// The reader's one-pass form is WritePsr's; every other form takes the
// general path. Both must give the same keys and the same faults.
TEST(PsrReader, CanonicalAndOtherLinesMixGiveTheSameKeys) {
  const std::string text =
      "&0001 = 0001 0002\n"
      "&0002 = 1 2\n"            // short words
      "&0003 = ABCD abcd\n"      // upper case
      "&0004 = 0001 0002 \n"     // trailing blank
      "&0005 = 0001 0002\r\n"    // CRLF
      "&0006 =\n"
      "&0007 =  0001\n"          // two blanks
      "&0008 = 0001 // note\n"
      "&0009 = 0001 0002";       // no line end
  const ParseResult result = ParsePsr(text);
  ASSERT_FALSE(result.error) << FormatError(*result.error);
  const PsrKeys expected = {{0x0001, {1, 2}},          {0x0002, {1, 2}}, {0x0003, {0xabcd, 0xabcd}},
                            {0x0004, {1, 2}},          {0x0005, {1, 2}}, {0x0006, {}},
                            {0x0007, {1}},             {0x0008, {1}},    {0x0009, {1, 2}}};
  EXPECT_EQ(result.keys, expected);
}

TEST(PsrReader, FaultsRightAfterACanonicalPrefixAreFound) {
  // Each line starts like a canonical one and goes wrong at its end.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"&0001 = 0001\n&0002 = 00012\n", "2:13: more than 4 hex digits"},
      {"&0001 = 0001\n&0002 = 000g\n", "2:12: unexpected character 'g'"},
      {"&0001 = 0001\n&0002 = 0001\r&0003 =\n", "2:13: CR without LF"},
      {std::string("&0001 = 0001\n&0002 = 0001\0\n", 27), "2:13: NUL byte"},
      {"&0001 = 0001\n&0001 = 0001\n", "2:1: duplicate key 0001"},
      {"&0001 = 0001\n&00011 = 0001\n", "2:6: more than 4 hex digits"},
      {"&0001 = 0001\n&0002 = 0001\xff\n", "2:13: unexpected byte 0xff"},
      {"&0001 = 0001\n&0002 = 0001," , "2:13: unexpected character ','"},
  };
  for (const auto& [text, expected] : cases) {
    const ParseResult result = ParsePsr(text);
    ASSERT_TRUE(result.error) << text;
    EXPECT_EQ(FormatError(*result.error), expected) << text;
    EXPECT_TRUE(result.keys.empty());
  }
}

TEST(PsrReader, KeysOutOfOrderAreSortedAndDuplicatesStillFound) {
  // The keys come in unsorted but are stored and written in key order, with each word padded to
  // four digits.
  const ParseResult sorted = ParsePsr("&0300 = 3\n&0100 = 1\n&0200 = 2 2\n&ffff =\n&0000 = 0\n");
  ASSERT_FALSE(sorted.error) << FormatError(*sorted.error);
  EXPECT_EQ(WritePsr(sorted.keys), "&0000 = 0000\n&0100 = 0001\n&0200 = 0002 0002\n&0300 = 0003\n&ffff =\n");

  // A duplicate of a key seen before the order broke, and of one after.
  const ParseResult early = ParsePsr("&0100 = 1\n&0300 = 3\n&0200 = 2\n&0100 = 1\n");
  ASSERT_TRUE(early.error);
  EXPECT_EQ(FormatError(*early.error), "4:1: duplicate key 0100");
  const ParseResult late = ParsePsr("&0300 = 3\n&0200 = 2\n&0250 = 2\n&250 = 1\n");
  ASSERT_TRUE(late.error);
  EXPECT_EQ(FormatError(*late.error), "4:1: duplicate key 0250");
}

// Keys read after larger ones were freed, and a text written into the memory
// of a longer one: none of what those held may show.
TEST(PsrReader, KeysReadIntoReusedMemoryHoldOnlyTheirOwn) {
  PsrKeys every;
  for (uint32_t key = 0; key <= 0xffff; ++key) every.Set(static_cast<uint16_t>(key), {0xaaaa, 0xbbbb, 0xcccc});
  for (int round = 0; round < 3; ++round) {
    {
      // large goes out of scope at the end of this block, so the small parse below may reuse its
      // memory.
      const ParseResult large = ParsePsr(WritePsr(every));
      ASSERT_EQ(large.keys.size(), 0x10000u);
      // Merging a store with itself must give back the same store.
      const PsrKeys merged = MergeKeys(large.keys, large.keys);
      ASSERT_EQ(merged, every);
    }
    const ParseResult small = ParsePsr("&0300 = 3\n&0002 = 0001 0002\n&0001 =\n");
    ASSERT_FALSE(small.error) << FormatError(*small.error);
    const PsrKeys expected = {{0x0001, {}}, {0x0002, {1, 2}}, {0x0300, {3}}};
    EXPECT_EQ(small.keys, expected);
    EXPECT_EQ(MergeKeys(small.keys, PsrKeys{{0x0002, {9}}}),
              (PsrKeys{{0x0001, {}}, {0x0002, {9}}, {0x0300, {3}}}));
    // out first holds the long text for every key; the two-argument WritePsr must leave only
    // small's text in it.
    std::string out = WritePsr(every);
    WritePsr(small.keys, out);
    EXPECT_EQ(out, "&0001 =\n&0002 = 0001 0002\n&0300 = 0003\n");
  }
}

TEST(PsrWriter, WordsTakeEveryHexDigitInLowerCase) {
  const PsrKeys keys = {{0xfedc, {0x0123, 0x4567, 0x89ab, 0xcdef, 0x0000, 0xffff, 0x000a, 0xa000}}};
  const std::string text = WritePsr(keys);
  EXPECT_EQ(text, "&fedc = 0123 4567 89ab cdef 0000 ffff 000a a000\n");
  EXPECT_EQ(ParsePsr(text).keys, keys);
}

TEST(PsrKeys, SetReplacesTheWholeValueAndKeepsKeyOrder) {
  PsrKeys keys;
  keys.Set(0x0200, {1, 2, 3});
  keys.Set(0x0100, {4});
  keys.Set(0x0300, {});
  // Set replaces the whole value, so 0200 keeps none of its old words 2 and 3.
  keys.Set(0x0200, {5});           // shorter: in place
  keys.Set(0x0100, {6, 7, 8, 9});  // longer: moved
  EXPECT_EQ(WritePsr(keys), "&0100 = 0006 0007 0008 0009\n&0200 = 0005\n&0300 =\n");
  // Erase reports true only when the key was there, so the second call gives false.
  EXPECT_TRUE(keys.Erase(0x0200));
  EXPECT_FALSE(keys.Erase(0x0200));
  EXPECT_FALSE(keys.Contains(0x0200));
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_EQ(WritePsr(keys), "&0100 = 0006 0007 0008 0009\n&0300 =\n");
}

TEST(PsrKeys, SetTakesAValueFromTheSameKeys) {
  PsrKeys keys = {{0x0001, {1, 2, 3}}, {0x0002, {4}}};
  for (int round = 0; round < 100; ++round) {
    // Each Set is given a view into the store's own words while the store grows by 100 keys. The
    // value must still arrive whole.
    keys.Set(static_cast<uint16_t>(0x0100 + round), *keys.Find(0x0001));  // the words may move
  }
  keys.Set(0x0002, *keys.Find(0x0001));
  // Replacing a value with a part of itself: {1, 2, 3} becomes {2, 3}.
  keys.Set(0x0001, keys.Find(0x0001)->subspan(1));
  EXPECT_EQ(Words(keys, 0x0001), (std::vector<uint16_t>{2, 3}));
  EXPECT_EQ(Words(keys, 0x0002), (std::vector<uint16_t>{1, 2, 3}));
  // 0x0163 is 0x0100 + 99, the key set in the last round.
  EXPECT_EQ(Words(keys, 0x0163), (std::vector<uint16_t>{1, 2, 3}));
}

TEST(PsrKeys, ManyReplacementsKeepEveryValue) {
  // Enough replaced and erased values that the unused words are reclaimed.
  PsrKeys keys;
  std::map<uint16_t, std::vector<uint16_t>> model;
  uint32_t state = 1;
  for (int step = 0; step < 20000; ++step) {
    // A fixed linear congruential step, so every run makes the same sequence.
    state = state * 1103515245u + 12345u;
    // Bits 16 to 25 pick one of 1024 keys, so the same keys are hit many times.
    const auto key = static_cast<uint16_t>(state >> 16 & 0x3ff);
    // Steps whose state is divisible by 5 erase instead; Erase must agree with the model on
    // whether the key existed.
    if (state % 5 == 0) {
      EXPECT_EQ(keys.Erase(key), model.erase(key) == 1);
      continue;
    }
    // The length comes from bits 8 to 12, so 0 to 31 words, each equal to the step number cut to
    // 16 bits.
    std::vector<uint16_t> words(state >> 8 & 0x1f, static_cast<uint16_t>(step));
    keys.Set(key, words);
    model[key] = words;
  }
  ASSERT_EQ(keys.size(), model.size());
  auto expected = model.begin();
  // Iterating PsrKeys must give keys in ascending order, the same order as the std::map.
  for (const auto& [key, words] : keys) {
    EXPECT_EQ(key, expected->first);
    EXPECT_EQ(std::vector<uint16_t>(words.begin(), words.end()), expected->second);
    ++expected;
  }
}

TEST(PsrKeys, MergeTakesEachChangedKeyWholeAndKeepsTheOthers) {
  const PsrKeys base = {{0x0001, {1, 1}}, {0x0003, {3, 3, 3}}, {0x0005, {5}}, {0x0007, {}}};
  const PsrKeys changes = {{0x0000, {0}}, {0x0003, {9}}, {0x0006, {6, 6}}, {0x0007, {7}}, {0xffff, {}}};
  const PsrKeys expected = {{0x0000, {0}}, {0x0001, {1, 1}}, {0x0003, {9}}, {0x0005, {5}},
                            {0x0006, {6, 6}}, {0x0007, {7}}, {0xffff, {}}};
  // Each key in changes wins whole: 0003 becomes {9}, not {9, 3, 3}. Keys only in base are kept,
  // and keys only in changes are added.
  EXPECT_EQ(MergeKeys(base, changes), expected);
  // Merging with an empty store on either side gives the other store unchanged.
  EXPECT_EQ(MergeKeys(base, PsrKeys()), base);
  EXPECT_EQ(MergeKeys(PsrKeys(), changes), changes);
}

TEST(PsrKeys, MergeOfEveryKeyIntoEveryKey) {
  // Every other key of the file is new; the rest replace the store's.
  PsrKeys base;
  PsrKeys changes;
  std::map<uint16_t, std::vector<uint16_t>> model;
  for (uint32_t key = 0; key <= 0xffff; ++key) {
    const std::vector<uint16_t> old_words(key % 3, static_cast<uint16_t>(key));
    // Lengths key % 3 and key % 5 include zero; key 6 gets no old words and one new word, ~6 cut
    // to 16 bits, 0xfff9.
    const std::vector<uint16_t> new_words(key % 5, static_cast<uint16_t>(~key));
    // Three keys in four go into base, and every even key goes into changes. So multiples of 4 are
    // new, other even keys replace, odd keys stay, and all 0x10000 keys end up merged.
    if (key % 4 != 0) {
      base.Set(static_cast<uint16_t>(key), old_words);
      model[static_cast<uint16_t>(key)] = old_words;
    }
    if (key % 2 == 0) {
      changes.Set(static_cast<uint16_t>(key), new_words);
      model[static_cast<uint16_t>(key)] = new_words;
    }
  }
  const PsrKeys merged = MergeKeys(base, changes);
  ASSERT_EQ(merged.size(), model.size());
  auto expected = model.begin();
  for (const auto& [key, words] : merged) {
    ASSERT_EQ(key, expected->first);
    ASSERT_EQ(std::vector<uint16_t>(words.begin(), words.end()), expected->second) << key;
    ++expected;
  }
  // The merged store must also survive a write and a read unchanged.
  EXPECT_EQ(ParsePsr(WritePsr(merged)).keys, merged);
}

}  // namespace
}  // namespace tarvelle::test
