// What the Win32 backend adds to the layer: the native handles of forms and
// controls, as the window library's Handle gives them, and a way to deliver
// waiting messages without running the loop.
#pragma once

#include "vcl.h"
#include "win32_api.h"

namespace vcl::win32 {

// The form's window, or nullptr before it was first shown.
HWND FormHandle(const TForm& form);
// The control's window, or nullptr before its form was first shown.
HWND ControlHandle(const TControl& control);
// Delivers every message waiting for this thread as the loop does, the
// dialog keys included, and returns.
void ProcessMessages();

}  // namespace vcl::win32
