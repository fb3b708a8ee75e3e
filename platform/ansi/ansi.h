// Narrow text in the system ANSI code page, wide text as UTF-16, and the
// conversions between them. Only this layer converts text; every other layer
// calls it.
#pragma once

#include <string>
#include <string_view>

// Bytes in the system ANSI code page.
using AnsiString = std::string;
// UTF-16 text, as the controls show it.
using UnicodeString = std::u16string;

namespace ansi {

// The code page for 65001: narrow text is UTF-8.
inline constexpr unsigned kUtf8CodePage = 65001;
// Used when ANSI_CODEPAGE is unset or names a code page that is not accepted.
inline constexpr unsigned kDefaultCodePage = 1252;

// The system ANSI code page: the system's own on Windows; elsewhere read once
// from ANSI_CODEPAGE.
unsigned SystemCodePage();

// The code page an ANSI_CODEPAGE setting names: the default when unset or empty; the
// default, with one warning on stderr, when it names no supported code page.
unsigned CodePageFromSetting(const char* setting);

// Whether the code page is one a Windows system can have as its ANSI code
// page (874, 932, 936, 949, 950, 1250 to 1258, 65001), and conversions here
// know it.
bool IsSupportedCodePage(unsigned codepage);

// Wide to narrow: a character the code page cannot represent, a lone
// surrogate included, becomes '?'. Nothing is reported.
AnsiString ToAnsi(std::u16string_view text, unsigned codepage);
AnsiString ToAnsi(std::u16string_view text);

// Narrow to wide: each character of the code page reads alone and in its
// place; a letter and a mark after it are never joined. A byte or sequence
// the code page does not define becomes U+FFFD (on Windows, what the
// system's table says; it gives a few undefined single bytes C1 control
// characters instead). Nothing is reported.
UnicodeString ToUnicode(std::string_view text, unsigned codepage);
UnicodeString ToUnicode(std::string_view text);

#ifndef _WIN32
// Narrow to wide from a character set as the C library names it (a locale's
// CODESET). A charset iconv does not know gives one U+FFFD.
UnicodeString FromCharset(std::string_view text, const char* charset);
#endif

// Appends one code point, as a surrogate pair when it is beyond the BMP.
void AppendUtf16(UnicodeString& text, char32_t point);

// UTF-8 at the edges that want it (file-system paths, FLTK, JSON).
std::string ToUtf8(std::u16string_view text);
UnicodeString FromUtf8(std::string_view text);

}  // namespace ansi
