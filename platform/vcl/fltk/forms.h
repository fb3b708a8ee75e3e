// One form's native window: its widgets, menu bar and the copy of the model
// onto them.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "backend.h"
#include "vcl.h"

class Fl_Double_Window;

namespace vcl::fltk {

class ControlView;
class MenuView;
class KeyWindow;

class FormWindow {
 public:
  // Builds the window and its widgets, unshown.
  explicit FormWindow(TForm& form);
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  Fl_Double_Window& FlWindow() const;
  // Copies the form's model onto the window and widgets that differ.
  void Refresh();
  // On the screen: the client area, below the menu bar.
  ScreenRect ClientRect() const;
  // On the screen: a title of the menu bar, when it is one of this form's.
  std::optional<ScreenRect> MenuRect(const TMenuItem& menu) const;

 private:
  int MenuHeight() const;
  void RefreshFrame();
  // A control that lost the focus by being disabled or hidden hands it on.
  void PassFocusOn(const ControlView& lost);

  TForm& form_;
  KeyWindow* window_;  // FLTK deletes its widgets with it
  std::unique_ptr<MenuView> menu_;
  std::vector<std::unique_ptr<ControlView>> controls_;
};

}  // namespace vcl::fltk
