// The program's two forms on the Win32 backend, in a Wine prefix whose
// display scale is TARVELLE_EXPECTED_DPI: what the system shows is the
// layout scaled by DPI/96, every caption fits its control, and a move to a
// monitor of another scale scales them again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "utf8.h"
#include "win32_program.h"

namespace {

using vcl::MulDiv;
using tarvelle::test::CreateProgramForms;
using tarvelle::test::EndWin32ProgramForms;
using tarvelle::test::ShowProgramForms;
using tarvelle::test::Utf8;
using vcl::win32::ControlHandle;
using vcl::win32::FormHandle;

int ExpectedDpi() {
  const char* dpi = std::getenv("TARVELLE_EXPECTED_DPI");
  return dpi != nullptr ? std::atoi(dpi) : 96;
}

int Width(const RECT& rect) { return rect.right - rect.left; }
int Height(const RECT& rect) { return rect.bottom - rect.top; }

// The control's place in its form's client area.
RECT PlaceOf(HWND control) {
  RECT rect{};
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

HFONT FontHandleOf(HWND control) { return reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)); }

int FontHeightOf(HWND control) {
  LOGFONTW log{};
  ::GetObjectW(FontHandleOf(control), sizeof log, &log);
  return log.lfHeight;
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}


// What the layout gave a control, before any window was made.
struct Designed {
  int left, top, width, height, font_height;
};

std::map<const TControl*, Designed> DesignOf(const TForm& form) {
  std::map<const TControl*, Designed> design;
  for (const TControl* control : form.Controls()) {
    design[control] = {control->Left, control->Top, control->Width, control->Height,
                       control->EffectiveFont().Height};
  }
  return design;
}

bool SizesItself(const TControl& control) {
  const auto* label = dynamic_cast<const TLabel*>(&control);
  return label != nullptr && label->AutoSize;
}

// "Form1.Button2: x 585, not 587" for each edge more than 1 px from the
// layout's scaled by dpi/96.
std::vector<std::string> Misplaced(const TForm& form, const std::map<const TControl*, Designed>& design, int dpi) {
  std::vector<std::string> wrong;
  for (const auto& [control, designed] : design) {
    const RECT place = PlaceOf(ControlHandle(*control));
    std::vector<std::pair<const char*, std::pair<int, int>>> edges{
        {"x", {place.left, MulDiv(designed.left, dpi, 96)}}, {"y", {place.top, MulDiv(designed.top, dpi, 96)}}};
    // An auto-sized label is as large as its caption: the fit check's business.
    if (!SizesItself(*control)) {
      edges.push_back({"width", {Width(place), MulDiv(designed.width, dpi, 96)}});
      edges.push_back({"height", {Height(place), MulDiv(designed.height, dpi, 96)}});
    }
    for (const auto& [edge, values] : edges) {
      if (std::abs(values.first - values.second) > 1) {
        std::ostringstream text;
        text << Utf8(form.Name) << "." << Utf8(control->Name) << ": " << edge << " " << values.first << ", not "
             << values.second;
        wrong.push_back(text.str());
      }
    }
  }
  return wrong;
}

// The captions that do not fit inside their control's client rectangle in
// the control's own font, named with the size they need and have. A check
// box's caption shares the rectangle with the box. The height a caption
// needs is its characters' own, without the font's internal leading, where
// only accents stand: the layouts' 17-pixel check boxes hold a 16-pixel font.
std::vector<std::string> Clipped(const TForm& form) {
  std::vector<std::string> clipped;
  for (const TControl* control : form.Controls()) {
    const bool box = dynamic_cast<const TCheckBox*>(control) != nullptr;
    if (dynamic_cast<const TButton*>(control) == nullptr && dynamic_cast<const TLabel*>(control) == nullptr && !box) {
      continue;
    }
    const HWND window = ControlHandle(*control);
    const std::wstring text = TextOf(window);
    HDC dc = ::GetDC(window);
    const HGDIOBJ old = ::SelectObject(dc, FontHandleOf(window));
    SIZE needed{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &needed);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    needed.cy -= metrics.tmInternalLeading;
    ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    RECT client{};
    ::GetClientRect(window, &client);
    const int room = Width(client) - (box ? ::GetSystemMetrics(SM_CXMENUCHECK) : 0);
    if (needed.cx > room || needed.cy > Height(client)) {
      std::ostringstream name;
      name << Utf8(form.Name) << "." << Utf8(control->Name) << " \"" << Utf8(control->ShownText())
           << "\" needs " << needed.cx << "x" << needed.cy << ", has " << room << "x" << Height(client);
      clipped.push_back(name.str());
    }
  }
  return clipped;
}

