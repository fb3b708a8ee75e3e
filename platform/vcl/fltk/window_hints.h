// What the window manager is told about a form's window: its title-bar
// buttons, whether it resizes, stays on top or has a task-bar button, and
// which window it belongs to.
#pragma once

#include <array>

#include "vcl.h"

class Fl_Window;

namespace vcl::fltk {

struct WindowRole {
  bool resizable = true;
  bool close_box = true;
  bool minimize_box = true;
  bool maximize_box = true;
  bool stay_on_top = false;
  bool skip_taskbar = false;

  bool operator==(const WindowRole&) const = default;
};

// `owned`: another form has the task-bar button and this one belongs to it.
WindowRole RoleOf(const TForm& form, bool owned);

// The five longs of the _MOTIF_WM_HINTS property for the role.
std::array<long, 5> MotifHints(const WindowRole& role);

// Puts the window in the middle of the primary screen.
void CenterOnScreen(Fl_Window& window);

// Shows the window with the role; `owner`, when set, is the window it
// belongs to.
void ShowWithRole(Fl_Window& window, const WindowRole& role, Fl_Window* owner);

}  // namespace vcl::fltk
