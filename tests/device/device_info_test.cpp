/*
 * Tests for the device decoding helpers: hex formatting, reading the three address parts out of
 * the key words, the table of mic gain codes, number formatting with a chosen decimal separator,
 * and the decoding of word 6 into a pre-amp flag and gain text. Each helper is called directly
 * with built inputs, and the parameterised suites pin the exact strings. The separator test needs
 * the process code page to be 1252, because a separator outside it is expected back as '?'.
 */
#include "device_info.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ansi.h"

namespace tarvelle::test {

using namespace device;
namespace {

// Copies the listed values into the front of a zeroed KeyWords; any word not listed stays zero, so
// Words({}) is all zeros and decodes to "0000", "00" and "000000".
KeyWords Words(std::initializer_list<std::uint16_t> first) {
  KeyWords words{};
  std::copy(first.begin(), first.end(), words.begin());
  return words;
}

struct HexCase {
  std::uint32_t value;
  int digits;
  const char* text;
};

class HexTextTest : public testing::TestWithParam<HexCase> {};

// The digit count is a minimum width, not a limit: 0x12345 with 4 digits keeps all five, and 0
// digits gives the value's own width, always in upper case.
TEST_P(HexTextTest, UpperCaseZeroPadded) {
  EXPECT_EQ(HexText(GetParam().value, GetParam().digits), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, HexTextTest,
                         testing::Values(HexCase{0x12, 4, "0012"}, HexCase{0xAB, 2, "AB"}, HexCase{0, 2, "00"},
                                         HexCase{0xFFFF, 4, "FFFF"}, HexCase{0x5A, 1, "5A"},
                                         HexCase{0x12345, 4, "12345"}, HexCase{0xbeef, 0, "BEEF"}));

struct AddressCase {
  KeyWords words;
  const char* nap;
  const char* uap;
  const char* lap;
};

class DecodeBdAddrTest : public testing::TestWithParam<AddressCase> {};

// As the cases show, NAP is word 3 as four digits, UAP the low byte of word 2, and LAP the low
// byte of word 0 followed by word 1 as four digits: 0x5A and 0x0007 give "5A0007".
TEST_P(DecodeBdAddrTest, ReadsNapUapLapFromTheirWords) {
  DeviceInfo info;
  DecodeBdAddr(GetParam().words, info);
  EXPECT_EQ(info.NapText, GetParam().nap);
  EXPECT_EQ(info.UapText, GetParam().uap);
  EXPECT_EQ(info.LapText, GetParam().lap);
}

INSTANTIATE_TEST_SUITE_P(
    Words, DecodeBdAddrTest,
    testing::Values(AddressCase{Words({0x5A, 0x0007, 0xAB, 0x0012}), "0012", "AB", "5A0007"},
                    // Upper bytes of words 0 and 2 and every word from 4 on are ignored.
                    AddressCase{Words({0xFF5A, 0x0007, 0xFFAB, 0x0012, 0xDEAD, 0xBEEF}), "0012", "AB", "5A0007"},
                    AddressCase{Words({0x78, 0x9ABC, 0x56, 0x1234}), "1234", "56", "789ABC"},
                    AddressCase{Words({}), "0000", "00", "000000"}));

// Only codes 0xC0 through 0xD6 have a gain; the steps between codes are uneven (0xC0 is -27, 0xC1
// is -23.5, 0xC2 is -21), and 0xC9 is 0 dB.
TEST(MicGainTableTest, CoversTheCodesC0ToD6InHalfDecibels) {
  EXPECT_EQ(MicGain(0xBF), std::nullopt);
  EXPECT_EQ(MicGain(0xC0), -27.0f);
  EXPECT_EQ(MicGain(0xC9), 0.0f);
  EXPECT_EQ(MicGain(0xCC), 9.0f);
  EXPECT_EQ(MicGain(0xD6), 39.5f);
  EXPECT_EQ(MicGain(0xD7), std::nullopt);
}

struct GainCase {
  std::uint8_t code;
  const char* with_stop;
  const char* with_comma;
};

class GainTextTest : public testing::TestWithParam<GainCase> {};

// MicGain is dereferenced without a check, so every listed code must lie within the table; the
// separator shows only when the gain has a fractional part.
TEST_P(GainTextTest, EveryTableCodeWithEitherSeparator) {
  const float gain = *MicGain(GetParam().code);
  EXPECT_EQ(NumberText(gain, u'.'), GetParam().with_stop);
  EXPECT_EQ(NumberText(gain, u','), GetParam().with_comma);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, GainTextTest,
    testing::Values(GainCase{0xC0, "-27", "-27"}, GainCase{0xC1, "-23.5", "-23,5"}, GainCase{0xC2, "-21", "-21"},
                    GainCase{0xC3, "-17.5", "-17,5"}, GainCase{0xC4, "-15", "-15"},
                    GainCase{0xC5, "-11.5", "-11,5"}, GainCase{0xC6, "-9", "-9"}, GainCase{0xC7, "-5.5", "-5,5"},
                    GainCase{0xC8, "-3", "-3"}, GainCase{0xC9, "0", "0"}, GainCase{0xCA, "3", "3"},
                    GainCase{0xCB, "6", "6"}, GainCase{0xCC, "9", "9"}, GainCase{0xCD, "12", "12"},
                    GainCase{0xCE, "15", "15"}, GainCase{0xCF, "18", "18"}, GainCase{0xD0, "21.5", "21,5"},
                    GainCase{0xD1, "24", "24"}, GainCase{0xD2, "27.5", "27,5"}, GainCase{0xD3, "30", "30"},
                    GainCase{0xD4, "33.5", "33,5"}, GainCase{0xD5, "36", "36"}, GainCase{0xD6, "39.5", "39,5"}));

struct NumberCase {
  double value;
  const char* text;
};

class NumberTextTest : public testing::TestWithParam<NumberCase> {};

// The cases trace the format: at most fifteen significant digits with trailing zeros dropped, -0
// printed as "0", and exponent form with an upper-case E and no plus sign or padding once the
// exponent is below -4 or reaches 15, so 999999999999999.9 rounds to 1E15.
TEST_P(NumberTextTest, GeneralFormatWithFifteenDigits) { EXPECT_EQ(NumberText(GetParam().value, u'.'), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Values, NumberTextTest,
    testing::Values(NumberCase{-0.0, "0"}, NumberCase{0.1, "0.1"}, NumberCase{1.0 / 3, "0.333333333333333"},
                    NumberCase{2.0 / 3, "0.666666666666667"}, NumberCase{0.0001, "0.0001"},
                    NumberCase{0.00001, "1E-5"}, NumberCase{123456789012345.0, "123456789012345"},
                    NumberCase{1e15, "1E15"}, NumberCase{-1.5e20, "-1.5E20"},
                    NumberCase{999999999999999.9, "1E15"}, NumberCase{1234.5, "1234.5"},
                    // A tie at the sixteenth digit rounds up, not to even.
                    NumberCase{100000000000000.5, "100000000000001"}, NumberCase{0.125, "0.125"}));

TEST(NumberTextTest, NonAsciiSeparatorFollowsTheCodePage) {
  // U+066B is not in code page 1252, so it arrives as '?'.
  ASSERT_EQ(ansi::SystemCodePage(), 1252u) << "ctest runs the device tests under code page 1252";
  EXPECT_EQ(NumberText(39.5, u'\u066b'), "39?5");
}

struct MicCase {
  std::uint16_t word6;
  bool preamp;
  const char* gain;
};

class DecodeMicSettingsTest : public testing::TestWithParam<MicCase> {};

// The other words are filled with 0xFFFF so that reading any word but 6 would change the result,
// and GainText starts as "stale" so a code outside the table must clear it to "". Bits 8 to 14 are
// ignored: 0xFFD6 and 0x7FD6 differ only in the pre-amp flag.
TEST_P(DecodeMicSettingsTest, Bit15IsThePreAmpAndTheLowByteTheGain) {
  KeyWords words{};
  words.fill(0xFFFF);  // only word 6 counts
  words[6] = GetParam().word6;
  DeviceInfo info;
  info.GainText = "stale";
  DecodeMicSettings(words, u'.', info);
  EXPECT_EQ(info.PreAmp, GetParam().preamp);
  EXPECT_EQ(info.GainText, GetParam().gain);
}

INSTANTIATE_TEST_SUITE_P(Words, DecodeMicSettingsTest,
                         testing::Values(MicCase{0x80C0, true, "-27"}, MicCase{0x00C0, false, "-27"},
                                         MicCase{0x80C9, true, "0"}, MicCase{0x00CC, false, "9"},
                                         MicCase{0xFFD6, true, "39.5"}, MicCase{0x7FD6, false, "39.5"},
                                         MicCase{0x00BF, false, ""}, MicCase{0x80D7, true, ""},
                                         MicCase{0x8000, true, ""}));

// The separator passed in becomes the decimal mark: code 0xD6 is 39.5 dB, written "39,5".
TEST(DecodeMicSettingsTest, GainTextTakesTheGivenSeparator) {
  KeyWords words{};
  words[6] = 0x80D6;
  DeviceInfo info;
  DecodeMicSettings(words, u',', info);
  EXPECT_EQ(info.GainText, "39,5");
}

}  // namespace
}  // namespace tarvelle::test
