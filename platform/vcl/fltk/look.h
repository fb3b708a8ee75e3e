// How the model's colours and texts look in FLTK.
#pragma once

#include <FL/Enumerations.H>

#include <string>
#include <string_view>

#include "vcl.h"

namespace vcl::fltk {

// The face grey of buttons and dialogs, and the highlight of selected menu
// items and text, on the desktop the layouts were made for.
inline constexpr unsigned char kButtonFaceGrey = 240;
inline constexpr unsigned char kHighlightRgb[] = {0, 120, 215};

Fl_Color ToFlColor(TColor color);

// The UTF-8 label that shows `text`. FLTK reads '@' as the start of a
// symbol; doubled, it shows itself. '&' keeps its meaning: an access key
// on buttons, check boxes and menus, as on Windows, and itself elsewhere.
std::string LabelText(std::u16string_view text);

}  // namespace vcl::fltk
