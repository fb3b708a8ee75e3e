// The floor of the start-up figure: the plainest FLTK program with the main
// window's size (479x215 under a 25-pixel menu bar). It tells the moment the
// tool's automation file tells, the window viewable, by writing FILE.
// Links FLTK only (and Xlib, which fltk-config names with it).
//
//   bare_window FILE [--font-first]
//
// --font-first measures the menu's title before the window counts as up, as
// the tool measures its labels: the font library then starts up first.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdio>
#include <string_view>

namespace {

bool Viewable(Fl_Window& window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(fl_display, fl_xid(&window), &attributes) && attributes.map_state == IsViewable;
}

}  // namespace

int main(int argc, char** argv) {
  const bool font_first = argc == 3 && std::string_view(argv[2]) == "--font-first";
  if (argc != 2 && !font_first) {
    std::fprintf(stderr, "usage: %s FILE [--font-first]\n", argv[0]);
    return 2;
  }
  Fl_Double_Window window(479, 240, "bare window");
  Fl_Menu_Bar menu(0, 0, 479, 25);
  menu.add("Help/Read Info");
  window.end();
  window.show();
  if (font_first) {
    fl_font(menu.textfont(), menu.textsize());
    if (fl_width("Help") <= 0) return 1;
  }
  // The tool waits the same way before it writes its first state.
  while (window.shown() && !Viewable(window)) Fl::wait(0.02);
  std::FILE* file = std::fopen(argv[1], "w");
  if (file == nullptr || std::fputs("mapped\n", file) < 0 || std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return Fl::run();
}
