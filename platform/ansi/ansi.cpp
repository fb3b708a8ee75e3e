// What both platforms share: the code-page setting rule and UTF-8, which is
// converted here rather than by the system so it reads the same everywhere.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ansi.h"
#include "ansi_internal.h"

namespace ansi {

std::u32string ToCodePoints(std::u16string_view text) {
  std::u32string points;
  points.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      points.push_back(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (high || low) {
      points.push_back(kLoneSurrogate);
    } else {
      points.push_back(unit);
    }
  }
  return points;
}

// The code pages a Windows system can have as its ANSI code page. The others
// iconv knows (EBCDIC, the stateful ones) break narrow text: ASCII no longer
// reads as ASCII, and shift bytes appear.
bool IsSupportedCodePage(unsigned codepage) {
  const bool ansi = codepage == 874 || codepage == 932 || codepage == 936 || codepage == 949 || codepage == 950 ||
                    (codepage >= 1250 && codepage <= 1258) || codepage == kUtf8CodePage;
  return ansi && (codepage == kUtf8CodePage || HasConverter(codepage));
}

unsigned CodePageFromSetting(const char* setting) {
  if (setting == nullptr || *setting == '\0') return kDefaultCodePage;
  char* end = nullptr;
  const unsigned long value = std::strtoul(setting, &end, 10);
  if (*end == '\0' && value > 0 && value < 100000 && IsSupportedCodePage(static_cast<unsigned>(value))) {
    return static_cast<unsigned>(value);
  }
  std::fprintf(stderr, "ANSI_CODEPAGE=%s is not a code page this system knows; using %u\n", setting, kDefaultCodePage);
  return kDefaultCodePage;
}

void AppendUtf16(UnicodeString& text, char32_t point) {
  if (point < 0x10000) {
    text.push_back(static_cast<char16_t>(point));
  } else {
    point -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
  }
}

AnsiString ToAnsi(std::u16string_view text) { return ToAnsi(text, SystemCodePage()); }

UnicodeString ToUnicode(std::string_view text) { return ToUnicode(text, SystemCodePage()); }

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t point : ToCodePoints(text)) {
    if (point == kLoneSurrogate) {
      out.push_back('?');
    } else if (point < 0x80) {
      out.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (point >> 6)));
      out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (point >> 12)));
      out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (point >> 18)));
      out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
  }
  return out;
}

namespace {

// The code point of the well-formed sequence at the start of `text`, and its
// length; length 0 when it is not one (overlong, a surrogate, beyond U+10FFFF
// or cut off).
struct Decoded {
  char32_t point = 0;
  std::size_t length = 0;
};

Decoded DecodeUtf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t point = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, point = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, point = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, point = lead & 0x07, least = 0x10000;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    point = point << 6 | (byte(i) & 0x3F);
  }
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return {};
  return {point, length};
}

}  // namespace

// A byte that does not start a well-formed sequence becomes one U+FFFD, and
// decoding goes on with the next byte, so that what follows survives.
UnicodeString FromUtf8(std::string_view text) {
  UnicodeString out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Decoded decoded = DecodeUtf8(text);
    if (decoded.length == 0) {
      out.push_back(kReplacementChar);
      text.remove_prefix(1);
    } else {
      AppendUtf16(out, decoded.point);
      text.remove_prefix(decoded.length);
    }
  }
  return out;
}

}  // namespace ansi
