// The sample form's keyboard with real windows, the same on every backend:
// the cases and their checks. A backend's test supplies only a driver that
// gives a control the focus, presses a key and tells which control has the
// focus, each through its own toolkit.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "Sample.h"

namespace tarvelle::test {

// The sample's tab order: Button1, Edit1, Button3, Button2 (disabled), CheckBox1.
enum class Control { Button1, Edit1, Button3, CheckBox1 };

inline constexpr Control kControls[] = {Control::Button1, Control::Edit1, Control::Button3, Control::CheckBox1};

inline TControl& Of(const TSampleForm& form, Control control) {
  switch (control) {
    case Control::Button1: return *form.Button1;
    case Control::Edit1: return *form.Edit1;
    case Control::Button3: return *form.Button3;
    case Control::CheckBox1: return *form.CheckBox1;
  }
  throw std::logic_error("no such control");
}

inline void PrintTo(Control control, std::ostream* out) {
  constexpr const char* kNames[] = {"Button1", "Edit1", "Button3", "CheckBox1"};
  *out << kNames[static_cast<int>(control)];
}

enum class Key { Tab, Space, Return };

// A backend's hands and eyes on the shown sample form.
class KeyboardDriver {
 public:
  virtual TSampleForm& Form() = 0;
  virtual void GiveFocus(Control control) = 0;
  // Into the control that GiveFocus gave the focus.
  virtual void PressKey(Key key, bool shift) = 0;
  // The control whose window has the keyboard focus, if one of them has it.
  virtual std::optional<Control> FocusedControl() = 0;
  // What CheckBox1's window shows, as against the model.
  virtual bool BoxShowsChecked() = 0;
  // Mirrors the model's changes onto the windows.
  virtual void Refresh() = 0;

 protected:
  ~KeyboardDriver() = default;
};

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

struct TabCase {
  const char* name;
  Control from;
  bool shift;
  Control to;
};

inline void PrintTo(const TabCase& c, std::ostream* out) { *out << c.name; }

inline constexpr TabCase kTabCases[] = {
    {"Button1", Control::Button1, false, Control::Edit1},
    {"Edit1", Control::Edit1, false, Control::Button3},
    {"Button3PastTheDisabled", Control::Button3, false, Control::CheckBox1},
    {"CheckBox1Wraps", Control::CheckBox1, false, Control::Button1},
    {"ShiftBackPastTheDisabled", Control::CheckBox1, true, Control::Button3},
    {"ShiftWraps", Control::Button1, true, Control::CheckBox1},
};

inline void ExpectTabMovesTheFocus(KeyboardDriver& driver, const TabCase& c) {
  driver.GiveFocus(c.from);
  driver.PressKey(Key::Tab, c.shift);
  EXPECT_EQ(driver.FocusedControl(), c.to);
}

struct PressCase {
  const char* name;
  Key key;
  Control focused;
  int clicks;    // Button1Click runs
  bool checked;  // CheckBox1 afterwards; the layout ticks it
};

inline void PrintTo(const PressCase& c, std::ostream* out) { *out << c.name; }

// Space activates the focused control; Return presses a focused button only.
inline constexpr PressCase kPressCases[] = {
    {"SpaceOnButton", Key::Space, Control::Button1, 1, true},
    {"SpaceOnCheckBox", Key::Space, Control::CheckBox1, 0, false},
    {"SpaceOnEditBox", Key::Space, Control::Edit1, 0, true},
    {"ReturnOnButton", Key::Return, Control::Button1, 1, true},
    {"ReturnOnCheckBox", Key::Return, Control::CheckBox1, 0, true},
    {"ReturnOnEditBox", Key::Return, Control::Edit1, 0, true},
};

// What a key left behind, in the model and in the check box's window.
inline void ExpectClicksAndCheck(KeyboardDriver& driver, int clicks, bool checked) {
  EXPECT_EQ(driver.Form().button_clicks, clicks);
  EXPECT_EQ(driver.Form().CheckBox1->Checked, checked);
  EXPECT_EQ(driver.BoxShowsChecked(), checked);
}

inline void ExpectKeyActivates(KeyboardDriver& driver, const PressCase& c) {
  driver.GiveFocus(c.focused);
  driver.PressKey(c.key, false);
  ExpectClicksAndCheck(driver, c.clicks, c.checked);
}

struct LostFocusCase {
  const char* name;
  Control focused;
  bool hide;  // hidden rather than disabled
  Control to;
};

inline void PrintTo(const LostFocusCase& c, std::ostream* out) { *out << c.name; }

inline constexpr LostFocusCase kLostFocusCases[] = {
    {"Disabled", Control::Button1, false, Control::Edit1},
    {"DisabledPastTheDisabled", Control::Button3, false, Control::CheckBox1},
    {"DisabledLastWraps", Control::CheckBox1, false, Control::Button1},
    {"Hidden", Control::Edit1, true, Control::Button3},
};

inline void ExpectTheFocusMovesOn(KeyboardDriver& driver, const LostFocusCase& c) {
  driver.GiveFocus(c.focused);
  TControl& control = Of(driver.Form(), c.focused);
  (c.hide ? control.Visible : control.Enabled) = false;
  driver.Refresh();
  EXPECT_EQ(driver.FocusedControl(), c.to);
}

inline void ExpectASelfDisablingButtonHandsTheFocusOn(KeyboardDriver& driver) {
  TSampleForm& form = driver.Form();
  form.on_button = [&form] { form.Button1->Enabled = false; };
  driver.GiveFocus(Control::Button1);
  driver.PressKey(Key::Space, false);
  EXPECT_EQ(form.button_clicks, 1);
  EXPECT_EQ(driver.FocusedControl(), Control::Edit1);
}

}  // namespace tarvelle::test
