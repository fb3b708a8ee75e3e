/*
 * Decodes address and microphone key words into dialog texts and formats numbers in the general
 * format. NumberText runs GeneralText, which rounds the magnitude exactly to 15 significant digits
 * in RoundToSignificant, then lays those digits out, fixed or scientific, by their decimal
 * exponent before the text is converted to ANSI.
 */
#include "device_info.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace device {
namespace {

constexpr int SIGNIFICANT_DIGITS = 15;
// Enough digits to print any double exactly, so rounding sees the true value.
constexpr int EXACT_DIGITS = 770;

struct Decimal {
  std::string digits;  // significant digits, no trailing zeros, at least one
  int exponent = 0;    // of the first digit
};

// Rounds |value| to 15 significant digits, a following 5 or more rounding up.
Decimal RoundToSignificant(double magnitude) {
  std::string text(EXACT_DIGITS + 16, '\0');
  const int length = std::snprintf(text.data(), text.size(), "%.*e", EXACT_DIGITS, magnitude);
  text.resize(static_cast<size_t>(length));
  const size_t e = text.find('e');
  // Drops the point from the d.ddd…e±x text; the exponent after 'e' is read by stoi, so e-05 gives
  // -5.
  std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
  Decimal decimal{digits.substr(0, SIGNIFICANT_DIGITS), std::stoi(text.substr(e + 1))};
  // Round half up on the 16th digit: a carry turns trailing 9s into 0s, and fifteen 9s become a
  // leading 1 with the exponent one higher, which the trim below reduces to the single digit 1.
  if (digits[SIGNIFICANT_DIGITS] >= '5') {
    int i = SIGNIFICANT_DIGITS - 1;
    while (i >= 0 && decimal.digits[i] == '9') decimal.digits[i--] = '0';
    if (i >= 0) {
      ++decimal.digits[i];
    } else {
      decimal.digits.insert(decimal.digits.begin(), '1');
      ++decimal.exponent;
    }
  }
  decimal.digits.erase(decimal.digits.find_last_not_of('0') + 1);
  return decimal;
}

UnicodeString Widen(const std::string& ascii) { return UnicodeString(ascii.begin(), ascii.end()); }

// The exponent has no plus sign and no padding: digits 12 with exponent 20 give 1.2E20, and with
// exponent -5 give 1.2E-5.
UnicodeString ScientificText(const Decimal& decimal, char16_t separator) {
  UnicodeString text = Widen(decimal.digits.substr(0, 1));
  if (decimal.digits.size() > 1) {
    text.push_back(separator);
    text.append(Widen(decimal.digits.substr(1)));
  }
  text.push_back(u'E');
  if (decimal.exponent < 0) text.push_back(u'-');
  text.append(Widen(std::to_string(std::abs(decimal.exponent))));
  return text;
}

UnicodeString FixedText(const Decimal& decimal, char16_t separator) {
  UnicodeString text;
  // Digits 12 with exponent -3 give 0.0012.
  if (decimal.exponent < 0) {
    text.push_back(u'0');
    text.push_back(separator);
    text.append(size_t(-decimal.exponent - 1), u'0');
    text.append(Widen(decimal.digits));
    return text;
  }
  std::string digits = decimal.digits;
  // Digits 12345 with exponent 2 give 123.45; digits 5 with exponent 3 are padded to 5000.
  const size_t integer_length = size_t(decimal.exponent) + 1;
  if (digits.size() < integer_length) digits.append(integer_length - digits.size(), '0');
  text = Widen(digits.substr(0, integer_length));
  if (digits.size() > integer_length) {
    text.push_back(separator);
    text.append(Widen(digits.substr(integer_length)));
  }
  return text;
}

UnicodeString GeneralText(double value, char16_t separator) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  if (value == 0) return u"0";
  const Decimal decimal = RoundToSignificant(std::fabs(value));
  // 0.0001 (exponent -4) stays fixed while 0.00001 prints as 1E-5; 1E15 is the first whole number
  // shown in scientific form.
  const bool scientific = decimal.exponent < -4 || decimal.exponent >= SIGNIFICANT_DIGITS;
  UnicodeString text = value < 0 ? u"-" : u"";
  text.append(scientific ? ScientificText(decimal, separator) : FixedText(decimal, separator));
  return text;
}

}  // namespace

std::optional<float> MicGain(std::uint8_t gain_code) {
  if (gain_code < FIRST_GAIN_CODE || gain_code >= FIRST_GAIN_CODE + MicGainTable.size()) return std::nullopt;
  return MicGainTable[gain_code - FIRST_GAIN_CODE];
}

AnsiString HexText(std::uint32_t value, int digits) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  AnsiString text;
  // A do-while, so that 0 still yields one digit; the padding below never cuts a value longer than
  // digits.
  do {
    text.insert(text.begin(), DIGITS[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits) text.insert(0, size_t(digits) - text.size(), '0');
  return text;
}

AnsiString NumberText(double value, char16_t decimal_separator) {
  return ansi::ToAnsi(GeneralText(value, decimal_separator));
}

void DecodeBdAddr(const KeyWords& words, DeviceInfo& info) {
  // The LAP puts the low byte of word 0 ahead of word 1, so 0x0012 and 0x3456 give 123456.
  info.NapText = HexText(words[3], 4);
  info.UapText = HexText(words[2] & 0xFF, 2);
  info.LapText = HexText(words[0] & 0xFF, 2) + HexText(words[1], 4);
}

void DecodeMicSettings(const KeyWords& words, char16_t decimal_separator, DeviceInfo& info) {
  const std::uint16_t word = words[6];
  // Bit 15 is the preamp flag and the low byte the gain code; bits 8 to 14 are ignored.
  info.PreAmp = (word & 0x8000) != 0;
  const std::optional<float> gain = MicGain(static_cast<std::uint8_t>(word & 0xFF));
  info.GainText = gain ? NumberText(*gain, decimal_separator) : AnsiString();
}

}  // namespace device
