// The display scale a window is on, and the system's metrics at a scale.
// The per-monitor calls came with Windows 10; on older systems the program
// runs at the system's one DPI.
#pragma once

#include "win32_api.h"

namespace vcl::win32 {

// The DPI of the monitor the window is on, as the system scales it for this
// program: 96 for an unaware one.
int WindowDpi(HWND window);

// The font the system draws status bars with at this DPI.
LOGFONTW StatusFontAt(int dpi);

}  // namespace vcl::win32
