// The FLTK backend on a real X display with a window manager: run through
// xsession.py. Each test shows the sample form and looks at what FLTK and
// the window manager made of it.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>
#include <fontconfig/fontconfig.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Sample.h"
#include "backend.h"
#include "backend_cases.h"
#include "fresh_application.h"
#include "x_probe.h"

namespace {

using namespace std::chrono_literals;
namespace xprobe = tarvelle::test::xprobe;
using tarvelle::test::Control;
using tarvelle::test::Key;
using tarvelle::test::Of;

constexpr int kMenuBarHeight = 25;  // what the sample's menu bar takes above the client area
constexpr char kCaption[] = "Sample";

// Runs FLTK's event loop until `done` holds or the timeout passes.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Fl::wait(0.05);
  }
  return true;
}

Fl_Window* WindowTitled(const std::string& caption) {
  for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) {
    if (window->label() && caption == window->label()) return window;
  }
  return nullptr;
}

// The widget at the control's designed place in the client area.
Fl_Widget* WidgetOf(const Fl_Window& window, const TControl& control) {
  for (int i = 0; i < window.children(); ++i) {
    Fl_Widget* child = window.child(i);
    if (child->x() == control.Left && child->y() == control.Top + kMenuBarHeight) return child;
  }
  return nullptr;
}

int ChildIndex(const Fl_Window& window, const TControl& control) { return window.find(WidgetOf(window, control)); }

using xprobe::HasAtom;

// A key pressed and released as X delivers it: FLTK sends it to the focus,
// then to the focus's parents, the window last. A printable key types itself.
void Press(Fl_Window& window, int key, int state = 0) {
  static char text[2] = {};
  text[0] = key >= ' ' && key <= '~' ? static_cast<char>(key) : '\0';
  Fl::e_keysym = key;
  Fl::e_state = state;
  Fl::e_text = text;
  Fl::e_length = text[0] ? 1 : 0;
  Fl::handle(FL_KEYBOARD, &window);
  Fl::e_state = state;
  Fl::handle(FL_KEYUP, &window);
  Fl::e_state = 0;
}

// Keys for the modal loops that the keys before them open (a menu, a message
// box), one each time FLTK's loop runs timers, into the window that has the
// keyboard then.
class KeysWhileModal {
 public:
  explicit KeysWhileModal(std::deque<int> keys) : keys_(std::move(keys)) { Fl::add_timeout(kPause, Next, this); }
  ~KeysWhileModal() { Fl::remove_timeout(Next, this); }
  KeysWhileModal(const KeysWhileModal&) = delete;
  KeysWhileModal& operator=(const KeysWhileModal&) = delete;
  bool Done() const { return keys_.empty(); }

 private:
  static constexpr double kPause = 0.1;
  // When the keys did not end the modal loops, Escape and hiding the box
  // do, so that the suite goes on.
  static constexpr int kPatience = 50;
  static void Next(void* data) {
    auto* self = static_cast<KeysWhileModal*>(data);
    if (self->keys_.empty()) {
      if (!Fl::grab() && !Fl::modal()) return;
      if (++self->waited_ < kPatience) {
        Fl::repeat_timeout(kPause, Next, self);
        return;
      }
      ADD_FAILURE() << "the keys left a modal loop running";
      if (Fl::grab()) Press(*Fl::grab(), FL_Escape);
      if (Fl::modal()) Fl::modal()->hide();
      return;
    }
    Fl_Window* target = Fl::grab() ? Fl::grab() : Fl::first_window();
    const int key = self->keys_.front();
    self->keys_.pop_front();
    if (target) Press(*target, key);
    Fl::repeat_timeout(kPause, Next, self);
  }
  std::deque<int> keys_;
  int waited_ = 0;
};

// The family FLTK asks Xft for, without FLTK's style prefix.
std::string FamilyOf(Fl_Font font) { return std::string(Fl::get_font(font)).substr(1); }

