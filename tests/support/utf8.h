// Texts and paths as UTF-8, the one encoding tests compare and print in.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "ansi.h"

namespace tarvelle::test {

std::string Utf8(const UnicodeString& text);
// std::filesystem's narrow strings are in the ANSI code page on Windows;
// these are UTF-8 everywhere, as the simulated library's paths are.
std::string Utf8(const std::filesystem::path& path);
std::filesystem::path PathFromUtf8(std::string_view utf8);

}  // namespace tarvelle::test
