// The standard controls: buttons, labels, edit boxes and check boxes.
#pragma once

#include <string_view>

#include "ansi.h"
#include "controls.h"

class TButton : public TControl {
 public:
  using TControl::TControl;
  std::string_view ClassName() const override { return "TButton"; }
  UnicodeString ShownText() const override { return Caption; }

  UnicodeString Caption;
};

class TLabel : public TControl {
 public:
  using TControl::TControl;
  std::string_view ClassName() const override { return "TLabel"; }
  UnicodeString ShownText() const override { return Caption; }

  UnicodeString Caption;
  bool AutoSize = true;  // the backend sizes the label to its caption
  // The control this label names; screen readers speak the caption as that
  // control's name. Not a label; at most one label names a control.
  TControl* FocusControl = nullptr;
};

class TEdit : public TControl {
 public:
  using TControl::TControl;
  std::string_view ClassName() const override { return "TEdit"; }
  UnicodeString ShownText() const override { return Text; }

  UnicodeString Text;  // the user may type into it
  bool AutoSize = true;
};

class TCheckBox : public TControl {
 public:
  using TControl::TControl;
  std::string_view ClassName() const override { return "TCheckBox"; }
  UnicodeString ShownText() const override { return Caption; }

  UnicodeString Caption;
  bool Checked = false;  // the user toggles it only while it is enabled
};