bool FamilyHasChar(const std::string& family, FcChar32 c) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcCharSet* chars = nullptr;
  const bool has = match && FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
                   FcCharSetHasChar(chars, c);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return has;
}

// Also the driver of the keyboard cases that every backend shares, through
// FLTK's own event handling.
class FltkWindowTest : public ::testing::Test, public tarvelle::test::KeyboardDriver {
 protected:
  void SetUp() override {
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(form_);  // the layout shows it
  }
  void TearDown() override {
    tarvelle::test::ResetApplication();
    Fl::wait(0);  // lets FLTK delete the windows of the freed forms
  }

  // Shows the form and returns its window.
  Fl_Window& Shown() {
    form_->Show();
    Fl_Window* window = WindowTitled(kCaption);
    if (!window) throw std::runtime_error("the sample form has no window");
    return *window;
  }

  // Shows the form with the keyboard focus on `control`.
  Fl_Window& FocusedOn(const TControl& control) {
    Fl_Window& window = Shown();
    Fl_Widget* widget = WidgetOf(window, control);
    if (!widget || !widget->take_focus()) throw std::runtime_error("the control takes no focus");
    backend_.Refresh();
    return window;
  }

  Fl_Widget* Focused(const Fl_Window& window) const {
    for (const TControl* control : form_->Controls()) {
      if (Fl_Widget* widget = WidgetOf(window, *control); widget && widget == Fl::focus()) return widget;
    }
    return nullptr;
  }

  TSampleForm& Form() override { return *form_; }
  void GiveFocus(Control control) override { keyboard_window_ = &FocusedOn(Of(*form_, control)); }
  void PressKey(Key key, bool shift) override { Press(*keyboard_window_, FltkKey(key), shift ? FL_SHIFT : 0); }
  std::optional<Control> FocusedControl() override {
    for (const Control control : tarvelle::test::kControls) {
      const Fl_Widget* widget = WidgetOf(*keyboard_window_, Of(*form_, control));
      if (widget != nullptr && widget == Fl::focus()) return control;
    }
    return std::nullopt;
  }
  bool BoxShowsChecked() override {
    const auto* box = dynamic_cast<const Fl_Check_Button*>(WidgetOf(*keyboard_window_, *form_->CheckBox1));
    if (box == nullptr) throw std::runtime_error("the check box has no check button");
    return box->value() != 0;
  }
  void Refresh() override { backend_.Refresh(); }

  static int FltkKey(Key key) {
    switch (key) {
      case Key::Tab: return FL_Tab;
      case Key::Space: return ' ';
      case Key::Return: return FL_Enter;
    }
    throw std::logic_error("no such key");
  }

  vcl::Backend& backend_ = vcl::CurrentBackend();
  TSampleForm* form_ = nullptr;
  Fl_Window* keyboard_window_ = nullptr;  // the window GiveFocus showed
};

TEST_F(FltkWindowTest, FirstShowingCentresTheWindowWithTheMenuBarAboveTheClientArea) {
  Fl_Window& window = Shown();
  EXPECT_EQ(window.w(), 479);
  EXPECT_EQ(window.h(), 215 + kMenuBarHeight);
  const vcl::ScreenRect client = backend_.ClientRect(*form_);
  EXPECT_EQ(client.x, (Fl::w() - 479) / 2);
  EXPECT_EQ(client.y, (Fl::h() - 215 - kMenuBarHeight) / 2 + kMenuBarHeight);
  EXPECT_EQ(client.width, 479);
  EXPECT_EQ(client.height, 215);
  auto* bar = dynamic_cast<Fl_Menu_Bar*>(window.child(0));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->y(), 0);
  EXPECT_EQ(bar->w(), 479);
  EXPECT_EQ(bar->h(), kMenuBarHeight);
}

