// Code pages through iconv, where the system has no ANSI code page of its own:
// the setting ANSI_CODEPAGE stands in for it.
#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

}  // namespace

bool IsSupportedCodePage(unsigned codepage) {
  return codepage == kUtf8CodePage || Converter("UTF-32LE", IconvName(codepage)).valid();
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

namespace {

UnicodeString Decode(std::string_view text, const Converter& converter) {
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
    const char32_t replacement = kReplacementChar;
    std::memcpy(out_ptr, &replacement, sizeof replacement);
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

}  // namespace

UnicodeString ToUnicode(std::string_view text, unsigned codepage) {
  if (codepage == kUtf8CodePage) return FromUtf8(text);
  const Converter converter("UTF-32LE", IconvName(codepage));
  if (!converter.valid()) return ToUnicode(text, kDefaultCodePage);
  return Decode(text, converter);
}

UnicodeString FromCharset(std::string_view text, const char* charset) {
  const Converter converter("UTF-32LE", charset);
  if (!converter.valid()) return UnicodeString(1, kReplacementChar);
  return Decode(text, converter);
}

}  // namespace ansi
