// The Win32 backend with real windows under a display: each test shows the
// sample layout and asks the system what it made of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Sample.h"
#include "automation.h"
#include "backend.h"
#include "backend_cases.h"
#include "temp_dir.h"
#include "fresh_application.h"
#include "vcl.h"
#include "win32_backend.h"
// The control ids of the open dialog; after the Win32 headers.
#include <dlgs.h>

namespace {

using vcl::win32::ControlHandle;
using vcl::win32::FormHandle;

// The buffer is zero-filled, so a failed call yields an empty name. A class name longer than 63
// characters comes back cut short.
std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

// One extra character leaves room for the terminator. The string is then resized to the count
// actually copied, which drops the terminator and any slack if the reported length was larger.
std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// GetWindowLongW returns a signed LONG. The cast lets the high style bits compare against the
// unsigned WS_ constants.
DWORD StyleOf(HWND window) { return static_cast<DWORD>(::GetWindowLongW(window, GWL_STYLE)); }
DWORD ExStyleOf(HWND window) { return static_cast<DWORD>(::GetWindowLongW(window, GWL_EXSTYLE)); }

// Reads an item's caption by position, with its & access-key marker, which is what the menu tests
// compare. The buffer is zeroed, so a missing item gives an empty string.
std::wstring MenuText(HMENU menu, UINT position) {
  wchar_t text[128] = {};
  ::GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
  return text;
}

// The control's place in its form's client area.
RECT PlaceOf(HWND control) {
  // GetWindowRect gives screen coordinates. Mapping from the desktop (nullptr) to the parent with
  // a count of 2 converts both corners, which a RECT holds as two consecutive POINTs.
  RECT rect{};
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// WM_GETFONT returns the control's font handle, and GetObjectW copies that font's description. If
// the control reports no font, the call fails and the zeroed struct comes back.
LOGFONTW FontOf(HWND control) {
  LOGFONTW log{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof log, &log);
  return log;
}

// Posting rather than sending lets the cancel be handled inside the dialog's own loop. Returning
// TRUE keeps the enumeration going, so every dialog of the thread gets one.
BOOL CALLBACK CancelIfDialog(HWND window, LPARAM) {
  if (ClassOf(window) == L"#32770") ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}

// Ends an open menu and cancels every dialog box of this thread, which ends
// the modal loops.
void CancelDialogs() {
  ::EndMenu();
  ::EnumThreadWindows(::GetCurrentThreadId(), CancelIfDialog, 0);
}

// Runs `act` once the system's own modal loop runs: a thread timer is
// delivered by whatever loop is pumping. It fires again until act says done.
// If it never does, the test fails and the dialogs are cancelled, so that
// the rest of the suite still runs.
class WhenModal {
 public:
  // A timer procedure receives no user data, so the action and its deadline live in static slots
  // that Fire reads. Only one WhenModal can be pending at a time, because each constructor
  // overwrites the slot. With no window, SetTimer makes a thread timer that fires every 20 ms.
  explicit WhenModal(std::function<bool()> act) {
    Current() = std::move(act);
    Deadline() = ::GetTickCount() + kPatienceMs;
    timer_ = ::SetTimer(nullptr, 0, 20, Fire);
  }
  // Kills the timer even if Fire already did. Clearing the action also makes any tick already
  // queued find nothing to run.
  ~WhenModal() {
    ::KillTimer(nullptr, timer_);
    Current() = nullptr;
  }
  WhenModal(const WhenModal&) = delete;
  WhenModal& operator=(const WhenModal&) = delete;

 private:
  // Under emulation a dialog takes a second or two to come up.
  static constexpr DWORD kPatienceMs = 60'000;

  // A function-local static holds the one pending action, shared by the object and the static
  // Fire.
  static std::function<bool()>& Current() {
    static std::function<bool()> act;
    return act;
  }
  static DWORD& Deadline() {
    static DWORD deadline = 0;
    return deadline;
  }
  // The deadline check subtracts unsigned ticks and reads the result as signed, which survives
  // GetTickCount wrapping. For example, a deadline of 0xFFFFFF00 and a tick count of 0x00000100
  // give 0x200, which is positive, so the deadline has passed.
  static void CALLBACK Fire(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!Current()) return;
    if (Current()()) {
      ::KillTimer(nullptr, timer);
      Current() = nullptr;
    } else if (static_cast<LONG>(::GetTickCount() - Deadline()) > 0) {
      ADD_FAILURE() << "the modal loop never showed what the test waits for";
      ::KillTimer(nullptr, timer);
      Current() = nullptr;
      CancelDialogs();
    }
  }
  // The id SetTimer chose; with no window the system picks it, and it is needed to kill the timer.
  UINT_PTR timer_;
};

// The dialog box with this title, when one is up.
HWND DialogTitled(const std::wstring& title) { return ::FindWindowW(L"#32770", title.c_str()); }

// The open dialog with this title once it is up and shows its name field. A
// command sent before then reaches a dialog still building its folder view,
// which under emulation can take a while.
HWND OpenDialogReady(const std::wstring& title) {
  // All three conditions must hold: the dialog exists, it is shown, and its name field (cmb13) is
  // present. Otherwise the caller gets nullptr and WhenModal simply tries again on the next tick.
  const HWND dialog = DialogTitled(title);
  if (dialog == nullptr || !::IsWindowVisible(dialog) || ::GetDlgItem(dialog, cmb13) == nullptr) return nullptr;
  return dialog;
}

// Each test gets a fresh application whose main form is the sample layout, already shown. TearDown
// resets the application so the next test starts from nothing.
class Win32WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    // CreateForm fills form_ with the new form, so FormHandle can look up its window straight
    // after.
    Application->CreateForm(form_);  // the layout makes it visible
    window_ = FormHandle(*form_);
    ASSERT_NE(window_, nullptr);
    // Handles the messages that showing the form queued, so the tests query a window that has
    // finished coming up.
    vcl::win32::ProcessMessages();
  }
  void TearDown() override {
    // Pumping after the reset lets the window messages it caused run before the next test creates
    // its own form.
    tarvelle::test::ResetApplication();
    vcl::win32::ProcessMessages();
  }

  // A linear search over the form's controls by Name. Throwing when nothing matches turns a
  // misspelt case name into a test failure rather than a null handle.
  TControl& ControlNamed(const std::u16string& name) const {
    for (TControl* control : form_->Controls()) {
      if (control->Name == name) return *control;
    }
    throw std::runtime_error("no control " + ansi::ToUtf8(name));
  }

  // Pushes model changes into the windows. The tests call it after setting properties and before
  // reading the windows back.
  void Refresh() { vcl::CurrentBackend().Refresh(); }

  TSampleForm* form_ = nullptr;
  HWND window_ = nullptr;
};