TEST_F(FltkWindowTest, ControlsKeepTheirDesignedPlaceInTheClientArea) {
  Fl_Window& window = Shown();
  for (const TControl* control : {static_cast<TControl*>(form_->Button1), static_cast<TControl*>(form_->Button2),
                                  static_cast<TControl*>(form_->Edit1), static_cast<TControl*>(form_->CheckBox1),
                                  static_cast<TControl*>(form_->StatusBar1)}) {
    const Fl_Widget* widget = WidgetOf(window, *control);
    ASSERT_NE(widget, nullptr) << ansi::ToUtf8(control->Name);
    EXPECT_EQ(widget->w(), control->Width) << ansi::ToUtf8(control->Name);
    EXPECT_EQ(widget->h(), control->Height) << ansi::ToUtf8(control->Name);
  }
}

TEST_F(FltkWindowTest, KeyboardFocusMovesInTabOrderAndSkipsLabels) {
  Fl_Window& window = Shown();
  EXPECT_EQ(ChildIndex(window, *form_->Button1), 1);  // after the menu bar
  EXPECT_EQ(ChildIndex(window, *form_->Edit1), 2);
  EXPECT_EQ(ChildIndex(window, *form_->Button3), 3);
  EXPECT_EQ(ChildIndex(window, *form_->Button2), 4);
  EXPECT_EQ(ChildIndex(window, *form_->CheckBox1), 5);
  EXPECT_FALSE(WidgetOf(window, *form_->Label1)->visible_focus());
  EXPECT_FALSE(WidgetOf(window, *form_->StatusBar1)->visible_focus());
  EXPECT_TRUE(WidgetOf(window, *form_->Edit1)->visible_focus());
}

TEST_F(FltkWindowTest, AutoSizedLabelIsAsWideAsItsCaptionFromItsLeftEdge) {
  Fl_Window& window = Shown();
  Fl_Widget* label = WidgetOf(window, *form_->Label1);
  ASSERT_NE(label, nullptr);
  for (const char16_t* caption : {u"Please select the file", kConnectedCaption}) {
    form_->Label1->Caption = caption;
    backend_.Refresh();
    EXPECT_EQ(label->w(), xprobe::TextWidth(label->labelfont(), label->labelsize(), ansi::ToUtf8(caption)))
        << ansi::ToUtf8(caption);
    EXPECT_EQ(label->x(), form_->Label1->Left);
  }
}

// Measured by the showing itself, as the first drawing needs, each time the
// window is made anew.
TEST_F(FltkWindowTest, AutoSizedLabelIsMeasuredWhenItsFormIsShown) {
  const std::string caption = ansi::ToUtf8(form_->Label1->Caption);
  for (const char* showing : {"first showing", "showing again after a hide"}) {
    Fl_Window& window = Shown();
    const Fl_Widget* label = WidgetOf(window, *form_->Label1);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->w(), xprobe::TextWidth(label->labelfont(), label->labelsize(), caption)) << showing;
    EXPECT_NE(label->w(), form_->Label1->Width) << "the designed width must differ to tell";
    form_->Hide();
  }
}

TEST_F(FltkWindowTest, ConsolasIsDrawnInTheMonospacedStandInAtItsPixelHeight) {
  Fl_Window& window = Shown();
  const Fl_Widget* button = WidgetOf(window, *form_->Button1);
  const Fl_Widget* label = WidgetOf(window, *form_->Label1);
  EXPECT_STREQ(Fl::get_font(button->labelfont()), " DejaVu Sans Mono");
  EXPECT_STREQ(Fl::get_font(label->labelfont()), "PDejaVu Sans Mono");  // fsBold, fsItalic
  EXPECT_EQ(button->labelsize(), 16);
}

