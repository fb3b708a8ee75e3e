#include "forms.h"

#include <stdexcept>
#include <string>

#include "dpi.h"
#include "frame.h"

namespace vcl::win32 {
namespace {

// Control ids from here, menu ids above them; 1 and 2 are IDOK and IDCANCEL.
constexpr int kFirstControlId = 100;
constexpr UINT kFirstMenuId = 1000;

// The program's own icon from its resources; the system's without one.
HICON LargeIcon() {
  if (HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), L"MAINICON")) return icon;
  return ::LoadIconW(nullptr, IDI_APPLICATION);
}

// The title bar's size from the same resource; without it the system
// shrinks the large one.
HICON SmallIcon() {
  return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                         ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
}

// One window class for each form class, named after it as the window
// library does, so that tools find "TForm1".
std::wstring RegisterFormClass(const TForm& form, WNDPROC procedure) {
  const std::string_view name = form.ClassName();
  std::wstring class_name(name.begin(), name.end());
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (::GetClassInfoExW(::GetModuleHandleW(nullptr), class_name.c_str(), &existing)) return class_name;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_DBLCLKS;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.hIcon = LargeIcon();
  window_class.hIconSm = SmallIcon();
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = class_name.c_str();
  if (!::RegisterClassExW(&window_class))
    throw std::runtime_error("cannot register the window class " + std::string(name));
  return class_name;
}

// The control that `control` names, when it is a label that names one.
TControl* NamedBy(const TControl& control) {
  const auto* label = dynamic_cast<const TLabel*>(&control);
  return label != nullptr ? label->FocusControl : nullptr;
}

// In tab order, with each label right before the control it names: screen
// readers name an edit box by the static text window before it in z-order.
// Labels are not tab stops, so the focus still moves as TabOrder says.
std::vector<TControl*> InStackingOrder(const std::vector<TControl*>& controls) {
  std::vector<TControl*> stacked;
  for (TControl* control : InTabOrder(controls)) {
    if (NamedBy(*control) != nullptr) continue;
    for (TControl* label : controls) {
      if (NamedBy(*label) == control) stacked.push_back(label);
    }
    stacked.push_back(control);
  }
  return stacked;
}

int Width(const RECT& rect) { return rect.right - rect.left; }
int Height(const RECT& rect) { return rect.bottom - rect.top; }

}  // namespace

FormWindow::FormWindow(TForm& form, HWND owner, GdiCache& gdi) : form_(form), gdi_(gdi), color_(form.Color) {
  const std::wstring class_name = RegisterFormClass(form_, Procedure);
  if (form_.Menu != nullptr) menu_ = std::make_unique<MenuBar>(*form_.Menu, kFirstMenuId);
  const FrameStyle frame = FrameStyleOf(form_);
  RECT rect{0, 0, form_.ClientWidth, form_.ClientHeight};
  ::AdjustWindowRectEx(&rect, frame.style, menu_ != nullptr, frame.ex_style);
  const bool default_place = form_.Position == poDefault || form_.Position == poDefaultPosOnly;
  caption_ = form_.Caption;
  ::CreateWindowExW(frame.ex_style, class_name.c_str(), Wide(caption_).c_str(), frame.style,
                    default_place ? CW_USEDEFAULT : form_.Left, default_place ? CW_USEDEFAULT : form_.Top, Width(rect),
                    Height(rect), owner, menu_ ? menu_->Handle() : nullptr, ::GetModuleHandleW(nullptr), this);
  if (window_ == nullptr) {
    if (menu_) ::DestroyMenu(menu_->Handle());
    throw std::runtime_error("cannot create the window of " + ansi::ToUtf8(form_.Name));
  }
  // The layout is at 96 dpi; the monitor the window opens on may have
  // another scale. The controls are placed at their first refresh.
  form_.ScaleForPPI(WindowDpi(window_));
  int id = kFirstControlId;
  for (TControl* control : InStackingOrder(form_.Controls())) {
    controls_.push_back(MakeControlView(*control, window_, id++));
  }
  FitClientArea();
}

