// The floor of the Windows start-up and exit figures: the tool's main window
// written directly against Win32. The same window and control classes,
// styles, texts, fonts, menu, status bar, icon and manifest (common controls
// 6, per-monitor DPI awareness), sized for the window's DPI as the window
// library sizes a form designed at 96 dpi; the same message loop with the
// dialog keys. Closed, it destroys its window and ends.
//
// Built with FLOOR_IMPORTS_ENGINE, it also imports the device library through
// its import table by ordinal, as the tool does, without calling it.
#include <windows.h>
#include <commctrl.h>

#include <initializer_list>

#ifdef FLOOR_IMPORTS_ENGINE
#include "engine.h"

// Referenced, so that the linker keeps the import and the loader binds the
// library at start.
extern "C" {
decltype(&engine_close) volatile floor_engine_close = &engine_close;
}
#endif

namespace {

constexpr int kDesignDpi = 96;
constexpr int kClientWidth = 479;
constexpr int kClientHeight = 215;
constexpr int kFontHeight = -16;
constexpr int kFirstControlId = 100;
constexpr UINT kFirstMenuId = 1000;
constexpr DWORD kFrameStyle = WS_CLIPCHILDREN | WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kFrameExStyle = WS_EX_CONTROLPARENT | WS_EX_TOPMOST;
constexpr wchar_t kClassName[] = L"TForm1";

struct Bounds {
  int left, top, width, height;
};

// The user32 functions of per-monitor scaling, which Windows 7 lacks.
template <class Function>
Function User32(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

int DpiOf(HWND window) {
  static const auto for_window = User32<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
  if (for_window != nullptr) {
    if (const UINT dpi = for_window(window)) return static_cast<int>(dpi);
  }
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}

HFONT StatusFont(int dpi) {
  static const auto for_dpi = User32<BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT)>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (for_dpi == nullptr || !for_dpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  }
  return ::CreateFontIndirectW(&metrics.lfStatusFont);
}

HFONT Consolas(int dpi, bool bold) {
  LOGFONTW log{};
  log.lfHeight = ::MulDiv(kFontHeight, dpi, kDesignDpi);
  log.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  log.lfCharSet = ANSI_CHARSET;
  log.lfOutPrecision = OUT_DEFAULT_PRECIS;
  log.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  log.lfQuality = DEFAULT_QUALITY;
  log.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  ::lstrcpyW(log.lfFaceName, L"Consolas");
  return ::CreateFontIndirectW(&log);
}

struct Window {
  HWND frame = nullptr;
  HFONT font = nullptr;
  HFONT bold = nullptr;
  HFONT status_font = nullptr;
};
Window the_window;

HWND Child(const wchar_t* window_class, const wchar_t* text, DWORD style, DWORD ex_style, Bounds bounds, int dpi,
           int id, HFONT font) {
  const HWND child = ::CreateWindowExW(
      ex_style, window_class, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, ::MulDiv(bounds.left, dpi, kDesignDpi),
      ::MulDiv(bounds.top, dpi, kDesignDpi), ::MulDiv(bounds.width, dpi, kDesignDpi),
      ::MulDiv(bounds.height, dpi, kDesignDpi), the_window.frame, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

// The label sized to its caption, as an automatically sized label is.
void FitToText(HWND label, HFONT font) {
  wchar_t text[128];
  const int length = ::GetWindowTextW(label, text, 128);
  HDC dc = ::GetDC(label);
  const HGDIOBJ old = ::SelectObject(dc, font);
  RECT rect{};
  ::DrawTextW(dc, text, length, &rect, DT_CALCRECT | DT_EXPANDTABS | DT_NOCLIP);
  ::SelectObject(dc, old);
  ::ReleaseDC(label, dc);
  ::SetWindowPos(label, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// In the z-order that the focus moves in: the tab stops by their order, the
// label right before the edit box it names, the status bar last.
void MakeControls(int dpi) {
  Window& w = the_window;
  w.font = Consolas(dpi, false);
  w.bold = Consolas(dpi, true);
  w.status_font = StatusFont(dpi);
  int id = kFirstControlId;
  Child(L"BUTTON", L"Connect", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0, {8, 114, 185, 41}, dpi, id++, w.font);
  Child(L"BUTTON", L"OPEN", BS_PUSHBUTTON | WS_TABSTOP, 0, {391, 57, 76, 35}, dpi, id++, w.font);
  const HWND label =
      Child(L"STATIC", L"Please select the file to merge(psr only)", SS_LEFT, 0, {8, 16, 0, 0}, dpi, id++, w.bold);
  FitToText(label, w.bold);
  Child(L"EDIT", L"", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, {8, 57, 377, 35}, dpi, id++, w.font);
  Child(L"BUTTON", L"Merge start", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0, {199, 114, 186, 41}, dpi, id++,
        w.font);
  const HWND status = Child(STATUSCLASSNAMEW, L"", CCS_NOPARENTALIGN | CCS_NORESIZE, 0, {0, 176, kClientWidth, 39},
                            dpi, id++, w.status_font);
  ::SendMessageW(status, SB_SIMPLE, TRUE, 0);
}

HMENU MakeMenu() {
  const HMENU help = ::CreatePopupMenu();
  UINT id = kFirstMenuId;
  for (const wchar_t* caption : {L"&How to enter merge mode", L"&Read Info", L"&Post-merge reset", L"&Exit"}) {
    ::AppendMenuW(help, MF_STRING | MF_ENABLED, id++, caption);
  }
  const HMENU bar = ::CreateMenu();
  ::AppendMenuW(bar, MF_POPUP | MF_ENABLED, reinterpret_cast<UINT_PTR>(help), L"&Help");
  return bar;
}

// The client area at the DPI, the frame grown by what a wrapped menu bar takes.
void FitClientArea(int dpi) {
  const int width = ::MulDiv(kClientWidth, dpi, kDesignDpi);
  const int height = ::MulDiv(kClientHeight, dpi, kDesignDpi);
  RECT client{};
  ::GetClientRect(the_window.frame, &client);
  RECT frame{};
  ::GetWindowRect(the_window.frame, &frame);
  ::SetWindowPos(the_window.frame, nullptr, 0, 0, frame.right - frame.left + width - client.right,
                 frame.bottom - frame.top + height - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CentreOnScreen() {
  RECT frame{};
  ::GetWindowRect(the_window.frame, &frame);
  const int x = (::GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2;
  const int y = (::GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2;
  ::SetWindowPos(the_window.frame, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ACTIVATE:
      // The first tab stop that takes the focus has it, as in a dialog.
      if (LOWORD(wparam) != WA_INACTIVE) {
        if (const HWND first = ::GetNextDlgTabItem(window, nullptr, FALSE)) ::SetFocus(first);
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC: {
      const HDC dc = reinterpret_cast<HDC>(wparam);
      ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CTLCOLOREDIT: {
      const HDC dc = reinterpret_cast<HDC>(wparam);
      ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
      ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_CLOSE:
      ::DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

void RegisterFrameClass() {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_DBLCLKS;
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = instance;
  window_class.hIcon = ::LoadIconW(instance, L"MAINICON");
  window_class.hIconSm = static_cast<HICON>(::LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                          ::GetSystemMetrics(SM_CXSMICON),
                                                          ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kClassName;
  ::RegisterClassExW(&window_class);
}

}  // namespace

int main() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_BAR_CLASSES | ICC_STANDARD_CLASSES;
  ::InitCommonControlsEx(&controls);
  RegisterFrameClass();
  RECT rect{0, 0, kClientWidth, kClientHeight};
  ::AdjustWindowRectEx(&rect, kFrameStyle, TRUE, kFrameExStyle);
  the_window.frame = ::CreateWindowExW(kFrameExStyle, kClassName, L"Tarvelle v0.3 For HS8/ROM", kFrameStyle, 0, 0,
                                       rect.right - rect.left, rect.bottom - rect.top, nullptr, MakeMenu(),
                                       ::GetModuleHandleW(nullptr), nullptr);
  if (the_window.frame == nullptr) return 1;
  const int dpi = DpiOf(the_window.frame);
  MakeControls(dpi);
  FitClientArea(dpi);
  CentreOnScreen();
  ::ShowWindow(the_window.frame, SW_SHOW);
  ::SetForegroundWindow(the_window.frame);
  ::UpdateWindow(the_window.frame);

  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (::IsDialogMessageW(the_window.frame, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  ::DeleteObject(the_window.font);
  ::DeleteObject(the_window.bold);
  ::DeleteObject(the_window.status_font);
  return 0;
}