TEST_F(FltkWindowTest, StatusTextIsDrawnInAFontThatHasEveryCharacter) {
  ASSERT_FALSE(FamilyHasChar("sans", 0xFF01)) << "meaningful only when the default font lacks U+FF01";
  Fl_Window& window = Shown();
  const Fl_Widget* status = WidgetOf(window, *form_->StatusBar1);
  form_->StatusBar1->SimpleText = u" Device connected";
  backend_.Refresh();
  EXPECT_EQ(FamilyOf(status->labelfont()), "sans");
  form_->StatusBar1->SimpleText = kMergedStatus;
  backend_.Refresh();
  EXPECT_TRUE(FamilyHasChar(FamilyOf(status->labelfont()), 0xFF01)) << FamilyOf(status->labelfont());
  EXPECT_STREQ(status->label(), ansi::ToUtf8(kMergedStatus).c_str());
}

TEST_F(FltkWindowTest, RefreshCopiesTheModelWithoutDisturbingTheTyping) {
  Fl_Window& window = Shown();
  auto* edit = dynamic_cast<Fl_Input*>(WidgetOf(window, *form_->Edit1));
  ASSERT_NE(edit, nullptr);
  form_->Edit1->Text = u"headset.psr";
  backend_.Refresh();
  EXPECT_STREQ(edit->value(), "headset.psr");
  edit->position(3);
  backend_.Refresh();
  EXPECT_EQ(edit->position(), 3);

  form_->Caption = u"Renamed";
  form_->Button1->Caption = u"Go";
  form_->Button1->Enabled = false;
  form_->CheckBox1->Visible = false;
  backend_.Refresh();
  EXPECT_STREQ(window.label(), "Renamed");
  EXPECT_STREQ(WidgetOf(window, *form_->Button1)->label(), "Go");
  EXPECT_FALSE(WidgetOf(window, *form_->Button1)->active());
  EXPECT_FALSE(WidgetOf(window, *form_->CheckBox1)->visible());
}

TEST_F(FltkWindowTest, TypingReachesTheModel) {
  Fl_Window& window = Shown();
  auto* edit = dynamic_cast<Fl_Input*>(WidgetOf(window, *form_->Edit1));
  ASSERT_NE(edit, nullptr);
  edit->value("typed");
  edit->do_callback();  // what FLTK does on each change
  EXPECT_EQ(form_->Edit1->Text, u"typed");
}

TEST_F(FltkWindowTest, CheckBoxShowsWhatTheModelDecides) {
  Fl_Window& window = Shown();
  auto* box = dynamic_cast<Fl_Check_Button*>(WidgetOf(window, *form_->CheckBox1));
  ASSERT_NE(box, nullptr);
  // FLTK toggles the button, then calls back; the layout ticked it.
  box->value(0);
  box->do_callback();
  EXPECT_FALSE(form_->CheckBox1->Checked);
  EXPECT_EQ(box->value(), 0);
  // A form that takes no input refuses the click: the button goes back.
  form_->Enabled = false;
  box->value(1);
  box->do_callback();
  EXPECT_FALSE(form_->CheckBox1->Checked);
  EXPECT_EQ(box->value(), 0);
}

TEST_F(FltkWindowTest, DisabledControlIsInactive) {
  Fl_Window& window = Shown();
  EXPECT_FALSE(WidgetOf(window, *form_->Button2)->active());
  EXPECT_TRUE(WidgetOf(window, *form_->Button1)->active());
}

TEST_F(FltkWindowTest, EscapeDoesNotCloseTheFormButTheCloseBoxDoes) {
  Fl_Window& window = Shown();
  Fl::e_number = FL_SHORTCUT;
  Fl::e_keysym = FL_Escape;
  window.do_callback();
  EXPECT_TRUE(form_->Visible);
  Fl::e_number = FL_CLOSE;  // what FLTK sets when the window manager asks
  window.do_callback();
  EXPECT_FALSE(form_->Visible);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_FALSE(window.shown());
}

