#include "sysutils.h"

#ifdef _WIN32
#include "windows_api.h"
#else
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <string>
#include <utility>

Exception::Exception(UnicodeString message) : Message(std::move(message)), utf8_(ansi::ToUtf8(Message)) {}

const char* Exception::what() const noexcept { return utf8_.c_str(); }

UnicodeString ExtractFileName(const UnicodeString& FileName) {
#ifdef _WIN32
  const std::size_t separator = FileName.find_last_of(u"\\:");
#else
  const std::size_t separator = FileName.find_last_of(u'/');
#endif
  return separator == UnicodeString::npos ? FileName : FileName.substr(separator + 1);
}

bool FileExists(const UnicodeString& FileName) {
  // A NUL would cut the name short and test another file.
  if (FileName.empty() || FileName.find(u'\0') != UnicodeString::npos) return false;
#ifdef _WIN32
  const std::wstring path(FileName.begin(), FileName.end());
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
#else
  const std::string path = ansi::ToUtf8(FileName);
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
#endif
}

// The user's number format, as the float-to-text conversion of the window
// library takes it from the user's locale settings.
namespace {

constexpr char16_t FULL_STOP = u'.';

// The symbol's first character, when it is one UTF-16 unit.
char16_t FirstCharacter(std::u16string_view symbol) {
  if (symbol.empty()) return FULL_STOP;
  const char16_t first = symbol.front();
  const bool single_unit = (first < 0xD800 || first > 0xDFFF) && first != 0xFFFD;
  return single_unit ? first : FULL_STOP;
}

#ifdef _WIN32
// The user's own setting, as every other program on the desktop shows it.
UnicodeString UserDecimalSymbol() {
  wchar_t symbol[16] = {};
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, symbol, 16) < 2) return UnicodeString();
  return UnicodeString(symbol, symbol + std::char_traits<wchar_t>::length(symbol));
}
#else
// The user's numeric locale, looked up as the C library does for LC_NUMERIC.
const char* NumericLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// The radix text is in the locale's own character set, which need not be
// UTF-8; a locale object of its own leaves the process's global one alone.
UnicodeString UserDecimalSymbol() {
  const locale_t locale = newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, NumericLocaleName(), static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return UnicodeString();
  const char* radix = nl_langinfo_l(RADIXCHAR, locale);
  UnicodeString symbol = radix != nullptr ? ansi::FromCharset(radix, nl_langinfo_l(CODESET, locale)) : UnicodeString();
  freelocale(locale);
  return symbol;
}
#endif

}  // namespace

char16_t UserDecimalSeparator() { return FirstCharacter(UserDecimalSymbol()); }
