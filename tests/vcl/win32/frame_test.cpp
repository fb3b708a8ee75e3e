// How the model's properties translate into Win32 terms; no window is made.
#include "frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "vcl.h"

namespace {

using vcl::win32::FrameStyle;

// One row of the frame table: the three form properties go in, and four masks say which style bits
// FrameStyleOf must set and which it must leave clear. Bits named in neither mask are not checked,
// so a case pins down only the bits it lists.
struct FrameCase {
  const char* name;
  TFormBorderStyle border;
  TBorderIcons icons;
  TFormStyle style;
  DWORD present;     // styles that must be there
  DWORD absent;      // styles that must not
  DWORD ex_present;  // extended styles that must be there
  // Extended styles that must not be there; a zero here checks nothing.
  DWORD ex_absent;
};

// gtest prints a failing parameter through this overload, so a failure names the case by its
// description rather than dumping the struct's bytes.
void PrintTo(const FrameCase& frame, std::ostream* out) { *out << frame.name; }

class FrameStyleTest : public ::testing::TestWithParam<FrameCase> {};

// Each check masks the computed style with one of the case's sets. Every present bit must come
// back set and every absent bit must come back clear. On failure the whole style word is printed
// in hex, so the stray or missing bit can be read off.
TEST_P(FrameStyleTest, FollowsTheBorderTheIconsAndTheFormStyle) {
  const FrameCase& frame = GetParam();
  // A form with no owner; only the three properties below are set from the case before
  // FrameStyleOf reads it.
  TForm form(nullptr);
  form.BorderStyle = frame.border;
  form.BorderIcons = frame.icons;
  form.FormStyle = frame.style;
  const FrameStyle style = vcl::win32::FrameStyleOf(form);
  // With present = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, a style lacking WS_MINIMIZEBOX masks
  // to a value unequal to present, so the check fails even though the other two bits are there.
  EXPECT_EQ(style.style & frame.present, frame.present) << std::hex << style.style;
  EXPECT_EQ(style.style & frame.absent, 0u) << std::hex << style.style;
  EXPECT_EQ(style.ex_style & frame.ex_present, frame.ex_present) << std::hex << style.ex_style;
  EXPECT_EQ(style.ex_style & frame.ex_absent, 0u) << std::hex << style.ex_style;
}

// The two caption buttons that size the window, grouped because several cases demand or forbid
// both together.
constexpr DWORD kSizeBoxes = WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Read together, the cases expect the following. Minimise and maximise boxes appear with the
// system menu on single or sizeable frames, but not on a dialog or tool window frame. The help
// button shows only where no size box does. bsNone gives a popup with no caption even when icons
// are asked for. fsStayOnTop adds WS_EX_TOPMOST.
INSTANTIATE_TEST_SUITE_P(
    Forms, FrameStyleTest,
    ::testing::Values(
        FrameCase{"the main form: fixed, minimise only, on top",
                  bsSingle,
                  {biSystemMenu, biMinimize},
                  fsStayOnTop,
                  WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                  WS_THICKFRAME | WS_MAXIMIZEBOX | WS_POPUP,
                  WS_EX_TOPMOST,
                  0},
        FrameCase{"the info form: fixed, close box only",
                  bsSingle,
                  {biSystemMenu},
                  fsNormal,
                  WS_CAPTION | WS_SYSMENU,
                  WS_THICKFRAME | kSizeBoxes,
                  0,
                  WS_EX_TOPMOST},
        FrameCase{"sizeable with every button",
                  bsSizeable,
                  {biSystemMenu, biMinimize, biMaximize},
                  fsNormal,
                  WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | kSizeBoxes,
                  0,
                  0,
                  0},
        FrameCase{"no system menu, no buttons",
                  bsSingle,
                  {biMinimize, biMaximize},
                  fsNormal,
                  WS_CAPTION,
                  WS_SYSMENU | kSizeBoxes,
                  0,
                  0},
        FrameCase{"a dialog has no size buttons",
                  bsDialog,
                  {biSystemMenu, biMinimize, biMaximize},
                  fsNormal,
                  WS_CAPTION | WS_SYSMENU,
                  WS_THICKFRAME | kSizeBoxes,
                  WS_EX_DLGMODALFRAME,
                  0},
        FrameCase{"help shows where size buttons do not",
                  bsDialog,
                  {biSystemMenu, biHelp},
                  fsNormal,
                  WS_SYSMENU,
                  0,
                  WS_EX_CONTEXTHELP,
                  0},
        FrameCase{"help gives way to the size buttons",
                  bsSingle,
                  {biSystemMenu, biMinimize, biHelp},
                  fsNormal,
                  WS_MINIMIZEBOX,
                  0,
                  0,
                  WS_EX_CONTEXTHELP},
        FrameCase{"a tool window",
                  bsToolWindow,
                  {biSystemMenu, biMinimize},
                  fsNormal,
                  WS_CAPTION | WS_SYSMENU,
                  WS_THICKFRAME | kSizeBoxes,
                  WS_EX_TOOLWINDOW,
                  0},
        FrameCase{
            "a sizeable tool window", bsSizeToolWin, {biSystemMenu}, fsNormal, WS_THICKFRAME, 0, WS_EX_TOOLWINDOW, 0},
        FrameCase{"no border at all",
                  bsNone,
                  {biSystemMenu, biMinimize},
                  fsStayOnTop,
                  WS_POPUP,
                  WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | kSizeBoxes,
                  WS_EX_TOPMOST,
                  0}));

// The model's pipe-separated filter text, and the list the system's file dialogs take: each
// description and pattern NUL-terminated, with one more NUL closing the list.
struct FilterCase {
  std::u16string filter;
  std::wstring list;
};

// The filter is quoted so an empty one still shows in a failure. It is converted to UTF-8 for the
// narrow stream.
void PrintTo(const FilterCase& filter, std::ostream* out) { *out << '"' << ansi::ToUtf8(filter.filter) << '"'; }

class FilterListTest : public ::testing::TestWithParam<FilterCase> {};

// Description and pattern alternate. A trailing piece with no pattern after it is dropped.
TEST_P(FilterListTest, PairsEndInNulsAndTheListInOneMore) {
  EXPECT_EQ(vcl::win32::FilterList(GetParam().filter), GetParam().list);
}

using namespace std::string_literals;

// The s suffix makes each expected value a std::wstring that keeps its embedded NULs; a plain
// literal would stop at the first one. "Keys|*.psr|Lonely" loses "Lonely". "Keys|" and "" have no
// complete pair, so they give an empty string rather than a lone terminator. Characters outside
// ASCII pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Filters, FilterListTest,
                         ::testing::Values(FilterCase{u"*.psr|*.psr", L"*.psr\0*.psr\0\0"s},
                                           FilterCase{u"Key files (*.psr)|*.psr;*.txt|All files|*.*",
                                                      L"Key files (*.psr)\0*.psr;*.txt\0All files\0*.*\0\0"s},
                                           FilterCase{u"Keys|*.psr|Lonely", L"Keys\0*.psr\0\0"s},
                                           FilterCase{u"Keys|", L""}, FilterCase{u"", L""},
                                           FilterCase{u"\u00DCber|*.\uFF01", L"\u00DCber\0*.\uFF01\0\0"s}));

