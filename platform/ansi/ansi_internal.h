// Shared between the platform files of this layer only.
#pragma once

#include <string>
#include <string_view>

namespace ansi {

inline constexpr char16_t kReplacementChar = 0xFFFD;
// Not a character: no code page has it, so it becomes the substitute like any
// other unrepresentable character.
inline constexpr char32_t kLoneSurrogate = 0xFFFFFFFF;

// Whether this platform's conversions know the code page.
bool HasConverter(unsigned codepage);

// UTF-16 to code points; a lone surrogate becomes kLoneSurrogate.
std::u32string ToCodePoints(std::u16string_view text);

}  // namespace ansi