FormWindow::~FormWindow() {
  if (window_ == nullptr) return;
  // Messages the destruction sends find no form any more.
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  ::DestroyWindow(window_);
}

void FormWindow::LeaveToSystem() {
  if (window_ == nullptr) return;
  // Messages to it from now on find no form.
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  window_ = nullptr;
}

LRESULT CALLBACK FormWindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<FormWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    self = static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    self->controls_.clear();
    self->focus_ = nullptr;
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  // Nothing may unwind through the system's frames; the dispatch already
  // catches what handlers throw, so this is what the layer itself threw.
  try {
    return self->OnMessage(message, wparam, lparam);
  } catch (...) {
    ShowCurrentException();
  }
  return 0;
}

LRESULT FormWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // May free the form and this object: nothing of it is used after.
      OnCommand(wparam, lparam);
      return 0;
    case WM_CLOSE:
      vcl::DispatchClose(form_);
      return 0;  // the model decides; the system would destroy the window
    case WM_ACTIVATE:
      OnActivate(LOWORD(wparam) != WA_INACTIVE);
      if (LOWORD(wparam) != WA_INACTIVE && focus_ != nullptr) return 0;
      break;
    case WM_ERASEBKGND: {
      RECT client{};
      ::GetClientRect(window_, &client);
      ::FillRect(reinterpret_cast<HDC>(wparam), &client, gdi_.Brush(form_.Color));
      return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      if (ControlView* view = ViewOf(reinterpret_cast<HWND>(lparam))) {
        if (HBRUSH brush = view->Colors(message, reinterpret_cast<HDC>(wparam), gdi_)) {
          return reinterpret_cast<LRESULT>(brush);
        }
      }
      break;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_MOVE:
      // The window manager places new windows after they map; drivers that
      // click at the automation file's places need the final place.
      if (form_.Visible && ::IsWindowVisible(window_)) ModelChanged();
      break;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}

void FormWindow::OnCommand(WPARAM wparam, LPARAM lparam) {
  const WORD code = HIWORD(wparam);
  const WORD id = LOWORD(wparam);
  if (lparam != 0) {
    if (ControlView* view = ViewOf(reinterpret_cast<HWND>(lparam))) view->Command(code);
    return;
  }
  if (code != 0) return;  // accelerators: there are none
  if (id == IDOK) {
    // Return, as the dialog keys pass it on: it clicks the focused button.
    ControlView* focused = ViewOf(::GetFocus());
    if (focused != nullptr && focused->TakesReturn()) focused->Command(BN_CLICKED);
    return;
  }
  if (menu_) {
    if (TMenuItem* item = menu_->ItemOf(id)) vcl::DispatchMenu(*item);
  }
}

// The focus comes back to the control that had it, as in a dialog; the
// first tab stop has it at first.
void FormWindow::OnActivate(bool active) {
  if (!active) {
    const HWND focused = ::GetFocus();
    if (focused != nullptr && ::IsChild(window_, focused)) focus_ = focused;
    return;
  }
  if (focus_ == nullptr || !::IsWindow(focus_) || !::IsWindowEnabled(focus_) || !::IsWindowVisible(focus_)) {
    focus_ = ::GetNextDlgTabItem(window_, nullptr, FALSE);
  }
  if (focus_ != nullptr) ::SetFocus(focus_);
}

