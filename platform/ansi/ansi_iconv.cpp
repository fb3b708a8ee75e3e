// Code pages through iconv, where the system has no ANSI code page of its own:
// the setting ANSI_CODEPAGE stands in for it.
#include <iconv.h>

#include <algorithm>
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

// Runs all of `input` through the converter, and then the call that ends in
// the initial state and gives out what the converter still holds back (a
// code page that combines marks keeps the last character until it knows what
// follows). The output grows as needed, so nothing is ever cut off. Where the
// input cannot be converted, `substitute` stands in for `skip` bytes of it.
std::string Convert(const Converter& converter, std::string input, std::string_view substitute, std::size_t skip) {
  std::string out(input.size() * 2 + 16, '\0');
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
    // EILSEQ, or EINVAL for a sequence cut off at the end.
    if (out.size() - used < substitute.size()) out.resize(out.size() * 2 + substitute.size());
    out.replace(used, substitute.size(), substitute);
    used += substitute.size();
    const std::size_t passed = std::min(skip, in_left);
    in_ptr += passed;
    in_left -= passed;
  }
  out.resize(used);
  return out;
}

// UTF-32LE as bytes, and back.
std::string Bytes(const std::u32string& points) {
  return std::string(reinterpret_cast<const char*>(points.data()), points.size() * sizeof(char32_t));
}

UnicodeString FromUtf32Bytes(const std::string& bytes) {
  std::u32string points(bytes.size() / sizeof(char32_t), U'\0');
  std::memcpy(points.data(), bytes.data(), points.size() * sizeof(char32_t));
  UnicodeString out;
  out.reserve(points.size());
  for (char32_t point : points) AppendUtf16(out, point);
  return out;
}

}  // namespace

bool HasConverter(unsigned codepage) { return Converter("UTF-32LE", IconvName(codepage)).valid(); }

unsigned SystemCodePage() {
  static const unsigned codepage = CodePageFromSetting(std::getenv("ANSI_CODEPAGE"));
  return codepage;
}

AnsiString ToAnsi(std::u16string_view text, unsigned codepage) {
  if (codepage == kUtf8CodePage) return ToUtf8(text);
  if (!IsSupportedCodePage(codepage)) return ToAnsi(text, kDefaultCodePage);
  const Converter converter(IconvName(codepage), "UTF-32LE");
  return Convert(converter, Bytes(ToCodePoints(text)), "?", sizeof(char32_t));
}

namespace {

// An undefined byte, or a sequence cut off at the end: one substitute, then
// go on with the next byte so that a following valid character survives.
UnicodeString Decode(std::string_view text, const Converter& converter) {
  const std::u32string replacement(1, kReplacementChar);
  return FromUtf32Bytes(Convert(converter, std::string(text), Bytes(replacement), 1));
}

}  // namespace

UnicodeString ToUnicode(std::string_view text, unsigned codepage) {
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
