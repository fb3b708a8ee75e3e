// The floor of the start-up figure: the tool's main window written directly
// against FLTK. The same controls in the same places, with the same texts and
// fonts, the same scheme, colours, icon and window-manager hints. It is timed
// from outside, as the tool is, by bench/window_probe.cpp: up when its window
// is viewable, gone when it has exited after the close box.
//
//   main_window_floor ICON.png
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <cstdio>

namespace {

constexpr int kClientWidth = 479;
constexpr int kClientHeight = 215;
constexpr int kMenuBarHeight = 25;
constexpr unsigned char kButtonFaceGrey = 240;
constexpr Fl_Fontsize kFontSize = 16;
constexpr Fl_Fontsize kSystemFontSize = 14;

// The faces the tool draws its layouts' Consolas and the desktop's texts in.
constexpr Fl_Font kMono = FL_FREE_FONT;
constexpr Fl_Font kMonoBold = FL_FREE_FONT + 1;
constexpr Fl_Font kSans = FL_FREE_FONT + 2;

Fl_Button* Button(int x, int y, int w, int h, const char* caption, bool enabled) {
  auto* button = new Fl_Button(x, y + kMenuBarHeight, w, h, caption);
  button->labelfont(kMono);
  button->labelsize(kFontSize);
  if (!enabled) button->deactivate();
  return button;
}

// A fixed-size window with move, close and minimise, kept above the others:
// told to the window manager while the server is held, before it takes the
// window on.
void ShowWithHints(Fl_Window& window) {
  constexpr long kFunctionsAndDecorations = 1 | 2;
  constexpr long kMoveCloseMinimize = 4 | 32 | 8;
  constexpr long kBorderTitleMenuMinimize = 2 | 8 | 16 | 32;
  const long motif_hints[5] = {kFunctionsAndDecorations, kMoveCloseMinimize, kBorderTitleMenuMinimize, 0, 0};
  fl_open_display();
  XGrabServer(fl_display);
  window.show();
  const Atom motif = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(fl_display, fl_xid(&window), motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(motif_hints), 5);
  const Atom above = XInternAtom(fl_display, "_NET_WM_STATE_ABOVE", False);
  XChangeProperty(fl_display, fl_xid(&window), XInternAtom(fl_display, "_NET_WM_STATE", False), XA_ATOM, 32,
                  PropModeAppend, reinterpret_cast<const unsigned char*>(&above), 1);
  XUngrabServer(fl_display);
  XFlush(fl_display);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ICON.png\n", argv[0]);
    return 2;
  }
  Fl::scheme("gtk+");
  Fl::background(kButtonFaceGrey, kButtonFaceGrey, kButtonFaceGrey);
  Fl::set_font(kMono, " DejaVu Sans Mono");
  Fl::set_font(kMonoBold, "BDejaVu Sans Mono");
  Fl::set_font(kSans, " sans");
  const Fl_PNG_Image icon(argv[1]);
  if (icon.w() > 0) Fl_Window::default_icon(&icon);

  Fl_Double_Window window(kClientWidth, kClientHeight + kMenuBarHeight, "Tarvelle v0.3 For HS8/ROM");
  Fl_Menu_Bar menu(0, 0, kClientWidth, kMenuBarHeight);
  menu.box(FL_FLAT_BOX);
  menu.textfont(kSans);
  menu.textsize(kSystemFontSize);
  menu.add("Help/How to enter merge mode");
  menu.add("Help/Read Info");
  menu.add("Help/Post-merge reset");
  menu.add("Help/Exit");
  Fl_Box label(8, 16 + kMenuBarHeight, 369, 19, "Please select the file to merge(psr only)");
  label.labelfont(kMonoBold);
  label.labelsize(kFontSize);
  label.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  Button(8, 114, 185, 41, "Connect", false);
  Button(391, 57, 76, 35, "OPEN", true);
  Fl_Input edit(8, 57 + kMenuBarHeight, 377, 35);
  edit.textfont(kMono);
  edit.textsize(kFontSize);
  Button(199, 114, 186, 41, "Merge start", false);
  Fl_Box status(FL_THIN_DOWN_BOX, 0, 176 + kMenuBarHeight, kClientWidth, 39, nullptr);
  status.labelfont(kSans);
  status.labelsize(kSystemFontSize);
  window.end();
  window.position((Fl::w() - window.w()) / 2, (Fl::h() - window.h()) / 2);
  ShowWithHints(window);
  return Fl::run();
}
