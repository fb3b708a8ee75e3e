#include "ansi.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ansi {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Not a character: iconv refuses it, so it becomes the substitute like any
// other unrepresentable character.
constexpr char32_t kLoneSurrogate = 0xFFFFFFFF;

std::string IconvName(unsigned codepage) {
  if (codepage == kUtf8CodePage) return "UTF-8";
  return "CP" + std::to_string(codepage);
}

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


}  // namespace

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

bool IsSupportedCodePage(unsigned codepage) {
  return Converter("UTF-32LE", IconvName(codepage)).valid();
}

unsigned SystemCodePage() {
  static const unsigned codepage = CodePageFromSetting(std::getenv("ANSI_CODEPAGE"));
  return codepage;
}

AnsiString ToAnsi(std::u16string_view text, unsigned codepage) {
  if (codepage == kUtf8CodePage) return ToUtf8(text);
  const Converter converter(IconvName(codepage), "UTF-32LE");
  if (!converter.valid()) return ToAnsi(text, kDefaultCodePage);
  std::u32string points = ToCodePoints(text);
  AnsiString out;
  out.resize(points.size() * 2 + 8);  // a DBCS character takes at most two bytes
  char* in_ptr = reinterpret_cast<char*>(points.data());
  size_t in_left = points.size() * sizeof(char32_t);
  char* out_ptr = out.data();
  size_t out_left = out.size();
  while (in_left > 0) {
    if (iconv(converter.get(), &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1)) break;
    if (errno != EILSEQ) break;  // E2BIG cannot happen with the size reserved above
    *out_ptr++ = '?';
    --out_left;
    in_ptr += sizeof(char32_t);
    in_left -= sizeof(char32_t);
  }
  // Stateful code pages end in their initial shift state.
  iconv(converter.get(), nullptr, nullptr, &out_ptr, &out_left);
  out.resize(static_cast<size_t>(out_ptr - out.data()));
  return out;
}

AnsiString ToAnsi(std::u16string_view text) { return ToAnsi(text, SystemCodePage()); }

UnicodeString ToUnicode(std::string_view text, unsigned codepage) {
  const Converter converter("UTF-32LE", IconvName(codepage));
  if (!converter.valid()) return ToUnicode(text, kDefaultCodePage);
  std::string input(text);
  std::u32string points(input.size() + 1, U'\0');
  char* in_ptr = input.data();
  size_t in_left = input.size();
  char* out_ptr = reinterpret_cast<char*>(points.data());
  size_t out_left = points.size() * sizeof(char32_t);
  while (in_left > 0) {
    if (iconv(converter.get(), &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1)) break;
    // An undefined byte, or a sequence cut off at the end: one substitute, then
    // go on with the next byte so that a following valid character survives.
    std::memcpy(out_ptr, &kReplacement, sizeof kReplacement);
    out_ptr += sizeof(char32_t);
    out_left -= sizeof(char32_t);
    ++in_ptr;
    --in_left;
  }
  points.resize(static_cast<size_t>(out_ptr - reinterpret_cast<char*>(points.data())) / sizeof(char32_t));
  UnicodeString out;
  out.reserve(points.size());
  for (char32_t point : points) AppendUtf16(out, point);
  return out;
}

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

UnicodeString FromUtf8(std::string_view text) { return ToUnicode(text, kUtf8CodePage); }

}  // namespace ansi