// The aggregate holds the face, height, colour, charset and styles. The negative height passes
// through unchanged, which in GDI asks for a character height in pixels. Bold maps to FW_BOLD, and
// styles that are not in the set stay false.
TEST(LogFontTest, CarriesTheLayoutsFaceHeightCharsetAndStyles) {
  const TFont font{u"Consolas", -16, clWindowText, ANSI_CHARSET, {fsBold, fsUnderline}};
  const LOGFONTW log = vcl::win32::LogFontOf(font);
  EXPECT_EQ(std::wstring(log.lfFaceName), L"Consolas");
  EXPECT_EQ(log.lfHeight, -16);
  EXPECT_EQ(log.lfCharSet, ANSI_CHARSET);
  EXPECT_EQ(log.lfWeight, FW_BOLD);
  EXPECT_TRUE(log.lfUnderline);
  EXPECT_FALSE(log.lfItalic);
  EXPECT_FALSE(log.lfStrikeOut);
}

// lfFaceName holds LF_FACESIZE characters including its terminating NUL. A 40-character face is
// therefore cut to LF_FACESIZE - 1 characters rather than overflowing or being rejected.
TEST(LogFontTest, CutsAFaceNameTooLongForTheSystem) {
  const TFont font{std::u16string(40, u'x'), -11, clWindowText, DEFAULT_CHARSET, {}};
  EXPECT_EQ(std::wstring(vcl::win32::LogFontOf(font).lfFaceName), std::wstring(LF_FACESIZE - 1, L'x'));
}

// System colour constants resolve through GetSysColor at call time, so the test follows the
// current theme. For a plain value, 0x00336699 has 0x99 in its low byte, and RGB packs red into
// the low byte, so RGB(0x99, 0x66, 0x33) is the same value unchanged.
TEST(ColorTest, SystemColoursAreWhatTheSystemPaintsOthersAsTheyAre) {
  EXPECT_EQ(vcl::win32::ColorOf(clBtnFace), ::GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(vcl::win32::ColorOf(clWindow), ::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(vcl::win32::ColorOf(0x00336699), RGB(0x99, 0x66, 0x33));
}

}  // namespace
