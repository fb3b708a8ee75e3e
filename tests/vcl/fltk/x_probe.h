// What the X server and the window manager hold about a window, and text
// measures. Kept apart from the tests: the headers these need bring X11's
// macros (None, Button1), which clash with gtest and the forms.
#pragma once

#include <FL/Enumerations.H>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class Fl_Window;

namespace tarvelle::test::xprobe {

using WindowId = unsigned long;

WindowId IdOf(const Fl_Window& window);
// The atoms a property of the window lists, by name.
std::vector<std::string> AtomNames(WindowId window, const char* property);
bool HasAtom(WindowId window, const char* property, const std::string& atom);
// The 32-bit items of a property of any type.
std::vector<long> Longs(WindowId window, const char* property);
std::optional<WindowId> TransientFor(WindowId window);
// Width and height of the first icon in _NET_WM_ICON.
std::optional<std::pair<long, long>> IconSize(WindowId window);
// Asks for the window to move, as a user dragging it would.
void Move(WindowId window, int x, int y);

// How wide FLTK draws the text on one line.
int TextWidth(Fl_Font font, Fl_Fontsize size, const std::string& text);

}  // namespace tarvelle::test::xprobe
