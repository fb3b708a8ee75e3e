// The common controls: the status bar.
#pragma once

#include <string_view>

#include "ansi.h"
#include "controls.h"

// Sits along the bottom edge of the client area, the whole width.
class TStatusBar : public TControl {
 public:
  using TControl::TControl;
  std::string_view ClassName() const override { return "TStatusBar"; }
  UnicodeString ShownText() const override { return SimpleText; }

  bool SimplePanel = false;
  UnicodeString SimpleText;
};
