// The system's own message box and open dialog.
#pragma once

#include <optional>

#include "vcl.h"
#include "win32_api.h"

namespace vcl::win32 {

// Modal: returns when the user dismisses the box with OK. Without an owner
// it is task-modal, so that no window of the program takes input meanwhile.
void RunMessageBox(HWND owner, const UnicodeString& title, const UnicodeString& text);

// Modal: the accepted full path, or nothing when the user cancelled.
std::optional<UnicodeString> RunOpenDialog(HWND owner, const TOpenDialog& dialog);

}  // namespace vcl::win32
