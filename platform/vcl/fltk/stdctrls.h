// The widget that shows one control, and the copy of its model onto it.
#pragma once

#include <memory>

#include "vcl.h"

class Fl_Widget;

namespace vcl::fltk {

class ControlView {
 public:
  virtual ~ControlView() = default;
  virtual Fl_Widget& Widget() const = 0;
  // Copies what differs; `top` is where the client area starts in the window.
  virtual void Refresh(int top) = 0;
};

// Adds the control's widget to FLTK's current group.
std::unique_ptr<ControlView> MakeControlView(TControl& control);

}  // namespace vcl::fltk
