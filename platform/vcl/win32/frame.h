// How the model's properties translate into Win32 terms, without windows:
// frame styles, fonts, colours and the open dialog's filter list.
#pragma once

#include <string>
#include <string_view>

#include "vcl.h"
#include "win32_api.h"

namespace vcl::win32 {

struct FrameStyle {
  DWORD style = 0;
  DWORD ex_style = 0;

  bool operator==(const FrameStyle&) const = default;
};

// The window styles of a form's frame: border, title-bar buttons, on top.
FrameStyle FrameStyleOf(const TForm& form);

// The font the layout names, as CreateFontIndirectW takes it.
LOGFONTW LogFontOf(const TFont& font);

// A system colour (0xFF0000nn) as the system paints it now; others as they are.
COLORREF ColorOf(TColor color);

// "Desc|*.a;*.b|Desc2|*.c" as GetOpenFileNameW takes it: each part ended by
// a NUL and the list by one more. Empty when there is no whole pair.
std::wstring FilterList(std::u16string_view filter);

inline std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
inline UnicodeString FromWide(std::wstring_view text) { return UnicodeString(text.begin(), text.end()); }

// What a window shows as its text.
UnicodeString WindowText(HWND window);

}  // namespace vcl::win32
