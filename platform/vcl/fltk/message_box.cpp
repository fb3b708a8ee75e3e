/*
 * Shows a modal message box and waits for it to close. The text is measured in the system face
 * before any widget exists, and LayOut sizes the white window from it with a grey strip below.
 * RunMessageBox then adds one OK button to the strip and pumps FLTK events until the window is
 * hidden.
 */
#include "message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>

#include "look.h"
#include "text_faces.h"
#include "window_hints.h"

namespace vcl::fltk {
namespace {

// Proportions of a desktop message box: a long text wraps at about 400 pixels.
constexpr int kMaxTextWidth = 400;
constexpr int kMinWidth = 240;
constexpr int kMargin = 24;
constexpr int kStripHeight = 48;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 28;
constexpr int kButtonMargin = 12;

// OK's callback gets the button and hides its window; the window's own callback gets the window,
// which has no parent window, so it hides itself.
void HideWindow(Fl_Widget* widget, void*) { (widget->window() ? widget->window() : widget)->hide(); }

struct Layout {
  int text_width = kMaxTextWidth;  // wraps at this, then the widest line
  int text_height = 0;
  int width = 0;
  int height = 0;
};

// fl_measure takes text_width as the wrap limit and writes back the widest line and the total
// height. A 150-pixel line gives a width of max(150 + 48, 240) = 240.
Layout LayOut(const std::string& label, Face face) {
  Layout layout;
  fl_font(face.font, face.size);
  fl_measure(label.c_str(), layout.text_width, layout.text_height);
  layout.width = std::max(layout.text_width + 2 * kMargin, kMinWidth);
  layout.height = kMargin + layout.text_height + kMargin + kStripHeight;
  return layout;
}

}  // namespace

void RunMessageBox(const UnicodeString& title, const UnicodeString& text, Fl_Window* owner) {
  fl_open_display();  // the text is measured first
  const std::string label = LabelText(text);
  const Face face = SystemFaceFor(label);
  const Layout layout = LayOut(label, face);
  const std::string caption = ansi::ToUtf8(title);
  Fl_Double_Window window(layout.width, layout.height, caption.c_str());
  window.color(FL_WHITE);
  window.callback(HideWindow);  // the close box and Escape

  Fl_Box message(kMargin, kMargin, layout.text_width, layout.text_height, label.c_str());
  message.align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  message.labelfont(face.font);
  message.labelsize(face.size);

  const int strip_top = layout.height - kStripHeight;
  Fl_Box strip(FL_FLAT_BOX, 0, strip_top, layout.width, kStripHeight, nullptr);
  strip.color(FL_BACKGROUND_COLOR);

  const Face button_face = SystemFaceFor("OK");
  // Right-aligned 12 pixels in and centred in the strip: (48 - 28) / 2 = 10 pixels below its top.
  Fl_Button ok(layout.width - kButtonMargin - kButtonWidth, strip_top + (kStripHeight - kButtonHeight) / 2,
               kButtonWidth, kButtonHeight, "OK");
  ok.labelfont(button_face.font);
  ok.labelsize(button_face.size);
  // Return picks OK wherever the focus is.
  ok.shortcut(FL_Enter);
  ok.callback(HideWindow);
  window.end();

  window.set_modal();
  // Equal minimum and maximum keep the size fixed.
  window.size_range(layout.width, layout.height, layout.width, layout.height);
  CenterOnScreen(window);
  ShowWithRole(window, {.resizable = false, .minimize_box = false, .maximize_box = false}, owner);
  while (window.shown()) Fl::wait();
}

}  // namespace vcl::fltk
