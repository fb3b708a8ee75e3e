// Which FLTK font draws a text. Linux lacks the Windows fonts the layouts
// name, and FLTK draws each string with one font, so a text with characters
// the usual font lacks is drawn wholly in a font that has them all.
#pragma once

#include <FL/Enumerations.H>

#include <string>
#include <string_view>

#include "vcl.h"

namespace vcl::fltk {

struct Face {
  Fl_Font font = FL_HELVETICA;
  Fl_Fontsize size = FL_NORMAL_SIZE;

  bool operator==(const Face&) const = default;
};

// The size of the desktop's own texts: menus, status bars, message boxes.
inline constexpr Fl_Fontsize kSystemFontSize = 14;

// The installed family drawn for a font name.
std::string StandInFamily(std::u16string_view name);
// FLTK sizes are the character height in pixels, as a negative Height is.
Fl_Fontsize FontSize(int height);

// The face that shows every character of `utf8_text` in `font`, or as close
// to it as the installed fonts allow.
Face FaceFor(const TFont& font, std::string_view utf8_text);
// The same for the desktop's own sans font.
Face SystemFaceFor(std::string_view utf8_text);

}  // namespace vcl::fltk
