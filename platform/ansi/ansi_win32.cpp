// Code pages through the system: its ANSI code page, and its own tables.
#include <windows.h>

#include <string>

#include "ansi.h"
#include "ansi_internal.h"

namespace ansi {
namespace {

struct Narrowed {
  AnsiString text;
  bool substituted = false;
};

Narrowed Narrow(unsigned codepage, DWORD flags, std::wstring_view wide) {
  if (wide.empty()) return {};
  const auto call = [&](char* out, int size, BOOL* used) {
    return ::WideCharToMultiByte(codepage, flags, wide.data(), static_cast<int>(wide.size()), out, size,
                                 "?", used);
  };
  Narrowed narrowed;
  BOOL used = FALSE;
  const int size = call(nullptr, 0, &used);
  narrowed.text.resize(static_cast<std::size_t>(size));
  narrowed.text.resize(static_cast<std::size_t>(call(narrowed.text.data(), size, &used)));
  narrowed.substituted = used != FALSE;
  return narrowed;
}

// The system would give a character beyond the BMP one '?' for each half of
// its surrogate pair, and a lone surrogate whatever it likes: each is made a
// single '?' here, as everywhere else.
AnsiString NarrowWithFlags(unsigned codepage, DWORD flags, std::u16string_view text) {
  AnsiString out;
  std::wstring run;
  const auto flush = [&] {
    out += Narrow(codepage, flags, run).text;
    run.clear();
  };
  for (char32_t point : ToCodePoints(text)) {
    if (point == kLoneSurrogate) {
      run.push_back(L'?');
    } else if (point < 0x10000) {
      run.push_back(static_cast<wchar_t>(point));
    } else {
      flush();
      UnicodeString pair;
      AppendUtf16(pair, point);
      const Narrowed narrowed = Narrow(codepage, flags, std::wstring(pair.begin(), pair.end()));
      out += narrowed.substituted ? AnsiString("?") : narrowed.text;
    }
  }
  flush();
  return out;
}

}  // namespace

bool HasConverter(unsigned codepage) { return ::IsValidCodePage(codepage) != 0; }

unsigned SystemCodePage() { return ::GetACP(); }

// No best fit: a character the code page lacks is '?', never a look-alike
// that could name another file or say something else.
AnsiString ToAnsi(std::u16string_view text, unsigned codepage) {
  if (codepage == kUtf8CodePage) return ToUtf8(text);
  if (!IsSupportedCodePage(codepage)) return ToAnsi(text, kDefaultCodePage);
  // The few code pages that take no flags refuse this one.
  const wchar_t probe = L'a';
  const bool takes_flags = ::WideCharToMultiByte(codepage, WC_NO_BEST_FIT_CHARS, &probe, 1, nullptr, 0,
                                                 nullptr, nullptr) != 0;
  return NarrowWithFlags(codepage, takes_flags ? WC_NO_BEST_FIT_CHARS : 0, text);
}

UnicodeString ToUnicode(std::string_view text, unsigned codepage) {
  if (codepage == kUtf8CodePage) return FromUtf8(text);
  if (!IsSupportedCodePage(codepage)) return ToUnicode(text, kDefaultCodePage);
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size = ::MultiByteToWideChar(codepage, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  wide.resize(static_cast<std::size_t>(::MultiByteToWideChar(codepage, 0, text.data(), length, wide.data(), size)));
  return UnicodeString(wide.begin(), wide.end());
}

}  // namespace ansi