RECT ClientOf(const TForm& form) {
  RECT client{};
  ::GetClientRect(FormHandle(form), &client);
  return client;
}

// The status bar keeps the system's font for the scale.
int SystemStatusFontHeight() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return metrics.lfStatusFont.lfHeight;
}

class DpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forms_ = CreateProgramForms();
    for (const TForm* form : forms_) design_[form] = DesignOf(*form);
    ShowProgramForms(forms_);
  }
  void TearDown() override { EndWin32ProgramForms(); }

  // Tells the form, as the system would, that it now lies on a monitor of
  // this scale, with its frame scaled from the one it has.
  void MoveToMonitorOf(TForm& form, int from, int to) const {
    const HWND window = FormHandle(form);
    RECT frame{};
    ::GetWindowRect(window, &frame);
    RECT suggested{frame.left, frame.top, frame.left + MulDiv(Width(frame), to, from),
                   frame.top + MulDiv(Height(frame), to, from)};
    ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
  }

  std::vector<TForm*> forms_;
  std::map<const TForm*, std::map<const TControl*, Designed>> design_;
};

TEST_F(DpiTest, TheProgramRunsAtThePrefixsScale) {
  HDC screen = ::GetDC(nullptr);
  EXPECT_EQ(::GetDeviceCaps(screen, LOGPIXELSY), ExpectedDpi());
  ::ReleaseDC(nullptr, screen);
  for (const TForm* form : forms_) EXPECT_EQ(form->CurrentPPI, ExpectedDpi()) << Utf8(form->Name);
}

TEST_F(DpiTest, ClientAreasAreTheLayoutsTimesDpiOver96) {
  // The layouts' 479 x 215 and 425 x 233, rounded as MulDiv rounds.
  const std::map<int, std::pair<SIZE, SIZE>> sizes{{96, {{479, 215}, {425, 233}}},
                                                   {120, {{599, 269}, {531, 291}}},
                                                   {144, {{719, 323}, {638, 350}}},
                                                   {192, {{958, 430}, {850, 466}}}};
  ASSERT_TRUE(sizes.contains(ExpectedDpi())) << "no figures for " << ExpectedDpi() << " dpi";
  const auto& [main_window, info] = sizes.at(ExpectedDpi());
  EXPECT_EQ(Width(ClientOf(*Form1)), main_window.cx);
  EXPECT_EQ(Height(ClientOf(*Form1)), main_window.cy);
  EXPECT_EQ(Width(ClientOf(*Form3)), info.cx);
  EXPECT_EQ(Height(ClientOf(*Form3)), info.cy);
}

TEST_F(DpiTest, ControlsAreAtTheLayoutsPlacesTimesDpiOver96) {
  for (const TForm* form : forms_) EXPECT_EQ(Misplaced(*form, design_[form], ExpectedDpi()), std::vector<std::string>{});
}

TEST_F(DpiTest, FontsAreTheLayoutsHeightsTimesDpiOver96) {
  for (const TForm* form : forms_) {
    for (const auto& [control, designed] : design_[form]) {
      const HWND window = ControlHandle(*control);
      const int expected = dynamic_cast<const TStatusBar*>(control) != nullptr
                               ? SystemStatusFontHeight()
                               : MulDiv(designed.font_height, ExpectedDpi(), 96);
      EXPECT_EQ(FontHeightOf(window), expected) << Utf8(form->Name) << "." << Utf8(control->Name);
    }
  }
}

