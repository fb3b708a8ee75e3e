// <windows.h> for the layer's sources. Its macros of these names would
// rename the layer's own functions and constants, which have the same values.
#pragma once

#ifdef _WIN32
#include <windows.h>
#undef ANSI_CHARSET
#undef DEFAULT_CHARSET
#undef FindResource
#undef MessageBox
#endif
