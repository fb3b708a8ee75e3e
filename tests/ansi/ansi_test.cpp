#include "ansi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#ifndef _WIN32
#include <iconv.h>

#include <fstream>
#include <iterator>
#endif

namespace {

struct WideToNarrow {
  unsigned codepage;
  std::u16string wide;
  std::string narrow;
};

class ToAnsiTest : public testing::TestWithParam<WideToNarrow> {};

TEST_P(ToAnsiTest, ConvertsAndSubstitutesQuestionMark) {
  EXPECT_EQ(ansi::ToAnsi(GetParam().wide, GetParam().codepage), GetParam().narrow);
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, ToAnsiTest,
    testing::Values(
        WideToNarrow{1252, u"C:\\data\\headset.psr", "C:\\data\\headset.psr"},
        WideToNarrow{1252, u"caf\u00e9 \u20ac", "caf\xe9 \x80"},
        // No look-alike: the full-width mark and CJK are not in 1252.
        WideToNarrow{1252, u"ok\uff01 \u4e2d", "ok? ?"},
        WideToNarrow{1252, u"\U0001F600", "?"},
        WideToNarrow{1252, std::u16string{u'a', char16_t(0xD800), u'b'}, "a?b"},
        WideToNarrow{1252, std::u16string{char16_t(0xDC00)}, "?"},
        WideToNarrow{950, u"Merge succeed\uff01", "Merge succeed\xa1\x49"},
        WideToNarrow{950, u"\u4e2d\u6587", "\xa4\xa4\xa4\xe5"},
        WideToNarrow{950, u"\u00e9", "?"},
        WideToNarrow{65001, u"\u00e9\uff01\U0001F600", "\xc3\xa9\xef\xbc\x81\xf0\x9f\x98\x80"},
        WideToNarrow{65001, std::u16string{char16_t(0xDBFF), u'x'}, "?x"},
        // The system's best fit would give "A" and "8".
        WideToNarrow{1252, u"\u0100 \u221e", "? ?"},
        WideToNarrow{1258, u"a\u4e2d\u0300b", "a?\xcc" "b"},
        WideToNarrow{1252, u"", ""}));

struct NarrowToWide {
  unsigned codepage;
  std::string narrow;
  std::u16string wide;
};

void PrintTo(const NarrowToWide& c, std::ostream* out) {
  *out << c.codepage << ":";
  for (const char byte : c.narrow) *out << " " << std::hex << static_cast<int>(static_cast<unsigned char>(byte));
  *out << std::dec;
}

class ToUnicodeTest : public testing::TestWithParam<NarrowToWide> {};

TEST_P(ToUnicodeTest, ConvertsAndMarksUndefinedBytes) {
  EXPECT_EQ(ansi::ToUnicode(GetParam().narrow, GetParam().codepage), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, ToUnicodeTest,
    testing::Values(
        NarrowToWide{1252, "Merge succeed\xa1\x49", u"Merge succeed\u00a1I"},
        NarrowToWide{1252, "\x80\xe9", u"\u20ac\u00e9"},
#ifdef _WIN32
        // The system's own table gives the few undefined bytes C1 controls.
        NarrowToWide{1252, "a\x81z", u"a\u0081z"},
#else
        NarrowToWide{1252, "a\x81z", u"a\ufffdz"},
        // A lead byte at the end has no trail: substituted, nothing lost before it.
        NarrowToWide{950, "ab\xa4", u"ab\ufffd"},
        NarrowToWide{950, "\xff" "A", u"\ufffdA"},
#endif
        NarrowToWide{950, "Merge succeed\xa1\x49", u"Merge succeed\uff01"},
        NarrowToWide{65001, "\xc3\xa9", u"\u00e9"},
        NarrowToWide{65001, "a\xff" "b", u"a\ufffdb"},
        // Overlong, a surrogate, cut off: each byte that starts nothing is one mark.
        NarrowToWide{65001, "\xc0\xaf!", u"\ufffd\ufffd!"},
        NarrowToWide{65001, "\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},
        NarrowToWide{65001, "x\xe2\x82", u"x\ufffd\ufffd"},
        NarrowToWide{65001, "\xf0\x9f\x98\x80", u"\U0001F600"},
        NarrowToWide{65001, std::string("a\0b", 3), std::u16string(u"a\0b", 3)}));

// Each character of the code page reads as a character of its own, in its
// place, as Windows reads these code pages: glibc alone would join a letter
// and the mark after it under 1255 and 1258 (so that the bytes of one file's
// name read as another's), and give an undefined byte's substitute before a
// letter it still held.
class OneCharacterEachTest : public testing::TestWithParam<NarrowToWide> {};

TEST_P(OneCharacterEachTest, NothingIsJoinedOrMovedAndTheBytesComeBack) {
  const NarrowToWide& c = GetParam();
  EXPECT_EQ(ansi::ToUnicode(c.narrow, c.codepage), c.wide);
  if (c.wide.find(u'\ufffd') == std::u16string::npos) {
    EXPECT_EQ(ansi::ToAnsi(c.wide, c.codepage), c.narrow);
  }
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, OneCharacterEachTest,
    testing::Values(
        NarrowToWide{1258, "a\xcc.psr", u"a\u0300.psr"},  // not U+00E0
        NarrowToWide{1258, "A\xf2", u"A\u0323"},          // not U+1EA0
        NarrowToWide{1258, "o\xde" "e\xec", u"o\u0303e\u0301"},
        NarrowToWide{1258, "\xe0\xcc", u"\u00e0\u0300"},
        NarrowToWide{1255, "\xe0\xc8", u"\u05d0\u05b8"},  // not U+FB2F
        NarrowToWide{1255, "\xf9\xd1", u"\u05e9\u05c1"},  // not U+FB2A
        NarrowToWide{1255, "\xe9\xc4.psr", u"\u05d9\u05b4.psr"},
        NarrowToWide{1252, "e\xcc", u"e\u00cc"},
        NarrowToWide{932, "\x82\xa9\x81\x4a", u"\u304b\u309b"}
#ifndef _WIN32
        ,
        NarrowToWide{1258, "a\x81" "b", u"a\ufffdb"},
        NarrowToWide{1258, "a\xcc\x81", u"a\u0300\ufffd"},
        NarrowToWide{1255, "\xe0\xca\xe0", u"\u05d0\ufffd\u05d0"},
        NarrowToWide{1255, "\xe0\xc8\xff", u"\u05d0\u05b8\ufffd"},
        NarrowToWide{874, "\xa1\xdb\xa1", u"\u0e01\ufffd\u0e01"},
        NarrowToWide{932, "a\x80\x82\xa0", u"a\ufffd\u3042"},
        NarrowToWide{1252, "a\x81" "b", u"a\ufffdb"}
#endif
        ));

// A byte of the upper half (where the marks are) after any other, under a
// single-byte code page, reads as the two bytes each read alone.
class SingleByteCodePageTest : public testing::TestWithParam<unsigned> {};

TEST_P(SingleByteCodePageTest, APairOfBytesReadsAsEachByteAlone) {
  const unsigned codepage = GetParam();
  int joined = 0;
  for (int first = 0x20; first <= 0xFF; ++first) {
    const std::string lead(1, static_cast<char>(first));
    const std::u16string lead_alone = ansi::ToUnicode(lead, codepage);
    for (int second = 0x80; second <= 0xFF; ++second) {
      const std::string next(1, static_cast<char>(second));
      if (ansi::ToUnicode(lead + next, codepage) != lead_alone + ansi::ToUnicode(next, codepage)) ++joined;
    }
  }
  EXPECT_EQ(joined, 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, SingleByteCodePageTest,
                         testing::Values(874u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u),
                         [](const auto& info) { return "cp" + std::to_string(info.param); });

TEST(RoundTrip, EveryRepresentableTextSurvivesEachCodePage) {
  const std::u16string samples[] = {u"Tarvelle BT", u"/home/tech/\u00e9t\u00e9.psr"};
  for (unsigned codepage : {1252u, 65001u}) {
    for (const auto& text : samples) {
      EXPECT_EQ(ansi::ToUnicode(ansi::ToAnsi(text, codepage), codepage), text) << codepage;
    }
  }
  const std::u16string chinese = u"\u8033\u6a5f.psr";
  EXPECT_EQ(ansi::ToUnicode(ansi::ToAnsi(chinese, 950), 950), chinese);
}

// The code pages a Windows system can have as its ANSI code page, each with
// characters of its own; and long texts that once met the end of a fixed
// buffer.
struct CodePageText {
  unsigned codepage;
  std::u16string sample;
};

void PrintTo(const CodePageText& text, std::ostream* out) { *out << text.codepage; }

const CodePageText kAnsiCodePages[] = {
    {874, u"\u0e01\u0e32"},        {932, u"\u6f22\u30dd\u8868"}, {936, u"\u6c49\u4ebf"},
    {949, u"\ud55c\uae00"},        {950, u"\u6f22\u529f\u56db"}, {1250, u"\u0142\u0159"},
    {1251, u"\u0416\u044f"},       {1252, u"\u00e9\u20ac"},       {1253, u"\u03a9\u03b1"},
    {1254, u"\u015f\u011f"},       {1255, u"\u05d0\u05d1"},       {1256, u"\u0639\u0628"},
    {1257, u"\u0105\u0117"},       {1258, u"\u01b0\u0111"},       {65001, u"\u6f22\u00e9"},
};

class AnsiCodePageTest : public testing::TestWithParam<CodePageText> {};

TEST_P(AnsiCodePageTest, IsSupported) { EXPECT_TRUE(ansi::IsSupportedCodePage(GetParam().codepage)); }

TEST_P(AnsiCodePageTest, ATextComesBackWhole) {
  const unsigned codepage = GetParam().codepage;
  for (const std::u16string text : {u"Merge start", u"Tarvelle BT"}) {
    EXPECT_EQ(ansi::ToUnicode(ansi::ToAnsi(text, codepage), codepage), text);
  }
}

TEST_P(AnsiCodePageTest, ALongTextIsNeverCut) {
  const unsigned codepage = GetParam().codepage;
  std::u16string text;
  for (int i = 0; i < 4000; ++i) text += u"a" + GetParam().sample;
  const std::u16string expected = text + (codepage == ansi::kUtf8CodePage ? u"\U0001F600" : u"?");
  text += u"\U0001F600";
  const std::string narrow = ansi::ToAnsi(text, codepage);
  EXPECT_EQ(ansi::ToUnicode(narrow, codepage), expected);
}

#ifndef _WIN32
std::u16string AllAscii() {
  std::u16string text;
  for (char16_t unit = 0; unit < 0x80; ++unit) text += unit;
  return text;
}

// What lets ASCII text pass without a converter: iconv itself reads and
// writes ASCII as ASCII under each of these code pages (UTF-8 is converted
// here, without iconv).
TEST(AsciiText, IconvKeepsItUnderEveryCodePage) {
  const std::u16string wide = AllAscii();
  std::string narrow(wide.begin(), wide.end());
  for (const CodePageText& page : kAnsiCodePages) {
    if (page.codepage == ansi::kUtf8CodePage) continue;
    const std::string name = "CP" + std::to_string(page.codepage);
    const iconv_t converter = iconv_open("UTF-16LE", name.c_str());
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) << name;
    std::u16string read(wide.size() + 8, u'\0');
    char* in = narrow.data();
    std::size_t in_left = narrow.size();
    char* out = reinterpret_cast<char*>(read.data());
    std::size_t out_left = read.size() * sizeof(char16_t);
    EXPECT_NE(iconv(converter, &in, &in_left, &out, &out_left), static_cast<std::size_t>(-1)) << name;
    // 1255 and 1258 hold the last character back for a mark that may follow.
    EXPECT_NE(iconv(converter, nullptr, nullptr, &out, &out_left), static_cast<std::size_t>(-1)) << name;
    iconv_close(converter);
    read.resize(read.size() - out_left / sizeof(char16_t));
    EXPECT_EQ(read, wide) << name;
  }
}

bool MapsCodePageModule() {
  std::ifstream maps("/proc/self/maps");
  const std::string text{std::istreambuf_iterator<char>(maps), {}};
  return text.find("/gconv/") != std::string::npos;
}

// Every text of the main window is ASCII: converting such text loads none of
// the C library's code-page modules, which would be mapped into every start.
// In a process of its own, so that no other test has loaded one before.
TEST(AsciiText, LoadsNoCodePageModule) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        for (const CodePageText& page : kAnsiCodePages) {
          if (ansi::ToUnicode("Merge start", page.codepage) != u"Merge start") std::exit(2);
          if (ansi::ToAnsi(u"Merge start", page.codepage) != "Merge start") std::exit(2);
        }
        std::exit(MapsCodePageModule() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
}
#endif

INSTANTIATE_TEST_SUITE_P(Windows, AnsiCodePageTest, testing::ValuesIn(kAnsiCodePages),
                         [](const auto& info) { return "cp" + std::to_string(info.param.codepage); });

// Code pages that no Windows system has as its ANSI code page: EBCDIC, the
// stateful ones (ASCII is not ASCII there, and shift bytes appear), and some
// that are no code page at all.
class RefusedCodePageTest : public testing::TestWithParam<unsigned> {};

TEST_P(RefusedCodePageTest, IsNotSupportedAndConvertsAs1252) {
  const unsigned codepage = GetParam();
  EXPECT_FALSE(ansi::IsSupportedCodePage(codepage));
  std::u16string text;
  for (int i = 0; i < 15; ++i) text += u"a\u6f22";
  text += u"\U0001F600 \u00e9";
  EXPECT_EQ(ansi::ToAnsi(text, codepage), ansi::ToAnsi(text, 1252));
  EXPECT_EQ(ansi::ToUnicode("a\xe9\x0e\x41", codepage), u"a\u00e9\x0e" u"A");
}

INSTANTIATE_TEST_SUITE_P(NotAnsi, RefusedCodePageTest,
                         testing::Values(37u, 500u, 930u, 933u, 935u, 937u, 939u, 1364u, 20127u, 54936u, 4242u));

TEST(Utf8, EdgesConvertBothWays) {
  const std::u16string text = u"Merge succeed\uff01 \U0001F600";
  EXPECT_EQ(ansi::FromUtf8(ansi::ToUtf8(text)), text);
  EXPECT_EQ(ansi::ToUtf8(std::u16string{char16_t(0xD800)}), "?");
}

}  // namespace

namespace {

struct Setting {
  const char* value;
  unsigned codepage;
  bool warns;
};

class CodePageSettingTest : public testing::TestWithParam<Setting> {};

TEST_P(CodePageSettingTest, NamesTheSystemCodePage) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(ansi::CodePageFromSetting(GetParam().value), GetParam().codepage);
  const std::string warning = testing::internal::GetCapturedStderr();
  EXPECT_EQ(!warning.empty(), GetParam().warns) << warning;
}

INSTANTIATE_TEST_SUITE_P(Settings, CodePageSettingTest,
                         testing::Values(Setting{nullptr, 1252, false}, Setting{"", 1252, false},
                                         Setting{"950", 950, false}, Setting{"65001", 65001, false},
                                         Setting{"932", 932, false}, Setting{"874", 874, false},
                                         Setting{"1258", 1258, false}, Setting{"4242", 1252, true},
                                         Setting{"037", 1252, true}, Setting{"930", 1252, true},
                                         Setting{"1364", 1252, true},
                                         Setting{"cp950", 1252, true}, Setting{"950x", 1252, true},
                                         Setting{"-1", 1252, true}));

}  // namespace
