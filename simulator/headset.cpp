/*
 * Packs a simulated headset's name, device address and microphone setting into the word values of
 * PSR keys, and reads them back. A name is stored as bytes two to a word, low byte first. An
 * address is split into four words, and it also round-trips through the text form NAP:UAP:LAP. The
 * microphone setting is word 6 of the microphone key: edits go through ChangeSetting, which reads
 * the key, pads it if it is short, changes the word and writes the whole key back. FactoryKeys
 * builds a starting store with these same encoders.
 */
#include "headset.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace testengine {
namespace {

constexpr std::size_t kMicrophoneWords = 31;
constexpr std::size_t kSettingWord = 6;
constexpr uint16_t kPreampBit = 0x8000;
constexpr uint16_t kGainMask = 0x00FF;
constexpr uint8_t kFirstTabledGain = 0xC0;
// Indexed by gain code minus kFirstTabledGain, so the 23 entries cover codes 0xC0..0xD6; for
// example, 0xC5 is index 5 and gives "-11.5".
constexpr std::array<std::string_view, 23> kGainDecibels = {
    "-27", "-23.5", "-21", "-17.5", "-15",  "-11.5", "-9",   "-5.5", "-3",   "0",  "3",   "6",
    "9",   "12",    "15",  "18",    "21.5", "24",    "27.5", "30",   "33.5", "36", "39.5"};

constexpr std::string_view kFactoryName = "Tarvelle BT";
constexpr Address kFactoryAddress = {0x1234, 0x56, 0x789ABC};
// Preamp bit on with gain code 0xC9, which GainDecibels maps to index 9, "0".
constexpr uint16_t kFactorySetting = kPreampBit | 0xC9;

// The text must be exactly `digits` characters long and be read whole as hex, in either case; with
// 2 digits, "56" gives 0x56, while "5" or "5g" gives nothing.
std::optional<uint32_t> ParseHexField(std::string_view text, std::size_t digits) {
  uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
  if (text.size() != digits || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// A device whose microphone key is missing or too short gets a factory-sized
// one, so the setting word exists.
template <typename Change>
void ChangeSetting(PsrKeys& keys, Change change) {
  std::vector<uint16_t> words;
  if (auto value = keys.Find(kMicrophoneKey)) words.assign(value->begin(), value->end());
  // The test is "<=" because reading index 6 needs at least 7 words; a 4-word key becomes 31
  // words, with its first 4 kept and the rest zero.
  if (words.size() <= kSettingWord) words.resize(kMicrophoneWords, 0);
  words[kSettingWord] = change(words[kSettingWord]);
  keys.Set(kMicrophoneKey, words);
}

}  // namespace

std::vector<uint16_t> EncodeName(std::string_view bytes) {
  std::string padded(bytes);
  // A name of exactly kMaxNameBytes bytes gets no terminator; "abc" becomes "abc\0", which packs
  // to the words 0x6261 and 0x0063.
  if (padded.size() < kMaxNameBytes) padded += '\0';
  if (padded.size() % 2 != 0) padded += '\0';
  std::vector<uint16_t> words;
  for (std::size_t i = 0; i < padded.size(); i += 2) {
    words.push_back(static_cast<uint16_t>(static_cast<unsigned char>(padded[i]) |
                                          static_cast<unsigned char>(padded[i + 1]) << 8));
  }
  return words;
}

std::string DecodeName(std::span<const uint16_t> words) {
  std::string bytes;
  for (uint16_t word : words) {
    // Low byte first, mirroring EncodeName, so stopping at the first NUL also drops the padding
    // byte.
    for (char byte : {static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)}) {
      if (byte == '\0') return bytes;
      bytes += byte;
    }
  }
  return bytes;
}

std::vector<uint16_t> EncodeAddress(const Address& address) {
  // The factory address {0x1234, 0x56, 0x789ABC} encodes to 0x0078, 0x9ABC, 0x0056, 0x1234.
  return {static_cast<uint16_t>(address.lap >> 16 & 0xFF), static_cast<uint16_t>(address.lap),
          address.uap, address.nap};
}

std::optional<Address> DecodeAddress(std::span<const uint16_t> words) {
  if (words.size() != 4) return std::nullopt;
  // Only the low byte of words 0 and 2 is kept, so decoding the encoded factory address gives the
  // same address back.
  return Address{words[3], static_cast<uint8_t>(words[2]),
                 static_cast<uint32_t>(words[0] & 0xFF) << 16 | words[1]};
}

std::optional<Address> ParseAddress(std::string_view text) {
  const std::size_t first = text.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = text.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  // Fields are cut at the first two colons, so a third colon falls inside the LAP field and fails
  // to parse there.
  auto nap = ParseHexField(text.substr(0, first), 4);
  auto uap = ParseHexField(text.substr(first + 1, second - first - 1), 2);
  auto lap = ParseHexField(text.substr(second + 1), 6);
  if (!nap || !uap || !lap) return std::nullopt;
  return Address{static_cast<uint16_t>(*nap), static_cast<uint8_t>(*uap), *lap};
}

std::string FormatAddress(const Address& address) {
  // 15 bytes: 4 + 1 + 2 + 1 + 6 characters plus the terminating NUL.
  char text[sizeof "1234:56:789ABC"];
  std::snprintf(text, sizeof text, "%04X:%02X:%06X", static_cast<unsigned>(address.nap),
                static_cast<unsigned>(address.uap), static_cast<unsigned>(address.lap));
  return text;
}

void SetGainCode(PsrKeys& keys, uint8_t code) {
  ChangeSetting(keys, [code](uint16_t setting) {
    // Only the low byte is replaced, so the preamp bit and the rest of the high byte are kept.
    return static_cast<uint16_t>((setting & ~kGainMask) | code);
  });
}

void SetPreamp(PsrKeys& keys, bool on) {
  ChangeSetting(keys, [on](uint16_t setting) {
    return static_cast<uint16_t>(on ? setting | kPreampBit : setting & ~kPreampBit);
  });
}

std::optional<uint16_t> MicrophoneSetting(const PsrKeys& keys) {
  const auto words = keys.Find(kMicrophoneKey);
  // Unlike ChangeSetting, this does not pad: a short key reads as having no setting.
  if (!words || words->size() <= kSettingWord) return std::nullopt;
  return (*words)[kSettingWord];
}

uint8_t GainCode(uint16_t setting) { return static_cast<uint8_t>(setting & kGainMask); }
bool PreampOn(uint16_t setting) { return (setting & kPreampBit) != 0; }

std::optional<std::string_view> GainDecibels(uint8_t code) {
  // For codes below 0xC0 the subtraction goes negative and becomes a huge size_t, so the explicit
  // check on `code` comes first; 0xD6 gives index 22, the last entry, and 0xD7 gives 23, which is
  // rejected.
  const std::size_t index = code - kFirstTabledGain;
  if (code < kFirstTabledGain || index >= kGainDecibels.size()) return std::nullopt;
  return kGainDecibels[index];
}

PsrKeys FactoryKeys() {
  PsrKeys keys;
  keys.Set(kAddressKey, EncodeAddress(kFactoryAddress));
  keys.Set(kNameKey, EncodeName(kFactoryName));
  std::vector<uint16_t> microphone(kMicrophoneWords, 0);
  microphone[kSettingWord] = kFactorySetting;
  keys.Set(kMicrophoneKey, microphone);
  return keys;
}

}  // namespace testengine