// The client area must be exactly the layout's 479 by 215. The backend's ClientRect must start at
// the client origin in screen coordinates. The menu bar's first title ends at or above that
// origin, which shows the bar lies outside the client area.
TEST_F(Win32WindowTest, ClientAreaHasTheLayoutsSizeBelowTheMenuBar) {
  RECT client{};
  ::GetClientRect(window_, &client);
  EXPECT_EQ(client.right, 479);
  EXPECT_EQ(client.bottom, 215);
  ASSERT_NE(::GetMenu(window_), nullptr);
  POINT origin{0, 0};
  ::ClientToScreen(window_, &origin);
  const vcl::ScreenRect rect = vcl::CurrentBackend().ClientRect(*form_);
  EXPECT_EQ(rect.x, origin.x);
  EXPECT_EQ(rect.y, origin.y);
  EXPECT_EQ(rect.width, 479);
  EXPECT_EQ(rect.height, 215);
  RECT bar{};
  ASSERT_TRUE(::GetMenuItemRect(window_, ::GetMenu(window_), 0, &bar));
  EXPECT_LE(bar.bottom, origin.y);
}

// The same frame that the first case of the frame table expects, now read back from a real window,
// along with its registered class name and title.
TEST_F(Win32WindowTest, FrameIsFixedWithTheLayoutsButtonsAndStaysOnTop) {
  const DWORD style = StyleOf(window_);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX), DWORD{WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX});
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0u);
  EXPECT_TRUE(ExStyleOf(window_) & WS_EX_TOPMOST);
  EXPECT_EQ(ClassOf(window_), L"TSampleForm");
  EXPECT_EQ(TextOf(window_), L"Sample");
}

// The centre is compared within one pixel because halving odd widths rounds. After the window is
// moved to 100,120, hiding and showing again must keep that place rather than centring a second
// time.
TEST_F(Win32WindowTest, FirstShowingCentresTheFormLaterOnesKeepItsPlace) {
  RECT frame{};
  ::GetWindowRect(window_, &frame);
  EXPECT_NEAR((frame.left + frame.right) / 2, ::GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  ::SetWindowPos(window_, nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  form_->Hide();
  EXPECT_FALSE(::IsWindowVisible(window_));
  form_->Show();
  EXPECT_TRUE(::IsWindowVisible(window_));
  ::GetWindowRect(window_, &frame);
  EXPECT_EQ(frame.left, 100);
  EXPECT_EQ(frame.top, 120);
}

// LoadIconW returns the system's shared handle for an icon resource, so the class icon can be
// compared by handle. The small icon is checked only for being set.
TEST_F(Win32WindowTest, WindowsCarryTheProgramsIcon) {
  const HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), L"MAINICON");
  ASSERT_NE(icon, nullptr) << "the test program has no MAINICON resource";
  EXPECT_EQ(reinterpret_cast<HICON>(::GetClassLongPtrW(window_, GCLP_HICON)), icon);
  EXPECT_NE(::GetClassLongPtrW(window_, GCLP_HICONSM), 0u);
}

