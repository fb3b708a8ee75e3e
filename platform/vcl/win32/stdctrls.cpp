/*
 * Wraps each model control in a view that owns a native child window, and MakeControlView picks
 * the view class by the control's dynamic type. Each Refresh copies font, text, bounds and state
 * through the Sync helpers, which act only where the window differs from the model. Command turns
 * WM_COMMAND notifications into model events, and Colors answers WM_CTLCOLOR* messages with
 * brushes from the shared GdiCache.
 */
#include "stdctrls.h"

#include <cwchar>
#include <optional>
#include <stdexcept>
#include <string>

#include "backend.h"
#include "frame.h"

namespace vcl::win32 {

void ControlView::SyncState() const {
  // Visibility is read from the style bit rather than IsWindowVisible, so a control on a hidden
  // form still counts as shown.
  const bool shown = (::GetWindowLongW(window_, GWL_STYLE) & WS_VISIBLE) != 0;
  if (shown != control_.Visible) ::ShowWindow(window_, control_.Visible ? SW_SHOWNA : SW_HIDE);
  // Greyed by the system when disabled.
  if ((::IsWindowEnabled(window_) != 0) != control_.Enabled) ::EnableWindow(window_, control_.Enabled);
}

void ControlView::SyncBounds(int x, int y, int width, int height) const {
  // GetWindowRect gives screen coordinates, and mapping its two corners into the parent's client
  // area makes them comparable with the model's x and y.
  RECT rect{};
  ::GetWindowRect(window_, &rect);
  ::MapWindowPoints(nullptr, ::GetParent(window_), reinterpret_cast<POINT*>(&rect), 2);
  // SetWindowPos is skipped when nothing differs, so repeated refreshes neither move nor repaint
  // the control.
  if (rect.left == x && rect.top == y && rect.right - rect.left == width && rect.bottom - rect.top == height) return;
  ::SetWindowPos(window_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ControlView::SyncDesignedBounds() const {
  SyncBounds(control_.Left, control_.Top, control_.Width, control_.Height);
}

void ControlView::SyncText(const UnicodeString& text) const {
  // The comparison is with the window's live text, not a cached copy, so text typed into the
  // control counts as a difference.
  if (WindowText(window_) != text) ::SetWindowTextW(window_, Wide(text).c_str());
}

void ControlView::SyncFont(HFONT font) const {
  // The TRUE lParam makes the control redraw in the new font at once.
  if (reinterpret_cast<HFONT>(::SendMessageW(window_, WM_GETFONT, 0, 0)) != font) {
    ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

namespace {

HWND CreateChild(const wchar_t* window_class, DWORD style, DWORD ex_style, HWND parent, int id) {
  // The id becomes the child's control id, which WM_COMMAND reports back to identify it.
  HWND window =
      ::CreateWindowExW(ex_style, window_class, L"", WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) {
    throw std::runtime_error("cannot create a control of class " +
                             ansi::ToUtf8(std::u16string(window_class, window_class + std::wcslen(window_class))));
  }
  return window;
}

// Labels and check boxes stand on the form's own background.
HBRUSH FormBackground(const TControl& control, HDC dc, GdiCache& gdi) {
  const TForm* form = control.ParentForm();
  // A control outside a form falls back to clBtnFace.
  const TColor color = form != nullptr ? form->Color : clBtnFace;
  ::SetTextColor(dc, ColorOf(control.EffectiveFont().Color));
  ::SetBkColor(dc, ColorOf(color));
  // The brush has the same colour as the DC background set above, so text cells match the area
  // painted around them.
  return gdi.Brush(color);
}

class ButtonView final : public ControlView {
 public:
  ButtonView(TButton& button, HWND parent, int id)
      : ControlView(button, CreateChild(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, parent, id)), button_(button) {}
  void Refresh(GdiCache& gdi) override {
    SyncFont(gdi.Font(button_.EffectiveFont()));
    SyncText(button_.Caption);
    SyncDesignedBounds();
    SyncState();
  }
  void Command(WORD code) override {
    // Only BN_CLICKED is forwarded, and the click handler may free this view, so nothing follows
    // it.
    if (code == BN_CLICKED) vcl::DispatchClick(button_);
  }
  bool TakesReturn() const override { return true; }

 private:
  TButton& button_;
};

class LabelView final : public ControlView {
 public:
  LabelView(TLabel& label, HWND parent, int id)
      : ControlView(label, CreateChild(L"STATIC", SS_LEFT, 0, parent, id)), label_(label) {}
  void Refresh(GdiCache& gdi) override {
    const HFONT font = gdi.Font(label_.EffectiveFont());
    SyncFont(font);
    SyncText(label_.Caption);
    // With AutoSize the label is sized to its measured caption at its designed position; otherwise
    // the model's width and height are used.
    if (label_.AutoSize) {
      const SIZE size = Measure(font);
      SyncBounds(label_.Left, label_.Top, size.cx, size.cy);
    } else {
      SyncDesignedBounds();
    }
    SyncState();
  }
  HBRUSH Colors(UINT message, HDC dc, GdiCache& gdi) override {
    return message == WM_CTLCOLORSTATIC ? FormBackground(label_, dc, gdi) : nullptr;
  }

 private:
  // The caption's extent in the font, as the label draws it; an empty one
  // is one space wide and a line high.
  SIZE Measure(HFONT font) const {
    std::wstring text = Wide(label_.Caption);
    // A lone & is an access-key prefix and draws nothing, so it is measured like an empty caption:
    // one space.
    if (text.empty() || text == L"&") text += L' ';
    HDC dc = ::GetDC(window_);
    const HGDIOBJ old = ::SelectObject(dc, font);
    // With DT_CALCRECT this empty rect is only widened and heightened to fit the text, and nothing
    // is drawn.
    RECT rect{};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_EXPANDTABS | DT_NOCLIP);
    ::SelectObject(dc, old);
    ::ReleaseDC(window_, dc);
    return {rect.right - rect.left, rect.bottom - rect.top};
  }

  TLabel& label_;
};

class EditView final : public ControlView {
 public:
  EditView(TEdit& edit, HWND parent, int id)
      : ControlView(edit, CreateChild(L"EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, parent, id)),
        edit_(edit) {}
  void Refresh(GdiCache& gdi) override {
    SyncFont(gdi.Font(edit_.EffectiveFont()));
    // The edit box tells of its own change too; that is not the user's.
    setting_ = true;
    SyncText(edit_.Text);
    setting_ = false;
    SyncDesignedBounds();
    SyncState();
  }
  void Command(WORD code) override {
    if (code == EN_CHANGE && !setting_) vcl::UserEdited(edit_, WindowText(window_));
  }
  HBRUSH Colors(UINT message, HDC dc, GdiCache&) override {
    if (message != WM_CTLCOLOREDIT) return nullptr;  // read-only or disabled: the system's grey
    ::SetTextColor(dc, ColorOf(edit_.EffectiveFont().Color));
    ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
    return ::GetSysColorBrush(COLOR_WINDOW);
  }

 private:
  TEdit& edit_;
  bool setting_ = false;
};

// BS_CHECKBOX, not BS_AUTOCHECKBOX: the button does not tick itself; the
// model decides and the refresh after the click shows its decision.
class CheckBoxView final : public ControlView {
 public:
  CheckBoxView(TCheckBox& box, HWND parent, int id)
      : ControlView(box, CreateChild(L"BUTTON", BS_CHECKBOX | WS_TABSTOP, 0, parent, id)), box_(box) {}
  void Refresh(GdiCache& gdi) override {
    SyncFont(gdi.Font(box_.EffectiveFont()));
    SyncText(box_.Caption);
    // The state is compared with BM_GETCHECK, so the check message is sent only when the shown
    // state differs.
    const WPARAM state = box_.Checked ? BST_CHECKED : BST_UNCHECKED;
    if (static_cast<WPARAM>(::SendMessageW(window_, BM_GETCHECK, 0, 0)) != state) {
      ::SendMessageW(window_, BM_SETCHECK, state, 0);
    }
    SyncDesignedBounds();
    SyncState();
  }
  void Command(WORD code) override {
    // Asks the model for the opposite of its current state; the box changes only when the next
    // Refresh copies Checked back.
    if (code == BN_CLICKED) vcl::UserToggled(box_, !box_.Checked);
  }
  HBRUSH Colors(UINT message, HDC dc, GdiCache& gdi) override {
    return message == WM_CTLCOLORSTATIC ? FormBackground(box_, dc, gdi) : nullptr;
  }

 private:
  TCheckBox& box_;
};

// Placed by the model, not by itself: along the bottom of the client area,
// the whole width, in the system's font for the form's DPI.
class StatusBarView final : public ControlView {
 public:
  StatusBarView(TStatusBar& bar, HWND parent, int id)
      : ControlView(bar, CreateChild(STATUSCLASSNAMEW, CCS_NOPARENTALIGN | CCS_NORESIZE, 0, parent, id)), bar_(bar) {}
  void Refresh(GdiCache& gdi) override {
    const TForm* form = bar_.ParentForm();
    // Without a form, the font is taken at USER_DEFAULT_SCREEN_DPI.
    SyncFont(gdi.StatusFont(form != nullptr ? form->CurrentPPI : USER_DEFAULT_SCREEN_DPI));
    // simple_ starts empty, so the first Refresh always sends SB_SIMPLE; after that, only a change
    // does.
    if (!simple_ || *simple_ != bar_.SimplePanel) {
      simple_ = bar_.SimplePanel;
      ::SendMessageW(window_, SB_SIMPLE, bar_.SimplePanel, 0);
    }
    if (text_ != bar_.SimpleText) {
      text_ = bar_.SimpleText;
      const std::wstring text = Wide(text_);
      ::SendMessageW(window_, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(text.c_str()));
      // Part 0's text is the bar's window text, which screen readers name it
      // by; the simple mode shows only its own, so nothing else changes.
      ::SendMessageW(window_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // x is always 0 and the width is the form's client width, so the bar spans the form whatever
    // its designed Left and Width.
    SyncBounds(0, bar_.Top, form != nullptr ? form->ClientWidth : bar_.Width, bar_.Height);
    SyncState();
  }

 private:
  TStatusBar& bar_;
  std::optional<bool> simple_;
  UnicodeString text_;
};

}  // namespace

std::unique_ptr<ControlView> MakeControlView(TControl& control, HWND parent, int id) {
  // The classes are tested in this order and the first match wins; any other control class throws
  // a logic error.
  if (auto* button = dynamic_cast<TButton*>(&control)) return std::make_unique<ButtonView>(*button, parent, id);
  if (auto* label = dynamic_cast<TLabel*>(&control)) return std::make_unique<LabelView>(*label, parent, id);
  if (auto* edit = dynamic_cast<TEdit*>(&control)) return std::make_unique<EditView>(*edit, parent, id);
  if (auto* box = dynamic_cast<TCheckBox*>(&control)) return std::make_unique<CheckBoxView>(*box, parent, id);
  if (auto* bar = dynamic_cast<TStatusBar*>(&control)) return std::make_unique<StatusBarView>(*bar, parent, id);
  throw std::logic_error("the Win32 window layer cannot show a " + std::string(control.ClassName()));
}

}  // namespace vcl::win32
