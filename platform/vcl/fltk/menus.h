// A form's main menu as an FLTK menu bar above the client area.
#pragma once

#include <FL/Fl_Menu_Item.H>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "backend.h"
#include "vcl.h"

namespace vcl::fltk {

inline constexpr int kMenuBarHeight = 25;

class KeyboardMenuBar;

class MenuView {
 public:
  // Adds the bar, `width` wide, at the top of FLTK's current group.
  MenuView(TMainMenu& menu, int width);

  // Rebuilds the bar's items when a caption or enabled state changed.
  void Refresh();
  // In window coordinates: the bar's title for one of the menu's top items.
  std::optional<ScreenRect> TitleRect(const TMenuItem& menu) const;
  // What F10 or Alt alone do: the bar takes the keys, its first title
  // highlighted, until a menu is opened or the bar is left.
  void SelectByKeyboard();

 private:
  struct Items {
    std::deque<std::string> labels;  // the items point into these strings
    std::vector<Fl_Menu_Item> entries;
  };
  static Items Build(const TMainMenu& menu);

  TMainMenu& menu_;
  KeyboardMenuBar* bar_;  // owned by the window
  Items items_;
};

}  // namespace vcl::fltk