// Version 6 lives apart from the system's version 5, in the side-by-side
// store, and the loader takes it only when the manifest asks for it.
TEST_F(Win32WindowTest, ManifestBringsVersion6OfTheCommonControls) {
  // The path is lowercased so that the search for the side-by-side store's folder name ignores
  // case.
  wchar_t path[MAX_PATH] = {};
  ASSERT_NE(::GetModuleFileNameW(::GetModuleHandleW(L"comctl32.dll"), path, MAX_PATH), 0u);
  std::wstring lower = path;
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  EXPECT_NE(lower.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."), std::wstring::npos) << lower;
}

// What one control of the sample must be: its class, text, required style bits and its rectangle
// in the client area.
struct ControlCase {
  std::u16string name;
  std::wstring window_class;
  std::wstring text;
  DWORD style;  // that must be there
  DWORD ex_style;
  RECT place;  // in the client area
};

void PrintTo(const ControlCase& control, std::ostream* out) { *out << ansi::ToUtf8(control.name); }

// The window fixture combined with parameters, so each case runs against a freshly shown sample
// form.
class Win32ControlTest : public Win32WindowTest, public ::testing::WithParamInterface<ControlCase> {};

// Style bits are checked as a subset, and the rectangle exactly, edge by edge.
TEST_P(Win32ControlTest, IsTheSystemsOwnControlAtItsDesignedPlace) {
  const ControlCase& expected = GetParam();
  const HWND control = ControlHandle(ControlNamed(expected.name));
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(::GetParent(control), window_);
  EXPECT_EQ(ClassOf(control), expected.window_class);
  EXPECT_EQ(TextOf(control), expected.text);
  EXPECT_EQ(StyleOf(control) & expected.style, expected.style) << std::hex << StyleOf(control);
  EXPECT_EQ(ExStyleOf(control) & expected.ex_style, expected.ex_style) << std::hex << ExStyleOf(control);
  const RECT place = PlaceOf(control);
  EXPECT_EQ(place.left, expected.place.left);
  EXPECT_EQ(place.top, expected.place.top);
  EXPECT_EQ(place.right, expected.place.right);
  EXPECT_EQ(place.bottom, expected.place.bottom);
}

// Places are written as left, top, left + width, top + height. The status bar spans 0 to 479, the
// full client width, and ends at 215, the client height. Its top at 176 gives it a height of 39.
INSTANTIATE_TEST_SUITE_P(
    Sample, Win32ControlTest,
    ::testing::Values(
        ControlCase{u"Edit1",
                    L"Edit",
                    L"",
                    ES_AUTOHSCROLL | WS_TABSTOP | WS_VISIBLE,
                    WS_EX_CLIENTEDGE,
                    {8, 57, 8 + 377, 57 + 35}},
        ControlCase{
            u"Button1", L"Button", L"Connect", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, {8, 114, 8 + 185, 114 + 41}},
        ControlCase{u"CheckBox1",
                    L"Button",
                    L"Pre-AMP ",
                    BS_CHECKBOX | WS_TABSTOP | WS_VISIBLE,
                    0,
                    {360, 126, 360 + 110, 126 + 17}},
        // Along the bottom, the whole width of the client area.
        ControlCase{u"StatusBar1", STATUSCLASSNAMEW, L"", WS_VISIBLE, 0, {0, 176, 479, 215}}),
    [](const auto& info) { return ansi::ToUtf8(info.param.name); });

// Masking with BS_TYPEMASK compares only the button-type bits. BST_CHECKED shows that the layout
// starts the box ticked.
TEST_F(Win32WindowTest, CheckBoxIsOneTheModelTicks) {
  const HWND box = ControlHandle(*form_->CheckBox1);
  EXPECT_EQ(StyleOf(box) & BS_TYPEMASK, DWORD{BS_CHECKBOX});  // not one that ticks itself
  EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
}

// The caption is measured with the font the label itself reports, selected into the label's DC.
// The old object is put back before the DC is released. An auto-sized label must match that extent
// exactly; 22 is the caption's length in characters.
TEST_F(Win32WindowTest, AutoSizedLabelFitsItsCaption) {
  const HWND label = ControlHandle(*form_->Label1);
  EXPECT_EQ(ClassOf(label), L"Static");
  EXPECT_EQ(TextOf(label), L"Please select the file");
  EXPECT_EQ(StyleOf(label) & WS_TABSTOP, 0u);
  HDC dc = ::GetDC(label);
  const HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)));
  SIZE size{};
  ::GetTextExtentPoint32W(dc, L"Please select the file", 22, &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(label, dc);
  const RECT place = PlaceOf(label);
  EXPECT_EQ(place.left, 8);
  EXPECT_EQ(place.top, 16);
  EXPECT_EQ(place.right - place.left, size.cx);
  EXPECT_EQ(place.bottom - place.top, size.cy);
}

