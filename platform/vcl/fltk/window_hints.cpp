#include "window_hints.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <vector>

namespace vcl::fltk {
namespace {

// From the Motif window manager's hints, which the X11 window managers read.
enum : long {
  kMwmHintsFunctions = 1,
  kMwmHintsDecorations = 2,
  kMwmFuncResize = 2,
  kMwmFuncMove = 4,
  kMwmFuncMinimize = 8,
  kMwmFuncMaximize = 16,
  kMwmFuncClose = 32,
  kMwmDecorBorder = 2,
  kMwmDecorResizeH = 4,
  kMwmDecorTitle = 8,
  kMwmDecorMenu = 16,
  kMwmDecorMinimize = 32,
  kMwmDecorMaximize = 64,
};

Atom Intern(const char* name) { return XInternAtom(fl_display, name, False); }

// What the window manager reads when it takes the window on.
void SetRole(Window xid, const WindowRole& role, Fl_Window* owner) {
  const Atom motif = Intern("_MOTIF_WM_HINTS");
  const std::array<long, 5> hints = MotifHints(role);
  XChangeProperty(fl_display, xid, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints.data()), static_cast<int>(hints.size()));
  if (owner && owner->shown()) XSetTransientForHint(fl_display, xid, fl_xid(owner));
  std::vector<Atom> states;
  if (role.stay_on_top) states.push_back(Intern("_NET_WM_STATE_ABOVE"));
  if (role.skip_taskbar) states.push_back(Intern("_NET_WM_STATE_SKIP_TASKBAR"));
  if (states.empty()) return;
  // Appended: FLTK may have put states of its own there.
  XChangeProperty(fl_display, xid, Intern("_NET_WM_STATE"), XA_ATOM, 32, PropModeAppend,
                  reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
}

}  // namespace

WindowRole RoleOf(const TForm& form, bool owned) {
  const bool sizeable = form.BorderStyle == bsSizeable || form.BorderStyle == bsSizeToolWin;
  // As on Windows: without the system menu there are no title-bar buttons,
  // and dialog frames have no minimise or maximise button.
  const bool system_menu = form.BorderIcons.contains(biSystemMenu);
  const bool with_size_boxes = system_menu && form.BorderStyle != bsDialog;
  return {
      .resizable = sizeable,
      .close_box = system_menu,
      .minimize_box = with_size_boxes && form.BorderIcons.contains(biMinimize),
      .maximize_box = with_size_boxes && form.BorderIcons.contains(biMaximize),
      .stay_on_top = form.FormStyle == fsStayOnTop,
      .skip_taskbar = owned,
  };
}

std::array<long, 5> MotifHints(const WindowRole& role) {
  long functions = kMwmFuncMove;
  long decorations = kMwmDecorBorder | kMwmDecorTitle;
  if (role.resizable) {
    functions |= kMwmFuncResize;
    decorations |= kMwmDecorResizeH;
  }
  if (role.close_box) {
    functions |= kMwmFuncClose;
    decorations |= kMwmDecorMenu;
  }
  if (role.minimize_box) {
    functions |= kMwmFuncMinimize;
    decorations |= kMwmDecorMinimize;
  }
  if (role.maximize_box) {
    functions |= kMwmFuncMaximize;
    decorations |= kMwmDecorMaximize;
  }
  return {kMwmHintsFunctions | kMwmHintsDecorations, functions, decorations, 0, 0};
}

void CenterOnScreen(Fl_Window& window) {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  Fl::screen_xywh(x, y, width, height, 0);
  window.position(x + (width - window.w()) / 2, y + (height - window.h()) / 2);
}

void ShowWithRole(Fl_Window& window, const WindowRole& role, Fl_Window* owner) {
  // FLTK maps the window as it creates it, and some window managers read
  // these properties only when they take a window on. Holding the server
  // until they are set makes the window manager see them all at once.
  fl_open_display();
  XGrabServer(fl_display);
  window.show();
  SetRole(fl_xid(&window), role, owner);
  XUngrabServer(fl_display);
  XFlush(fl_display);
}

}  // namespace vcl::fltk
