// The Win32 headers the backend uses, with the layer's names kept free of
// their macros.
#pragma once

#include "windows_api.h"
// After windows.h, which they need.
#include <commctrl.h>
#include <commdlg.h>

#undef FindResource
#undef MessageBox