// GW_CHILD gives the topmost child and GW_HWNDNEXT walks down the z-order. The system's dialog-key
// navigation follows that order, so it must match the tab order, with the label and the status bar
// last.
TEST_F(Win32WindowTest, ControlsAreStackedInTabOrder) {
  std::vector<HWND> stacked;
  for (HWND child = ::GetWindow(window_, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    stacked.push_back(child);
  }
  const std::vector<HWND> expected{ControlHandle(*form_->Button1),   ControlHandle(*form_->Edit1),
                                   ControlHandle(*form_->Button3),   ControlHandle(*form_->Button2),
                                   ControlHandle(*form_->CheckBox1), ControlHandle(*form_->Label1),
                                   ControlHandle(*form_->StatusBar1)};
  EXPECT_EQ(stacked, expected);
}

// After the model's Enabled flags change, Refresh must flip both windows the other way.
TEST_F(Win32WindowTest, DisabledControlsAreGreyedAsTheModelSays) {
  EXPECT_FALSE(::IsWindowEnabled(ControlHandle(*form_->Button2)));
  EXPECT_TRUE(::IsWindowEnabled(ControlHandle(*form_->CheckBox1)));
  EXPECT_TRUE(::IsWindowEnabled(ControlHandle(*form_->Edit1)));
  form_->Button2->Enabled = true;
  form_->CheckBox1->Enabled = false;
  Refresh();
  EXPECT_TRUE(::IsWindowEnabled(ControlHandle(*form_->Button2)));
  EXPECT_FALSE(::IsWindowEnabled(ControlHandle(*form_->CheckBox1)));
}

// A control whose font is checked, and the weight and italic state it must have.
struct FontCase {
  std::u16string control;
  LONG weight;
  bool italic;
};

void PrintTo(const FontCase& font, std::ostream* out) { *out << ansi::ToUtf8(font.control); }

class Win32FontTest : public Win32WindowTest, public ::testing::WithParamInterface<FontCase> {};

// Every case shares the face and pixel height. Only weight and italic tell a control using the
// form's font from one with its own.
TEST_P(Win32FontTest, IsTheLayoutsFaceAtItsPixelHeight) {
  const LOGFONTW font = FontOf(ControlHandle(ControlNamed(GetParam().control)));
  EXPECT_EQ(std::wstring(font.lfFaceName), L"Consolas");
  EXPECT_EQ(font.lfHeight, -16);
  EXPECT_EQ(font.lfWeight, GetParam().weight);
  EXPECT_EQ(font.lfItalic != 0, GetParam().italic);
}

// The test name comes from the control's name so each case is labelled in the output.
INSTANTIATE_TEST_SUITE_P(Sample, Win32FontTest,
                         ::testing::Values(FontCase{u"Button1", FW_NORMAL, false},  // the form's
                                           FontCase{u"Edit1", FW_NORMAL, false},
                                           FontCase{u"Label1", FW_BOLD, true}),  // its own
                         [](const auto& info) { return ansi::ToUtf8(info.param.control); });

// An 8 by 8 memory bitmap stands in for the screen, and the pixel at 4,4 is read after the form
// erases onto it. No Refresh comes between setting Color and sending the erase, so the erase must
// read the model's colour when it runs.
TEST_F(Win32WindowTest, BackgroundIsTheFormsColour) {
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 8, 8);
  const HGDIOBJ old = ::SelectObject(dc, bitmap);
  for (const TColor color : {clWindow, clBtnFace, TColor{0x00336699}}) {
    form_->Color = color;
    ::SendMessageW(window_, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const COLORREF expected = color == clWindow    ? ::GetSysColor(COLOR_WINDOW)
                              : color == clBtnFace ? ::GetSysColor(COLOR_BTNFACE)
                                                   : RGB(0x99, 0x66, 0x33);
    EXPECT_EQ(::GetPixel(dc, 4, 4), expected) << std::hex << color;
  }
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
}

// The layout starts the bar in simple mode. Setting SimpleText and refreshing must show exactly
// the model's text.
TEST_F(Win32WindowTest, StatusBarShowsTheSimpleText) {
  const HWND bar = ControlHandle(*form_->StatusBar1);
  EXPECT_TRUE(::SendMessageW(bar, SB_ISSIMPLE, 0, 0));
  form_->StatusBar1->SimpleText = kMergedStatus;
  Refresh();
  wchar_t text[64] = {};
  // In simple mode the text is read back from the first pane, index 0.
  ::SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::wstring(text), L" Merge succeed\uFF01");
}

