// The modal message box: the text, wrapped, above a strip with one OK button.
#pragma once

#include "vcl.h"

class Fl_Window;

namespace vcl::fltk {

// Returns when the user dismisses it: OK, Return, Escape or the close box.
// It belongs to `owner` when set.
void RunMessageBox(const UnicodeString& title, const UnicodeString& text, Fl_Window* owner);

}  // namespace vcl::fltk
