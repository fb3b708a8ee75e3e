/*
 * Reads a window's DPI and the status-bar font at a given DPI. It calls the per-monitor user32
 * functions when GetProcAddress finds them. Otherwise it falls back to the screen's device caps
 * and the system metrics at the system DPI. Each function is looked up only once and kept in a
 * function-local static.
 */
#include "dpi.h"

namespace vcl::win32 {
namespace {

// A user32 function the oldest supported Windows lacks, or nullptr there.
template <class Function>
Function User32(const char* name) {
  const FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name);
  return reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using SystemParametersInfoForDpiFunction = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);

// The one DPI of every monitor before per-monitor scaling.
int SystemDpi() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  // A zero or failing reading falls back to the unscaled 96.
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

int WindowDpi(HWND window) {
  static const auto for_window = User32<GetDpiForWindowFunction>("GetDpiForWindow");
  if (for_window == nullptr) return SystemDpi();
  const UINT dpi = for_window(window);
  // GetDpiForWindow gives 0 for a handle that is not a window, and then the system DPI is used
  // instead.
  return dpi > 0 ? static_cast<int>(dpi) : SystemDpi();
}

LOGFONTW StatusFontAt(int dpi) {
  static const auto for_dpi = User32<SystemParametersInfoForDpiFunction>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // Without the per-DPI call, or when it fails, the metrics are read at the system DPI instead.
  if (for_dpi == nullptr || !for_dpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  }
  return metrics.lfStatusFont;
}

}  // namespace vcl::win32