// Each caption with an access key, unique among its siblings; the model
// keeps the layout's captions.
TEST_F(Win32WindowTest, MenuBarShowsTheItemsAndFollowsTheModel) {
  // Worked case: "Help" gets &H, the first item &H, and "Exit" &E. After the rename, "Exit now"
  // takes E first, so "Exit" moves to its next letter and shows "E&xit". The model's caption
  // itself stays "Help" with no marker.
  const HMENU bar = ::GetMenu(window_);
  ASSERT_EQ(::GetMenuItemCount(bar), 1);
  EXPECT_EQ(MenuText(bar, 0), L"&Help");
  const HMENU help = ::GetSubMenu(bar, 0);
  ASSERT_NE(help, nullptr);
  ASSERT_EQ(::GetMenuItemCount(help), 2);
  EXPECT_EQ(MenuText(help, 0), L"&How to enter merge mode");
  EXPECT_EQ(MenuText(help, 1), L"&Exit");
  EXPECT_EQ(form_->F1->Caption, u"Help");
  EXPECT_FALSE(::GetMenuState(help, 0, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_TRUE(::GetMenuState(help, 1, MF_BYPOSITION) & MF_GRAYED);
  form_->Exit1->Enabled = true;
  form_->F1->Caption = u"Hilfe";
  // A sibling's new caption takes the key another had; that one moves on.
  form_->Howto1->Caption = u"Exit now";
  Refresh();
  EXPECT_FALSE(::GetMenuState(help, 1, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_EQ(MenuText(bar, 0), L"&Hilfe");
  EXPECT_EQ(MenuText(help, 0), L"&Exit now");
  EXPECT_EQ(MenuText(help, 1), L"E&xit");
}

// MenuRect must give the bar title's screen rectangle, matching what the system reports for
// position 0, and must give nothing for an item inside a popup.
TEST_F(Win32WindowTest, MenuRectIsTheTitleOnTheBar) {
  RECT title{};
  ASSERT_TRUE(::GetMenuItemRect(window_, ::GetMenu(window_), 0, &title));
  const std::optional<vcl::ScreenRect> rect = vcl::CurrentBackend().MenuRect(*form_->F1);
  ASSERT_TRUE(rect.has_value());
  EXPECT_EQ(rect->x, title.left);
  EXPECT_EQ(rect->y, title.top);
  EXPECT_EQ(rect->width, title.right - title.left);
  EXPECT_EQ(rect->height, title.bottom - title.top);
  EXPECT_GT(rect->width, 0);
  EXPECT_FALSE(vcl::CurrentBackend().MenuRect(*form_->Howto1).has_value());  // an item, not a title
}

// Refreshing with unchanged text must leave the caret where it was, at 3. EM_GETSEL writes the
// selection start through the pointer passed as WPARAM.
TEST_F(Win32WindowTest, RefreshCopiesTheModelWithoutMovingTheCursor) {
  const HWND edit = ControlHandle(*form_->Edit1);
  form_->Edit1->Text = u"headset.psr";
  Refresh();
  EXPECT_EQ(TextOf(edit), L"headset.psr");
  ::SendMessageW(edit, EM_SETSEL, 3, 3);
  Refresh();
  DWORD start = 0;
  ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  EXPECT_EQ(start, 3u);

  form_->Caption = u"Renamed \uFF01";
  form_->Button1->Caption = u"Go";
  form_->CheckBox1->Visible = false;
  form_->CheckBox1->Checked = false;
  Refresh();
  EXPECT_EQ(TextOf(window_), L"Renamed \uFF01");
  EXPECT_EQ(TextOf(ControlHandle(*form_->Button1)), L"Go");
  EXPECT_FALSE(::IsWindowVisible(ControlHandle(*form_->CheckBox1)));
  EXPECT_EQ(::SendMessageW(ControlHandle(*form_->CheckBox1), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

// No Refresh runs here: the model must already hold the new text when SetWindowTextW returns.
TEST_F(Win32WindowTest, TypingReachesTheModel) {
  ::SetWindowTextW(ControlHandle(*form_->Edit1), L"typed \uFF01");  // the edit box tells its parent
  EXPECT_EQ(form_->Edit1->Text, u"typed \uFF01");
}

// BM_CLICK is sent, and the handler must already have counted one click when the call returns.
TEST_F(Win32WindowTest, ClickOnAButtonRunsItsHandler) {
  ::SendMessageW(ControlHandle(*form_->Button1), BM_CLICK, 0, 0);
  EXPECT_EQ(form_->button_clicks, 1);
}

// The sample starts the box checked, so the model's handler unticking it gives BST_UNCHECKED.
// SendMessage reaches a window even when it is disabled. The BN_CLICKED posing as the box's click
// therefore arrives, and the model must ignore it.
TEST_F(Win32WindowTest, CheckBoxShowsWhatTheModelDecides) {
  const HWND box = ControlHandle(*form_->CheckBox1);
  ::SendMessageW(box, BM_CLICK, 0, 0);
  EXPECT_FALSE(form_->CheckBox1->Checked);
  EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // A form that takes no input refuses the click: the box stays as it was.
  form_->Enabled = false;
  Refresh();
  ::SendMessageW(window_, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(box), BN_CLICKED), reinterpret_cast<LPARAM>(box));
  EXPECT_FALSE(form_->CheckBox1->Checked);
  EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_FALSE(::IsWindowEnabled(window_));
}

// A menu pick arrives as WM_COMMAND with the item's id and a zero code. The handler opens a
// message box whose loop blocks this SendMessage. The WhenModal action presses OK from inside that
// loop, so the call can return with the pick counted.
TEST_F(Win32WindowTest, MenuCommandRunsTheItemsHandler) {
  const HMENU help = ::GetSubMenu(::GetMenu(window_), 0);
  bool dismissed = false;
  const WhenModal dismiss([&] {
    const HWND box = DialogTitled(L"vcl_win32_window_tests");  // the how-to message
    if (box != nullptr) ::SendMessageW(box, WM_COMMAND, IDOK, 0);
    dismissed = box != nullptr;
    return dismissed;
  });
  ::SendMessageW(window_, WM_COMMAND, MAKEWPARAM(::GetMenuItemID(help, 0), 0), 0);
  EXPECT_EQ(form_->howto_picks, 1);
  EXPECT_TRUE(dismissed);
}

// Closing the main form must run the model's close once, hide the window, and end the application.
// RunLoop is called after to show that it does not block once the application is terminated.
TEST_F(Win32WindowTest, CloseBoxAsksTheModelWhichHidesAndEnds) {
  ::SendMessageW(window_, WM_CLOSE, 0, 0);
  EXPECT_EQ(form_->close_calls, 1);
  EXPECT_FALSE(form_->Visible);
  EXPECT_FALSE(::IsWindowVisible(window_));
  EXPECT_TRUE(::IsWindow(window_));  // hidden, not destroyed
  EXPECT_TRUE(Application->Terminated());
  vcl::CurrentBackend().RunLoop();  // returns at once
}

// At the program's end the forms are freed and their windows left to the
// system, which destroys them with the thread; a click that still reaches
// one must not reach the freed form. In a process of its own: the end is
// for good.
using Win32WindowDeathTest = Win32WindowTest;

// Exit code 3 is reached only if both windows survive the reset and the click sent afterwards does
// not crash. A crash or a destroyed window gives another outcome. std::_Exit ends at once, without
// running destructors or exit handlers.
TEST_F(Win32WindowDeathTest, AtTheProgramsEndTheWindowsAreLeftToTheSystem) {
  constexpr int kLeftAndQuiet = 3;
  EXPECT_EXIT(
      {
        vcl::CurrentBackend().ProgramEnding();
        const HWND button = ControlHandle(*form_->Button1);
        tarvelle::test::ResetApplication();
        const bool left = ::IsWindow(window_) && ::IsWindow(button);
        ::SendMessageW(window_, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                       reinterpret_cast<LPARAM>(button));
        std::_Exit(left ? kLeftAndQuiet : 1);
      },
      ::testing::ExitedWithCode(kLeftAndQuiet), "");
}

// A second form's window is owned by the main form's window, while the main form has no owner.
// Deleting the form destroys its window.
TEST_F(Win32WindowTest, OtherFormsBelongToTheMainForm) {
  TSampleForm* other = nullptr;
  Application->CreateForm(other);
  const HWND window = FormHandle(*other);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(::GetWindow(window, GW_OWNER), window_);
  EXPECT_EQ(::GetWindow(window_, GW_OWNER), nullptr);
  delete other;
  EXPECT_FALSE(::IsWindow(window));
}

// ShowMessage does not return until the box closes. The WhenModal action therefore reads the text,
// the owner and the automation state while the box is up, then presses OK. 0xFFFF is the control
// id the existing comment names as the box's text.
TEST_F(Win32WindowTest, MessageBoxIsTitledWithTheApplicationAndOwnedByTheForm) {
  HWND box = nullptr;
  std::wstring text;
  std::string state;
  const WhenModal dismiss([&] {
    box = DialogTitled(L"vcl_win32_window_tests");
    if (box == nullptr) return false;
    wchar_t shown[256] = {};
    ::GetDlgItemTextW(box, 0xFFFF, shown, 256);  // the box's text
    text = shown;
    state = vcl::automation::StateJson();
    EXPECT_EQ(::GetWindow(box, GW_OWNER), window_);
    ::SendMessageW(box, WM_COMMAND, IDOK, 0);
    return true;
  });
  ShowMessage(u"Please select a file \uFF01");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(text, L"Please select a file \uFF01");
  EXPECT_NE(state.find("\"messageBox\": {\"title\": \"vcl_win32_window_tests\""), std::string::npos) << state;
}

// A real file is made in a fresh folder, so the dialog has something to accept. Its name includes
// a non-ASCII character, so the path must come through unchanged. The filter combo's first entry
// must be the layout's "*.psr".
TEST_F(Win32WindowTest, OpenDialogTakesTheTitleAndTheFilterAndGivesTheChosenPath) {
  const tarvelle::test::TempDir folder("vcl-win32-");
  const std::filesystem::path file = folder.Path() / L"vcl win32 \u00FCber.psr";
  std::ofstream(file).put('x');
  HWND dialog = nullptr;
  std::wstring filter;
  bool listed_as_open = false;
  const WhenModal choose([&] {
    dialog = OpenDialogReady(L"Select the file");
    if (dialog == nullptr) return false;
    EXPECT_EQ(::GetWindow(dialog, GW_OWNER), window_);
    wchar_t shown[64] = {};
    ::SendDlgItemMessageW(dialog, cmb1, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(shown));
    filter = shown;
    listed_as_open = vcl::automation::StateJson().find("\"openDialog\": true") != std::string::npos;
    // The name field of the dialog, then OK, as a user typing the path would.
    ::SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(file.c_str()));
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return true;
  });
  const bool accepted = form_->OpenDialog1->Execute();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(filter, L"*.psr");
  EXPECT_TRUE(listed_as_open);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(std::filesystem::path(form_->OpenDialog1->FileName), file);
}

// A name typed for a file that does not exist is still accepted, and it becomes FileName.
TEST_F(Win32WindowTest, OpenDialogTakesATypedNameThatNoFileHas) {
  const tarvelle::test::TempDir folder("vcl-win32-");
  const std::filesystem::path missing = folder.Path() / L"vcl win32 nowhere.psr";
  const WhenModal choose([&] {
    const HWND dialog = OpenDialogReady(L"Select the file");
    if (dialog == nullptr) return false;
    ::SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(missing.c_str()));
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return true;
  });
  ASSERT_TRUE(form_->OpenDialog1->Execute());
  EXPECT_EQ(std::filesystem::path(form_->OpenDialog1->FileName), missing);
}

// A cancelled dialog must return false and leave the earlier FileName as it was.
TEST_F(Win32WindowTest, CancelledOpenDialogLeavesTheFileName) {
  form_->OpenDialog1->FileName = u"C:\\before.psr";
  const WhenModal cancel([] {
    const HWND dialog = OpenDialogReady(L"Select the file");
    if (dialog != nullptr) ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return dialog != nullptr;
  });
  EXPECT_FALSE(form_->OpenDialog1->Execute());
  EXPECT_EQ(form_->OpenDialog1->FileName, u"C:\\before.psr");
}

// A key as the system queues it for the window with the focus; the loop's
// dialog keys see it as they see typing. The shift state is the thread's,
// which the dialog keys read.
void Post(HWND target, WORD key, bool alt = false) {
  // Keys with Alt held, and F10 alone, arrive as system keys. Bit 29 marks Alt held. The scan code
  // goes in bits 16 to 23 and the repeat count is 1. On key-up, bit 30 marks the key as previously
  // down and bit 31 marks the release.
  const UINT down = alt || key == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN;
  const UINT up = alt || key == VK_F10 ? WM_SYSKEYUP : WM_KEYUP;
  const LPARAM context = alt ? (1 << 29) : 0;  // Alt is held
  const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
  ::PostMessageW(target, down, key, 1 | scan | context);
  ::PostMessageW(target, up, key, 1 | scan | (1 << 30) | (1u << 31));
}

// The thread's keyboard state sets Shift only while the posted pair is handled. It is cleared
// again after, so a shifted press cannot leak into the next one.
void Press(HWND target, WORD key, bool shift = false, bool alt = false) {
  BYTE state[256] = {};
  ::GetKeyboardState(state);
  state[VK_SHIFT] = shift ? 0x80 : 0;
  ::SetKeyboardState(state);
  Post(target, key, alt);
  vcl::win32::ProcessMessages();
  state[VK_SHIFT] = 0;
  ::SetKeyboardState(state);
}

using tarvelle::test::Control;
using tarvelle::test::Key;
using tarvelle::test::Of;

// The driver of the keyboard cases that every backend shares: keys as the
// system queues them.
class Win32KeysTest : public Win32WindowTest, public tarvelle::test::KeyboardDriver {
 protected:
  // The handle is returned even when SetFocus refuses, as for a disabled control, so callers can
  // still check where the focus went.
  HWND FocusOn(const TControl& control) {
    const HWND handle = ControlHandle(control);
    ::SetFocus(handle);
    return handle;
  }

  // The shared keyboard cases drive the form through these overrides, and this fixture answers
  // them in Win32 terms.
  TSampleForm& Form() override { return *form_; }
  void GiveFocus(Control control) override { focused_ = FocusOn(Of(*form_, control)); }
  // Keys go to the control that GiveFocus last focused, not to whatever holds the focus now.
  void PressKey(Key key, bool shift) override { Press(focused_, VirtualKey(key), shift); }
  // Returns the first of the shared controls whose window holds the focus, or nothing when none
  // does.
  std::optional<Control> FocusedControl() override {
    for (const Control control : tarvelle::test::kControls) {
      if (::GetFocus() == ControlHandle(Of(*form_, control))) return control;
    }
    return std::nullopt;
  }
  bool BoxShowsChecked() override {
    return ::SendMessageW(ControlHandle(*form_->CheckBox1), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  void Refresh() override { Win32WindowTest::Refresh(); }

 private:
  // Maps the shared key names to virtual keys. A value outside the three named ones throws.
  static WORD VirtualKey(Key key) {
    switch (key) {
      case Key::Tab: return VK_TAB;
      case Key::Space: return VK_SPACE;
      case Key::Return: return VK_RETURN;
    }
    throw std::logic_error("no such key");
  }

  // Set only by GiveFocus; nullptr until then.
  HWND focused_ = nullptr;  // the control GiveFocus gave the focus
};

// The shared tab cases, each run against a fresh form.
class Win32TabTest : public Win32KeysTest, public ::testing::WithParamInterface<tarvelle::test::TabCase> {};

TEST_P(Win32TabTest, TabMovesInTabOrderSkippingTheDisabledAndWraps) {
  tarvelle::test::ExpectTabMovesTheFocus(*this, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sample, Win32TabTest, ::testing::ValuesIn(tarvelle::test::kTabCases),
                         tarvelle::test::CaseName<tarvelle::test::TabCase>);

class Win32PressTest : public Win32KeysTest, public ::testing::WithParamInterface<tarvelle::test::PressCase> {};

TEST_P(Win32PressTest, KeyActivatesTheFocusedControl) { tarvelle::test::ExpectKeyActivates(*this, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Sample, Win32PressTest, ::testing::ValuesIn(tarvelle::test::kPressCases),
                         tarvelle::test::CaseName<tarvelle::test::PressCase>);

// SetFocus on a disabled window fails, so the focus stays elsewhere. Space posted straight to the
// box must still leave it checked, both in the model and on screen.
TEST_F(Win32KeysTest, DisabledCheckBoxTakesNeitherTheFocusNorSpace) {
  form_->CheckBox1->Enabled = false;
  Refresh();
  const HWND box = FocusOn(*form_->CheckBox1);
  EXPECT_NE(::GetFocus(), box);
  Press(box, VK_SPACE);
  EXPECT_TRUE(form_->CheckBox1->Checked);
  EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
}

class Win32LostFocusTest : public Win32KeysTest,
                           public ::testing::WithParamInterface<tarvelle::test::LostFocusCase> {};

TEST_P(Win32LostFocusTest, ControlThatLosesTheFocusHandsItToTheNextInTabOrder) {
  tarvelle::test::ExpectTheFocusMovesOn(*this, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sample, Win32LostFocusTest, ::testing::ValuesIn(tarvelle::test::kLostFocusCases),
                         tarvelle::test::CaseName<tarvelle::test::LostFocusCase>);

TEST_F(Win32KeysTest, ButtonThatDisablesItselfByTheKeyboardHandsTheFocusOn) {
  tarvelle::test::ExpectASelfDisablingButtonHandsTheFocusOn(*this);
}

// One key to post, and whether it goes as a system key with Alt held.
struct MenuKey {
  WORD key;
  bool alt = false;  // held, as a system key
};

// A named sequence of keys that opens the menu and picks its first item.
struct MenuCase {
  const char* name;
  std::vector<MenuKey> keys;  // queued at once
  // Queued once the menu is on the screen: a menu that an access key opens
  // opens on the character the key makes, which the system queues behind
  // the keys queued before it.
  std::vector<WORD> in_menu;
};

// Prints the case's name so failures say which key sequence broke.
void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }

class Win32MenuKeysTest : public Win32KeysTest, public ::testing::WithParamInterface<MenuCase> {};

// The system's popup menu window must exist and be visible.
bool MenuOnScreen() {
  const HWND popup = ::FindWindowW(L"#32768", nullptr);
  return popup != nullptr && ::IsWindowVisible(popup);
}

// The keys open the menu and pick its first item; Return then dismisses the
// help text's message box.
TEST_P(Win32MenuKeysTest, KeysOpenTheMenuAndPickItsFirstItem) {
  // The focused button receives every key. Cases with nothing to send inside the menu start as
  // already sent.
  const MenuCase& c = GetParam();
  const HWND button = FocusOn(*form_->Button1);
  bool in_menu_sent = c.in_menu.empty();
  // Return goes to the box once; the box's own loop must end on it.
  bool returned = false;
  // The action never reports done. It keeps firing while any loop pumps, and the destructor stops
  // it at the end of the test. The two flags keep each step to a single time.
  const WhenModal dismiss([&] {
    if (!in_menu_sent && MenuOnScreen()) {
      for (const WORD key : c.in_menu) Post(button, key);
      in_menu_sent = true;
    }
    const HWND box = DialogTitled(L"vcl_win32_window_tests");
    if (!returned && box != nullptr && ::IsWindowVisible(box)) {
      Post(::GetFocus(), VK_RETURN);
      returned = true;
    }
    return false;
  });
  // All keys are queued before pumping. The menu and message box loops then run inside
  // ProcessMessages, which returns once they end.
  for (const MenuKey& key : c.keys) Post(button, key.key, key.alt);
  vcl::win32::ProcessMessages();
  EXPECT_TRUE(in_menu_sent);
  EXPECT_EQ(form_->howto_picks, 1);
  EXPECT_TRUE(returned);
  EXPECT_EQ(DialogTitled(L"vcl_win32_window_tests"), nullptr);
  // Once the box closes, the focus must return to the button that had it before the menu opened.
  EXPECT_EQ(::GetFocus(), button);
}

// Alt alone goes down as a system key with itself held; F10 alone without.
// The sample's menu shows "&Help" with "&How to enter merge mode" and "&Exit".
INSTANTIATE_TEST_SUITE_P(
    Sample, Win32MenuKeysTest,
    ::testing::Values(MenuCase{"F10Down", {{VK_F10}, {VK_DOWN}, {VK_RETURN}}, {}},
                      MenuCase{"F10Return", {{VK_F10}, {VK_RETURN}, {VK_RETURN}}, {}},
                      MenuCase{"AltAloneDown", {{VK_MENU, true}, {VK_DOWN}, {VK_RETURN}}, {}},
                      // The title's access key, with the bar selected.
                      MenuCase{"F10ThenH", {{VK_F10}, {'H'}}, {VK_RETURN}},
                      MenuCase{"AltAloneThenH", {{VK_MENU, true}, {'H'}}, {VK_RETURN}},
                      MenuCase{"AltHOpensOnTheFirstItem", {{'H', true}}, {VK_RETURN}},
                      MenuCase{"AltHThenH", {{'H', true}}, {'H'}}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether Alt+F4 goes to the main form or to a second one, and whether that must end the program.
struct AltF4Case {
  const char* name;
  bool main;  // the main form, else another
  bool terminated;
};

class Win32AltF4Test : public Win32KeysTest, public ::testing::WithParamInterface<AltF4Case> {};

// For the second form, CreateForm replaces the local pointer with the new form, which is then
// shown. Alt+F4 goes to its button.
TEST_P(Win32AltF4Test, AltF4ClosesTheFormWithTheFocus) {
  const AltF4Case& c = GetParam();
  TSampleForm* form = form_;
  if (!c.main) {
    Application->CreateForm(form);
    form->Show();
  }
  const HWND window = FormHandle(*form);
  ::SetFocus(ControlHandle(*form->Button1));
  // Alt+F4 is sent as a system key pair with Alt held, the way the system queues it.
  Press(::GetFocus(), VK_F4, false, true);
  EXPECT_EQ(form->close_calls, 1);
  EXPECT_FALSE(form->Visible);
  EXPECT_FALSE(::IsWindowVisible(window));
  EXPECT_EQ(Application->Terminated(), c.terminated);
  // The main form stays visible only when the program was not ended, which is the case where the
  // second form was closed.
  EXPECT_EQ(form_->Visible, !c.terminated);
}

// The test names come from the cases, so the output tells main-form closing from other-form
// hiding.
INSTANTIATE_TEST_SUITE_P(Sample, Win32AltF4Test,
                         ::testing::Values(AltF4Case{"MainFormEndsTheProgram", true, true},
                                           AltF4Case{"OtherFormHides", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