// Moved to a monitor of another scale: the system suggests the frame there;
// the controls and fonts follow the model, scaled anew.
void FormWindow::OnDpiChanged(int dpi, const RECT& suggested) {
  form_.ScaleForPPI(dpi);
  ::SetWindowPos(window_, nullptr, suggested.left, suggested.top, Width(suggested), Height(suggested),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  Refresh();
  ModelChanged();
}

ControlView* FormWindow::ViewOf(HWND control) const {
  if (control == nullptr) return nullptr;
  for (const auto& view : controls_) {
    if (view->Handle() == control) return view.get();
  }
  return nullptr;
}

HWND FormWindow::ControlHandle(const TControl& control) const {
  for (const auto& view : controls_) {
    if (&view->Control() == &control) return view->Handle();
  }
  return nullptr;
}

// AdjustWindowRectEx counts a menu bar of one line; a longer one wraps.
void FormWindow::FitClientArea() const {
  RECT client{};
  ::GetClientRect(window_, &client);
  const int grow_x = form_.ClientWidth - Width(client);
  const int grow_y = form_.ClientHeight - Height(client);
  if (grow_x == 0 && grow_y == 0) return;
  RECT frame{};
  ::GetWindowRect(window_, &frame);
  ::SetWindowPos(window_, nullptr, 0, 0, Width(frame) + grow_x, Height(frame) + grow_y,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindow::Place() const {
  RECT frame{};
  ::GetWindowRect(window_, &frame);
  RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  switch (form_.Position) {
    case poScreenCenter:
    case poDesktopCenter:
      break;
    case poMainFormCenter:
    case poOwnerFormCenter:
      if (const HWND owner = ::GetWindow(window_, GW_OWNER); owner != nullptr && ::IsWindowVisible(owner)) {
        ::GetWindowRect(owner, &area);
      }
      break;
    default:
      return;  // where it was created: designed or the system's default
  }
  const int x = area.left + (Width(area) - Width(frame)) / 2;
  const int y = area.top + (Height(area) - Height(frame)) / 2;
  ::SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindow::Show(bool first) {
  Refresh();
  if (::IsWindowVisible(window_)) {
    ::SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(window_);
    return;
  }
  if (first) Place();
  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
  ::UpdateWindow(window_);
  FitClientArea();
}

void FormWindow::Hide() { ::ShowWindow(window_, SW_HIDE); }

void FormWindow::Refresh() {
  if (caption_ != form_.Caption) {
    caption_ = form_.Caption;
    ::SetWindowTextW(window_, Wide(caption_).c_str());
  }
  if (color_ != form_.Color) {
    color_ = form_.Color;
    ::InvalidateRect(window_, nullptr, TRUE);
  }
  if (enabled_ != form_.Enabled) {
    enabled_ = form_.Enabled;
    ::EnableWindow(window_, enabled_);
  }
  if (menu_ && menu_->Refresh()) ::DrawMenuBar(window_);
  const HWND focused = ::GetFocus();
  const bool ours = focused != nullptr && ::IsChild(window_, focused);
  for (const auto& view : controls_) view->Refresh(gdi_);
  // The system drops the focus of a control it disables or hides; as in a
  // dialog, the next control in tab order takes it.
  if (ours && (!::IsWindowEnabled(focused) || !::IsWindowVisible(focused))) {
    const HWND next = ::GetNextDlgTabItem(window_, focused, FALSE);
    if (next != nullptr && next != focused) ::SetFocus(next);
  }
  FitClientArea();
}

ScreenRect FormWindow::ClientRect() const {
  RECT client{};
  ::GetClientRect(window_, &client);
  POINT origin{0, 0};
  ::ClientToScreen(window_, &origin);
  return {origin.x, origin.y, Width(client), Height(client)};
}

std::optional<ScreenRect> FormWindow::MenuRect(const TMenuItem& menu) const {
  if (!menu_) return std::nullopt;
  const std::optional<int> index = menu_->BarIndex(menu);
  if (!index) return std::nullopt;
  RECT rect{};
  if (!::GetMenuItemRect(window_, menu_->Handle(), static_cast<UINT>(*index), &rect)) return std::nullopt;
  return ScreenRect{rect.left, rect.top, Width(rect), Height(rect)};
}

}  // namespace vcl::win32
