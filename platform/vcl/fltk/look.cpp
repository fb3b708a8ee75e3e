#include "look.h"

namespace vcl::fltk {

Fl_Color ToFlColor(TColor color) {
  switch (color) {
    case clBtnFace:
      return FL_BACKGROUND_COLOR;  // set to kButtonFaceGrey at start
    case clWindowText:
      return FL_BLACK;
    case clWindow:
      return FL_WHITE;
    default:
      break;
  }
  // Plain colours are 0x00BBGGRR; the layouts use no other system colour.
  if (color >> 24 != 0) return FL_BACKGROUND_COLOR;
  return fl_rgb_color(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

std::string LabelText(std::u16string_view text) {
  std::string label;
  for (char c : ansi::ToUtf8(text)) {
    if (c == '@') label += '@';
    label += c;
  }
  return label;
}

}  // namespace vcl::fltk
