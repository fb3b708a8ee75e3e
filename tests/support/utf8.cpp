/*
 * Converts between UTF-8 byte strings and the text and path types, through char8_t strings so that
 * no code page intervenes.
 */
#include "utf8.h"

namespace tarvelle::test {

std::string Utf8(const UnicodeString& text) { return ansi::ToUtf8(text); }

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace tarvelle::test