TEST_F(DpiTest, EveryCaptionFitsItsControl) {
  for (const TForm* form : forms_) EXPECT_EQ(Clipped(*form), std::vector<std::string>{});
}

TEST_F(DpiTest, FormsAreCentredOnTheScreenWithTheirScaledSize) {
  for (const TForm* form : forms_) {
    RECT frame{};
    ::GetWindowRect(FormHandle(*form), &frame);
    EXPECT_NEAR(frame.left, (::GetSystemMetrics(SM_CXSCREEN) - Width(frame)) / 2, 1) << Utf8(form->Name);
    EXPECT_NEAR(frame.top, (::GetSystemMetrics(SM_CYSCREEN) - Height(frame)) / 2, 1) << Utf8(form->Name);
  }
}

TEST_F(DpiTest, AMoveToAnotherScaleScalesTheFormAgainAndBack) {
  const int here = ExpectedDpi();
  const int there = here == 192 ? 96 : 192;
  MoveToMonitorOf(*Form1, here, there);
  EXPECT_EQ(Form1->CurrentPPI, there);
  EXPECT_NEAR(Width(ClientOf(*Form1)), MulDiv(479, there, 96), 1);
  EXPECT_NEAR(Height(ClientOf(*Form1)), MulDiv(215, there, 96), 1);
  EXPECT_EQ(Misplaced(*Form1, design_[Form1], there), std::vector<std::string>{});
  EXPECT_EQ(FontHeightOf(ControlHandle(*Form1->Button1)), MulDiv(-16, there, 96));
  // The system's status font at the new scale: its height scales with it.
  EXPECT_NEAR(FontHeightOf(ControlHandle(*Form1->StatusBar1)), MulDiv(SystemStatusFontHeight(), there, here), 1);
  EXPECT_EQ(Clipped(*Form1), std::vector<std::string>{});
  MoveToMonitorOf(*Form1, there, here);
  EXPECT_EQ(Form1->CurrentPPI, here);
  EXPECT_NEAR(Width(ClientOf(*Form1)), MulDiv(479, here, 96), 1);
  EXPECT_EQ(Misplaced(*Form1, design_[Form1], here), std::vector<std::string>{});
  EXPECT_EQ(FontHeightOf(ControlHandle(*Form1->Button1)), MulDiv(-16, here, 96));
  EXPECT_EQ(FontHeightOf(ControlHandle(*Form1->StatusBar1)), SystemStatusFontHeight());
}

// Moves across monitors of three other scales and back: at each the client
// area, every control's place and size and every font height are the
// layout's scaled once to that scale, never a rounding of the last scale's.
TEST_F(DpiTest, MovesAcrossScalesEndAsOneScaleFromTheLayout) {
  int now = ExpectedDpi();
  for (const int dpi : {144, 120, 192, 168, ExpectedDpi()}) {
    if (dpi == now) continue;
    MoveToMonitorOf(*Form1, now, dpi);
    now = dpi;
    EXPECT_EQ(Form1->CurrentPPI, dpi);
    EXPECT_EQ(Width(ClientOf(*Form1)), MulDiv(479, dpi, 96)) << dpi;
    EXPECT_EQ(Height(ClientOf(*Form1)), MulDiv(215, dpi, 96)) << dpi;
    EXPECT_EQ(Form1->Font.Height, MulDiv(-16, dpi, 96)) << dpi;
    for (const auto& [control, designed] : design_[Form1]) {
      const std::vector<int> model{control->Left, control->Top, control->Width, control->Height,
                                   control->EffectiveFont().Height};
      const std::vector<int> scaled{MulDiv(designed.left, dpi, 96), MulDiv(designed.top, dpi, 96),
                                    MulDiv(designed.width, dpi, 96), MulDiv(designed.height, dpi, 96),
                                    MulDiv(designed.font_height, dpi, 96)};
      EXPECT_EQ(model, scaled) << Utf8(control->Name) << " at " << dpi;
    }
    EXPECT_EQ(Misplaced(*Form1, design_[Form1], dpi), std::vector<std::string>{}) << dpi;
  }
}

}  // namespace
