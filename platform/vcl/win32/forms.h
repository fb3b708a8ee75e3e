// One form's native window: its frame, controls and menu bar, the copy of
// the model onto them, and the user's actions on them sent to the model.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "backend.h"
#include "stdctrls.h"
#include "gdi_cache.h"
#include "menus.h"
#include "vcl.h"
#include "win32_api.h"

namespace vcl::win32 {

class FormWindow {
 public:
  // Creates the window, hidden, owned by `owner` when that is set.
  FormWindow(TForm& form, HWND owner, GdiCache& gdi);
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  // Null once the system destroyed the window, as it does with an owner's.
  HWND Handle() const { return window_; }
  HWND ControlHandle(const TControl& control) const;

  // Maps and activates it; the first showing places it as the form asks.
  void Show(bool first);
  void Hide();
  void Refresh();
  // Forgets the window without destroying it: the program ends, and the
  // system destroys it with the thread.
  void LeaveToSystem();

  // On the screen: the client area below the menu bar, and a title of the bar.
  ScreenRect ClientRect() const;
  std::optional<ScreenRect> MenuRect(const TMenuItem& menu) const;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void OnCommand(WPARAM wparam, LPARAM lparam);
  void OnActivate(bool active);
  void OnDpiChanged(int dpi, const RECT& suggested);
  ControlView* ViewOf(HWND control) const;
  void FitClientArea() const;
  void Place() const;

  TForm& form_;
  GdiCache& gdi_;
  std::unique_ptr<MenuBar> menu_;
  HWND window_ = nullptr;
  std::vector<std::unique_ptr<ControlView>> controls_;
  HWND focus_ = nullptr;  // the control that had the focus when the form was last deactivated
  UnicodeString caption_;
  TColor color_;
  bool enabled_ = true;
};

}  // namespace vcl::win32