TEST_F(FltkWindowTest, WindowManagerOffersOnlyTheBorderIconsAndKeepsItOnTop) {
  const xprobe::WindowId xid = xprobe::IdOf(Shown());
  EXPECT_TRUE(WaitUntil([xid] { return HasAtom(xid, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); }));
  const char* const actions = "_NET_WM_ALLOWED_ACTIONS";
  EXPECT_TRUE(HasAtom(xid, actions, "_NET_WM_ACTION_MINIMIZE"));
  EXPECT_TRUE(HasAtom(xid, actions, "_NET_WM_ACTION_CLOSE"));
  EXPECT_FALSE(HasAtom(xid, actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
  EXPECT_FALSE(HasAtom(xid, actions, "_NET_WM_ACTION_RESIZE"));
  EXPECT_FALSE(HasAtom(xid, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));  // it has the task-bar button
}

TEST_F(FltkWindowTest, WindowIsToldNotToOfferMinimiseWithoutTheIcon) {
  // openbox does not read the minimise bit, so this looks at what it was told.
  constexpr long kMotifFunctions = 1;
  constexpr long kMotifMinimize = 8;
  constexpr long kMotifClose = 32;
  form_->Hide();  // the hints go with the next showing
  form_->BorderIcons = {biSystemMenu};
  const std::vector<long> hints = xprobe::Longs(xprobe::IdOf(Shown()), "_MOTIF_WM_HINTS");
  ASSERT_EQ(hints.size(), 5u);
  EXPECT_TRUE(hints[0] & kMotifFunctions);
  EXPECT_FALSE(hints[1] & kMotifMinimize);
  EXPECT_TRUE(hints[1] & kMotifClose);
}

TEST_F(FltkWindowTest, OtherFormsBelongToTheMainForm) {
  const xprobe::WindowId main_xid = xprobe::IdOf(Shown());
  TSampleForm* other = nullptr;
  Application->CreateForm(other);
  other->Caption = u"Other";
  other->Show();
  Fl_Window* window = WindowTitled("Other");
  ASSERT_NE(window, nullptr);
  const xprobe::WindowId xid = xprobe::IdOf(*window);
  EXPECT_EQ(xprobe::TransientFor(xid), main_xid);
  EXPECT_TRUE(WaitUntil([xid] { return HasAtom(xid, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"); }));
}

// A form made outside CreateForm leaves the application without a main form.
TEST_F(FltkWindowTest, WithoutAMainFormAFormBelongsToNoOther) {
  tarvelle::test::ResetApplication();
  Application->MainFormOnTaskBar = true;
  auto* lone = new TSampleForm(Application);
  lone->Caption = u"Lone";
  lone->Show();
  Fl_Window* window = WindowTitled("Lone");
  ASSERT_NE(window, nullptr);
  const xprobe::WindowId xid = xprobe::IdOf(*window);
  EXPECT_EQ(xprobe::TransientFor(xid), std::nullopt);
  EXPECT_FALSE(HasAtom(xid, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));
}

TEST_F(FltkWindowTest, LaterShowingsKeepThePlaceTheWindowWasMovedTo) {
  Fl_Window& window = Shown();
  xprobe::Move(xprobe::IdOf(window), 100, 120);
  ASSERT_TRUE(WaitUntil([&window] { return window.x() == 100 && window.y() == 120; }));
  form_->Hide();
  form_->Show();
  Fl_Window& again = *WindowTitled(kCaption);
  ASSERT_TRUE(WaitUntil([&again] { return again.shown(); }));
  const vcl::ScreenRect client = backend_.ClientRect(*form_);
  EXPECT_EQ(client.x, 100);
  EXPECT_EQ(client.y, 120 + kMenuBarHeight);
}

TEST_F(FltkWindowTest, MenuRectIsTheTitleOnTheBar) {
  Shown();
  const vcl::ScreenRect client = backend_.ClientRect(*form_);
  const std::optional<vcl::ScreenRect> title = backend_.MenuRect(*form_->F1);
  ASSERT_TRUE(title.has_value());
  EXPECT_GT(title->x, client.x);
  EXPECT_EQ(title->y, client.y - kMenuBarHeight);
  EXPECT_EQ(title->height, kMenuBarHeight);
  EXPECT_GT(title->width, 0);
  EXPECT_FALSE(backend_.MenuRect(*form_->Howto1).has_value());  // an item, not a title
}

TEST_F(FltkWindowTest, WindowsShowTheApplicationIcon) {
  const auto size = xprobe::IconSize(xprobe::IdOf(Shown()));
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->first, 64);
  EXPECT_EQ(size->second, 64);
}

TEST_F(FltkWindowTest, QuitHidesTheWindowsAndEndsTheLoop) {
  Fl_Window& window = Shown();
  Application->Terminate();
  EXPECT_FALSE(window.shown());
  backend_.RunLoop();  // returns at once
}

class FltkTabTest : public FltkWindowTest, public ::testing::WithParamInterface<tarvelle::test::TabCase> {};

TEST_P(FltkTabTest, TabMovesInTabOrderSkippingTheDisabledAndWraps) {
  tarvelle::test::ExpectTabMovesTheFocus(*this, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sample, FltkTabTest, ::testing::ValuesIn(tarvelle::test::kTabCases),
                         tarvelle::test::CaseName<tarvelle::test::TabCase>);

class FltkPressTest : public FltkWindowTest, public ::testing::WithParamInterface<tarvelle::test::PressCase> {};

TEST_P(FltkPressTest, KeyActivatesTheFocusedControlAsOnWindows) {
  tarvelle::test::ExpectKeyActivates(*this, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sample, FltkPressTest, ::testing::ValuesIn(tarvelle::test::kPressCases),
                         tarvelle::test::CaseName<tarvelle::test::PressCase>);

// Keys only FLTK tells apart: the keypad's Return, and a key that reaches a
// control disabled after it took the focus, which FLTK may leave with it
// (a disabled window on Windows loses the focus).
struct FltkPressCase {
  const char* name;
  int key;
  Control focused;
  bool enabled;  // the control is disabled after it took the focus
  int clicks;    // Button1Click runs
  bool checked;  // CheckBox1 afterwards; the layout ticks it
};

void PrintTo(const FltkPressCase& c, std::ostream* out) { *out << c.name; }

class FltkOwnPressTest : public FltkWindowTest, public ::testing::WithParamInterface<FltkPressCase> {};

TEST_P(FltkOwnPressTest, KeyActivatesTheFocusedControlAsOnWindows) {
  const FltkPressCase& c = GetParam();
  GiveFocus(c.focused);
  Fl_Widget* widget = WidgetOf(*keyboard_window_, Of(*form_, c.focused));
  if (!c.enabled) {
    Of(*form_, c.focused).Enabled = false;
    backend_.Refresh();
    Fl::focus(widget);  // as if the focus had stayed with it
  }
  Press(*keyboard_window_, c.key);
  tarvelle::test::ExpectClicksAndCheck(*this, c.clicks, c.checked);
}

INSTANTIATE_TEST_SUITE_P(Sample, FltkOwnPressTest,
                         ::testing::Values(FltkPressCase{"SpaceOnDisabledCheckBox", ' ', Control::CheckBox1, false, 0,
                                                         true},
                                           FltkPressCase{"KeypadReturnOnButton", FL_KP_Enter, Control::Button1, true,
                                                         1, true},
                                           FltkPressCase{"ReturnOnDisabledButton", FL_Enter, Control::Button1, false,
                                                         0, true}),
                         tarvelle::test::CaseName<FltkPressCase>);

class FltkLostFocusTest : public FltkWindowTest,
                          public ::testing::WithParamInterface<tarvelle::test::LostFocusCase> {};

TEST_P(FltkLostFocusTest, ControlThatLosesTheFocusHandsItToTheNextInTabOrder) {
  tarvelle::test::ExpectTheFocusMovesOn(*this, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sample, FltkLostFocusTest, ::testing::ValuesIn(tarvelle::test::kLostFocusCases),
                         tarvelle::test::CaseName<tarvelle::test::LostFocusCase>);

TEST_F(FltkWindowTest, ButtonThatDisablesItselfByTheKeyboardHandsTheFocusOn) {
  tarvelle::test::ExpectASelfDisablingButtonHandsTheFocusOn(*this);
}

TEST_F(FltkWindowTest, WindowThatGetsTheFocusBackGivesItToTheControlThatHadIt) {
  Fl_Window& window = FocusedOn(*form_->Button3);
  Fl::focus(nullptr);  // another window had it
  ASSERT_TRUE(window.take_focus());
  EXPECT_EQ(Focused(window), WidgetOf(window, *form_->Button3));
}

struct MenuCase {
  const char* name;
  std::vector<int> select;  // pressed and released, one after the other
  int alt_state;            // the modifier state while the second key of `select` goes
  int open;                 // 0: the bar is not selected afterwards
};

class FltkMenuKeysTest : public FltkWindowTest, public ::testing::WithParamInterface<MenuCase> {};

// With the menu open, Return picks its first item and then dismisses the
// help text's message box.
TEST_P(FltkMenuKeysTest, KeysSelectTheBarAndOpenTheMenuOnItsFirstItem) {
  const MenuCase& c = GetParam();
  Fl_Window& window = FocusedOn(*form_->Button1);
  auto* bar = dynamic_cast<Fl_Menu_Bar*>(window.child(0));
  ASSERT_NE(bar, nullptr);
  for (std::size_t i = 0; i < c.select.size(); ++i) Press(window, c.select[i], i > 0 ? c.alt_state : 0);
  if (c.open == 0) {
    EXPECT_NE(Fl::focus(), bar);
    EXPECT_EQ(Focused(window), WidgetOf(window, *form_->Button1));
    return;
  }
  ASSERT_EQ(Fl::focus(), bar);
  const KeysWhileModal keys({FL_Enter, FL_Enter});
  Press(window, c.open);
  EXPECT_TRUE(keys.Done());
  EXPECT_EQ(form_->howto_picks, 1);
  // Once the window manager gives the window the focus back from the box.
  ASSERT_TRUE(window.take_focus());
  EXPECT_EQ(Focused(window), WidgetOf(window, *form_->Button1));
}

INSTANTIATE_TEST_SUITE_P(
    Sample, FltkMenuKeysTest,
    ::testing::Values(MenuCase{"F10Down", {FL_F + 10}, 0, FL_Down}, MenuCase{"F10Return", {FL_F + 10}, 0, FL_Enter},
                      MenuCase{"AltAloneDown", {FL_Alt_L}, 0, FL_Down},
                      // The title's access key, with the bar selected.
                      MenuCase{"F10ThenH", {FL_F + 10}, 0, 'h'}, MenuCase{"AltAloneThenH", {FL_Alt_L}, 0, 'h'},
                      MenuCase{"AltWithAnotherKeyIsNoSelection", {FL_Alt_L, 'x'}, FL_ALT, 0},
                      MenuCase{"ShiftF10IsNoSelection", {FL_Shift_L, FL_F + 10}, FL_SHIFT, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct LeaveCase {
  const char* name;
  std::vector<int> keys;  // after F10
  bool inside;            // the last key goes to the open menu
};

class FltkMenuLeaveTest : public FltkWindowTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(FltkMenuLeaveTest, EscapeLeavesTheBarToTheControlThatHadTheFocus) {
  const LeaveCase& c = GetParam();
  Fl_Window& window = FocusedOn(*form_->Edit1);
  Press(window, FL_F + 10);
  if (c.inside) {
    const KeysWhileModal keys({FL_Escape});
    Press(window, c.keys.front());
    EXPECT_TRUE(keys.Done());
  } else {
    for (int key : c.keys) Press(window, key);
  }
  EXPECT_EQ(form_->howto_picks, 0);
  EXPECT_EQ(Focused(window), WidgetOf(window, *form_->Edit1));
  EXPECT_TRUE(form_->Visible);
}

INSTANTIATE_TEST_SUITE_P(Sample, FltkMenuLeaveTest,
                         ::testing::Values(LeaveCase{"FromTheBar", {FL_Escape}, false},
                                           LeaveCase{"FromTheOpenMenu", {FL_Down}, true},
                                           LeaveCase{"F10Again", {FL_F + 10}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AccessKeyCase {
  const char* name;
  Control focused;
  int key;  // pressed in the form
  int state;
  std::deque<int> in_menu;  // then into the open menu, and the box its item shows
  int picks;                // Howto1Click runs
};

void PrintTo(const AccessKeyCase& c, std::ostream* out) { *out << c.name; }

class FltkAccessKeyTest : public FltkWindowTest, public ::testing::WithParamInterface<AccessKeyCase> {};

// The sample's menu shows "&Help" with "&How to enter merge mode" and "&Exit".
TEST_P(FltkAccessKeyTest, AltAndATitlesKeyOpenItsMenuWhereAnItemsKeyPicksIt) {
  const AccessKeyCase& c = GetParam();
  Fl_Window& window = FocusedOn(Of(*form_, c.focused));
  const KeysWhileModal keys(c.in_menu);
  Press(window, c.key, c.state);
  EXPECT_TRUE(keys.Done());
  EXPECT_EQ(form_->howto_picks, c.picks);
  // Once the window manager gives the window the focus back from the box.
  ASSERT_TRUE(window.take_focus());
  EXPECT_EQ(Focused(window), WidgetOf(window, Of(*form_, c.focused)));
}

INSTANTIATE_TEST_SUITE_P(
    Sample, FltkAccessKeyTest,
    ::testing::Values(AccessKeyCase{"AltHThenH", Control::Button1, 'h', FL_ALT, {'h', FL_Enter}, 1},
                      AccessKeyCase{"AltHOpensOnTheFirstItem", Control::Button1, 'h', FL_ALT, {FL_Enter, FL_Enter}, 1},
                      AccessKeyCase{"AltHFromTheEditBox", Control::Edit1, 'h', FL_ALT, {'h', FL_Enter}, 1},
                      // Were a menu opened, its loop would outlast the keys and fail the test.
                      AccessKeyCase{"HAloneOpensNothing", Control::Button1, 'h', 0, {}, 0},
                      AccessKeyCase{"AltAndNoTitlesKeyOpensNothing", Control::Button1, 'x', FL_ALT, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FltkWindowTest, MenuShowsAccessKeysThatTheModelKeepsOutOfItsCaptions) {
  Fl_Window& window = Shown();
  auto* bar = dynamic_cast<Fl_Menu_Bar*>(window.child(0));
  ASSERT_NE(bar, nullptr);
  const auto labels = [bar] {
    std::vector<std::string> texts;
    for (const Fl_Menu_Item* item = bar->menu(); item->text || (item + 1)->text; ++item) {
      if (item->text) texts.emplace_back(item->text);
    }
    return texts;
  };
  EXPECT_EQ(labels(), (std::vector<std::string>{"&Help", "&How to enter merge mode", "&Exit"}));
  EXPECT_EQ(form_->F1->Caption, u"Help");
  // A sibling's new caption takes the key another had; that one moves on.
  form_->Howto1->Caption = u"Exit now";
  backend_.Refresh();
  EXPECT_EQ(labels(), (std::vector<std::string>{"&Help", "&Exit now", "E&xit"}));
}

TEST_F(FltkWindowTest, ReturnDismissesAMessageBox) {
  Shown();
  const KeysWhileModal keys({FL_Enter});
  ShowMessage(kHowtoText);  // returns when the box is dismissed
  EXPECT_TRUE(keys.Done());
}

}  // namespace
