/*
 * Translates model properties into Win32 terms: a form's border style and border icons into window
 * styles, a TFont into a LOGFONTW, and a TColor into a COLORREF. It also turns a bar-separated
 * filter into the NUL-separated list the Open dialog takes, and a window's text back into a
 * UnicodeString. The functions share no state, and each maps its argument alone.
 */
#include "frame.h"

#include <algorithm>
#include <vector>

namespace vcl::win32 {

FrameStyle FrameStyleOf(const TForm& form) {
  // Children clipped: the form's background is never painted over them.
  FrameStyle frame{WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
  // Stay-on-top is an extended style, set whatever the border style is.
  if (form.FormStyle == fsStayOnTop) frame.ex_style |= WS_EX_TOPMOST;
  bool size_boxes = false;  // whether minimise and maximise buttons may show
  switch (form.BorderStyle) {
    case bsNone:
      frame.style |= WS_POPUP;
      return frame;  // no title bar, so no buttons
    case bsSingle:
      frame.style |= WS_OVERLAPPED | WS_CAPTION;
      size_boxes = true;
      break;
    case bsSizeable:
      frame.style |= WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME;
      size_boxes = true;
      break;
    case bsDialog:
      frame.style |= WS_POPUP | WS_CAPTION;
      frame.ex_style |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      break;
    case bsToolWindow:
      frame.style |= WS_OVERLAPPED | WS_CAPTION;
      frame.ex_style |= WS_EX_TOOLWINDOW;
      break;
    case bsSizeToolWin:
      frame.style |= WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME;
      frame.ex_style |= WS_EX_TOOLWINDOW;
      break;
  }
  // Without the system menu Windows shows no title-bar buttons at all.
  if (!form.BorderIcons.contains(biSystemMenu)) return frame;
  frame.style |= WS_SYSMENU;
  if (size_boxes && form.BorderIcons.contains(biMinimize)) frame.style |= WS_MINIMIZEBOX;
  if (size_boxes && form.BorderIcons.contains(biMaximize)) frame.style |= WS_MAXIMIZEBOX;
  // The help button shows only where the size buttons do not.
  if (form.BorderIcons.contains(biHelp) && (frame.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) == 0) {
    frame.ex_style |= WS_EX_CONTEXTHELP;
  }
  return frame;
}

LOGFONTW LogFontOf(const TFont& font) {
  LOGFONTW log{};
  // The height passes through unchanged: a negative LOGFONT height asks for that character height,
  // and a positive one for the cell height.
  log.lfHeight = font.Height;
  log.lfWeight = font.Style.contains(fsBold) ? FW_BOLD : FW_NORMAL;
  log.lfItalic = font.Style.contains(fsItalic);
  log.lfUnderline = font.Style.contains(fsUnderline);
  log.lfStrikeOut = font.Style.contains(fsStrikeOut);
  log.lfCharSet = static_cast<BYTE>(font.Charset);
  log.lfOutPrecision = OUT_DEFAULT_PRECIS;
  log.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  log.lfQuality = DEFAULT_QUALITY;
  log.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  // A longer face name is cut so that the zeroed struct keeps its terminating NUL. For example, a
  // 40-unit name keeps 31 units.
  const std::size_t length = std::min<std::size_t>(font.Name.size(), LF_FACESIZE - 1);
  std::copy_n(font.Name.begin(), length, log.lfFaceName);
  return log;
}

COLORREF ColorOf(TColor color) {
  constexpr TColor kSystem = 0xFF000000;
  // When every bit of the high byte is set, the low byte is the GetSysColor index. For example,
  // 0xFF00000F reads index 15.
  if ((color & kSystem) == kSystem) return ::GetSysColor(static_cast<int>(color & 0xFF));
  return color & 0x00FFFFFF;  // 0x00BBGGRR, as COLORREF
}

std::wstring FilterList(std::u16string_view filter) {
  std::vector<std::u16string_view> parts;
  while (!filter.empty()) {
    // A trailing bar adds no empty part, because the loop stops once the rest is empty. For
    // example, "Text|*.txt|All|*.*" gives four parts.
    const std::size_t bar = filter.find(u'|');
    parts.push_back(filter.substr(0, bar));
    filter = bar == std::u16string_view::npos ? std::u16string_view() : filter.substr(bar + 1);
  }
  std::wstring list;
  // Parts pair as a description followed by its patterns, and an unpaired last description is
  // dropped.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i + 1].empty()) continue;  // a description without patterns
    list += Wide(parts[i]);
    list += L'\0';
    list += Wide(parts[i + 1]);
    list += L'\0';
  }
  // The extra NUL ends the list, and an empty list makes the Open dialog's caller pass no filter.
  if (!list.empty()) list += L'\0';
  return list;
}

UnicodeString WindowText(HWND window) {
  // The buffer holds one more unit than the length, for the terminator. The resize keeps only the
  // copied count, so a failing call gives empty text.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return FromWide(text);
}

}  // namespace vcl::win32
