// How the simulated headset lays out its name, address and microphone in
// keys, for testengine-sim.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "psr.h"

namespace testengine {

inline constexpr uint16_t kAddressKey = 0x0001;
inline constexpr uint16_t kNameKey = 0x0108;
inline constexpr uint16_t kMicrophoneKey = 0x2263;
inline constexpr std::size_t kMaxNameBytes = 40;

struct Address {
  uint16_t nap = 0;
  uint8_t uap = 0;
  uint32_t lap = 0;  // 24 bits
};

// The name's bytes, two to a word, low byte first; a NUL ends the name when
// it is shorter than kMaxNameBytes, and a NUL pads it to a whole word.
// `bytes` holds at most kMaxNameBytes.
std::vector<uint16_t> EncodeName(std::string_view bytes);
// The bytes up to the first NUL.
std::string DecodeName(std::span<const uint16_t> words);

// Word 0: LAP bits 16..23; word 1: LAP bits 0..15; word 2: UAP; word 3: NAP.
std::vector<uint16_t> EncodeAddress(const Address& address);
std::optional<Address> DecodeAddress(std::span<const uint16_t> words);
// "NAP:UAP:LAP" with exactly 4, 2 and 6 hex digits.
std::optional<Address> ParseAddress(std::string_view text);
// Upper-case "NAP:UAP:LAP".
std::string FormatAddress(const Address& address);

// Word 6 of the microphone key: bit 15 is the pre-amplifier, the low byte
// the gain code.
void SetGainCode(PsrKeys& keys, uint8_t code);
void SetPreamp(PsrKeys& keys, bool on);
std::optional<uint16_t> MicrophoneSetting(const PsrKeys& keys);
uint8_t GainCode(uint16_t setting);
bool PreampOn(uint16_t setting);
// The gain in dB for codes 0xC0..0xD6, e.g. "-11.5".
std::optional<std::string_view> GainDecibels(uint8_t code);

// A device as it leaves the factory.
PsrKeys FactoryKeys();

}  // namespace testengine
