/*
 * Queries the X server through FLTK's display connection for what a window's properties and hints
 * hold, moves a window, and measures text in FLTK's current font. The anonymous Read helper
 * fetches a property once and copies its items into a vector before freeing Xlib's buffer.
 * AtomNames, Longs and IconSize build on Read, HasAtom builds on AtomNames, and TransientFor, Move
 * and TextWidth call Xlib or FLTK directly. The X calls all go through fl_display, so FLTK's
 * display must be open before any of them runs.
 */
#include "x_probe.h"

#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>

namespace tarvelle::test::xprobe {
namespace {

struct Property {
  std::vector<unsigned long> items;  // Xlib hands 32-bit items as longs
};

// Reads at most 1024 items from the start of the property, without deleting it, and so ignores
// anything past them. The name is interned with only_if_exists False, so an unknown name still
// gets an atom rather than None. A failed request, or a reply without data, gives nullopt.
std::optional<Property> Read(WindowId window, const char* name, Atom wanted) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fl_display, window, XInternAtom(fl_display, name, False), 0, 1024, False, wanted, &type,
                         &format, &count, &after, &data) != Success ||
      !data) {
    return std::nullopt;
  }
  // The items are copied out before XFree releases the buffer Xlib allocated, so the returned
  // Property owns its own storage.
  const auto* items = reinterpret_cast<const unsigned long*>(data);
  Property property{{items, items + count}};
  XFree(data);
  return property;
}

}  // namespace

WindowId IdOf(const Fl_Window& window) { return fl_xid(&window); }

std::vector<std::string> AtomNames(WindowId window, const char* property) {
  std::vector<std::string> names;
  const std::optional<Property> atoms = Read(window, property, XA_ATOM);
  if (!atoms) return names;
  // Each atom is turned back into its name by a request to the server, and the returned string is
  // copied before it is freed.
  for (unsigned long atom : atoms->items) {
    char* name = XGetAtomName(fl_display, atom);
    names.emplace_back(name);
    XFree(name);
  }
  return names;
}

bool HasAtom(WindowId window, const char* property, const std::string& atom) {
  const std::vector<std::string> names = AtomNames(window, property);
  return std::find(names.begin(), names.end(), atom) != names.end();
}

std::vector<long> Longs(WindowId window, const char* property) {
  const std::optional<Property> items = Read(window, property, AnyPropertyType);
  if (!items) return {};
  return {items->items.begin(), items->items.end()};
}

std::optional<WindowId> TransientFor(WindowId window) {
  Window owner = 0;
  // XGetTransientForHint returns zero when the window has no WM_TRANSIENT_FOR hint, which is
  // mapped to nullopt.
  if (!XGetTransientForHint(fl_display, window, &owner)) return std::nullopt;
  return owner;
}

std::optional<std::pair<long, long>> IconSize(WindowId window) {
  const std::optional<Property> icon = Read(window, "_NET_WM_ICON", XA_CARDINAL);
  // _NET_WM_ICON begins with the first icon's width and then its height, so fewer than two items
  // leaves no size to report.
  if (!icon || icon->items.size() < 2) return std::nullopt;
  return std::make_pair(static_cast<long>(icon->items[0]), static_cast<long>(icon->items[1]));
}

void Move(WindowId window, int x, int y) {
  XMoveWindow(fl_display, window, x, y);
  // The flush sends the request to the server at once instead of leaving it in Xlib's output
  // buffer.
  XFlush(fl_display);
}

int TextWidth(Fl_Font font, Fl_Fontsize size, const std::string& text) {
  // fl_measure uses the font chosen by fl_font, so that font is selected first and remains FLTK's
  // current font afterwards.
  fl_font(font, size);
  // A starting width of zero tells fl_measure not to wrap, so the width is that of the whole text
  // on a single line.
  int width = 0;
  int height = 0;
  fl_measure(text.c_str(), width, height);
  return width;
}

}  // namespace tarvelle::test::xprobe
