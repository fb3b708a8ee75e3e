// Turns the words of the address and microphone keys into what the Device
// Info dialog shows. Pure computation: no library call, no state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "ansi.h"
#include "device_link.h"

namespace device {

struct DeviceInfo {
  AnsiString NapText;  // 4 hex digits, the address's most significant part
  AnsiString UapText;  // 2 hex digits
  AnsiString LapText;  // 6 hex digits, the least significant part
  AnsiString GainText;
  bool PreAmp = false;
};

inline constexpr std::uint8_t FIRST_GAIN_CODE = 0xC0;
// Gain in dB for the codes 0xC0 to 0xD6.
inline constexpr std::array<float, 23> MicGainTable = {
    -27.0f, -23.5f, -21.0f, -17.5f, -15.0f, -11.5f, -9.0f, -5.5f, -3.0f, 0.0f, 3.0f, 6.0f,
    9.0f,   12.0f,  15.0f,  18.0f,  21.5f,  24.0f,  27.5f, 30.0f, 33.5f, 36.0f, 39.5f};

// The gain for a code, or nothing for a code the table lacks.
std::optional<float> MicGain(std::uint8_t gain_code);

// Upper-case hex, zero-padded to at least digits characters.
AnsiString HexText(std::uint32_t value, int digits);

// The general number format: at most 15 significant digits, no trailing
// zeros, no thousands separators, scientific only for tiny or huge values.
// The separator is the user's, which the platform layer looks up.
AnsiString NumberText(double value, char16_t decimal_separator);

// Reads words 0 to 3 and fills the three address texts.
void DecodeBdAddr(const KeyWords& words, DeviceInfo& info);
// Reads word 6 and fills GainText (empty for a code without a gain), written
// with the given decimal separator, and PreAmp.
void DecodeMicSettings(const KeyWords& words, char16_t decimal_separator, DeviceInfo& info);

}  // namespace device
