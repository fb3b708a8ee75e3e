// Code pages through iconv, where the system has no ANSI code page of its own:
// the setting ANSI_CODEPAGE stands in for it.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "ansi.h"
#include "ansi_internal.h"

namespace ansi {
namespace {

std::string IconvName(unsigned codepage) { return "CP" + std::to_string(codepage); }

// One conversion descriptor, closed with its owner.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Runs the UTF-32LE `input` through the converter, and then the call that
// ends in the initial state. The output grows as needed, so nothing is ever
// cut off. A character the code page cannot represent becomes '?'.
std::string Encode(const Converter& converter, std::string input) {
  std::string out(input.size() / sizeof(char32_t) * 2 + 16, '\0');
  std::size_t used = 0;
  char* in_ptr = input.data();
  std::size_t in_left = input.size();
  for (;;) {
    char* out_ptr = out.data() + used;
    std::size_t out_left = out.size() - used;
    const bool ending = in_left == 0;
    const std::size_t result = ending ? iconv(converter.get(), nullptr, nullptr, &out_ptr, &out_left)
                                      : iconv(converter.get(), &in_ptr, &in_left, &out_ptr, &out_left);
    used = out.size() - out_left;
    const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
    if (error == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    if (ending) break;
    if (error == 0) continue;
    if (used == out.size()) out.resize(out.size() * 2);
    out[used++] = '?';
    const std::size_t passed = std::min(sizeof(char32_t), in_left);
    in_ptr += passed;
    in_left -= passed;
  }
  out.resize(used);
  return out;
}

// Every code page accepted here reads ASCII as ASCII, so text of ASCII alone
// needs no converter; and a converter's first open loads its modules, which a
// program whose texts are all ASCII then never maps.
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

// UTF-32LE as bytes.
std::string Bytes(const std::u32string& points) {
  return std::string(reinterpret_cast<const char*>(points.data()), points.size() * sizeof(char32_t));
}

}  // namespace

bool HasConverter(unsigned codepage) { return Converter("UTF-32LE", IconvName(codepage)).valid(); }

unsigned SystemCodePage() {
  static const unsigned codepage = CodePageFromSetting(std::getenv("ANSI_CODEPAGE"));
  return codepage;
}

AnsiString ToAnsi(std::u16string_view text, unsigned codepage) {
  if (IsAscii(text)) return AnsiString(text.begin(), text.end());
  if (codepage == kUtf8CodePage) return ToUtf8(text);
  if (!IsSupportedCodePage(codepage)) return ToAnsi(text, kDefaultCodePage);
  const Converter converter(IconvName(codepage), "UTF-32LE");
  return Encode(converter, Bytes(ToCodePoints(text)));
}

namespace {

// The longest character of the charsets read here, in bytes.
constexpr std::size_t kLongestCharacter = 4;

// The code points of the character at the start of `text`, and its length in
// bytes; length 0 when no character starts there (an undefined byte, or a
// sequence cut off at the end).
struct Character {
  std::u32string points;
  std::size_t length = 0;
};

// Decoded alone, from the initial state, with what the decoder holds back
// given out at once: nothing that follows can join it.
Character FirstCharacter(const Converter& converter, std::string_view text) {
  const std::size_t longest = std::min(kLongestCharacter, text.size());
  for (std::size_t length = 1; length <= longest; ++length) {
    std::string input(text.substr(0, length));
    char32_t points[8];
    char* in_ptr = input.data();
    std::size_t in_left = input.size();
    char* out_ptr = reinterpret_cast<char*>(points);
    std::size_t out_left = sizeof points;
    iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter.get(), &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
      if (errno == EINVAL) continue;  // cut off: one byte more
      return {};
    }
    if (iconv(converter.get(), nullptr, nullptr, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) return {};
    return {std::u32string(points, (sizeof points - out_left) / sizeof(char32_t)), length};
  }
  return {};
}

// One character at a time: glibc's decoders for 1255 and 1258 would join a
// letter and the mark after it into one character, so that a path's bytes
// named another file, and would give an undefined byte's substitute before a
// letter they still held. Windows gives each character of these code pages
// alone. An undefined byte, or a sequence cut off at the end, is one
// substitute; decoding goes on with the next byte, so that a following valid
// character survives.
UnicodeString Decode(std::string_view text, const Converter& converter) {
  UnicodeString out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Character character = FirstCharacter(converter, text);
    if (character.length == 0) {
      out.push_back(kReplacementChar);
      text.remove_prefix(1);
    } else {
      for (char32_t point : character.points) AppendUtf16(out, point);
      text.remove_prefix(character.length);
    }
  }
  return out;
}

}  // namespace

UnicodeString ToUnicode(std::string_view text, unsigned codepage) {
  if (IsAscii(text)) return UnicodeString(text.begin(), text.end());
  if (codepage == kUtf8CodePage) return FromUtf8(text);
  if (!IsSupportedCodePage(codepage)) return ToUnicode(text, kDefaultCodePage);
  return Decode(text, Converter("UTF-32LE", IconvName(codepage)));
}

UnicodeString FromCharset(std::string_view text, const char* charset) {
  const Converter converter("UTF-32LE", charset);
  if (!converter.valid()) return UnicodeString(1, kReplacementChar);
  return Decode(text, converter);
}

}  // namespace ansi
