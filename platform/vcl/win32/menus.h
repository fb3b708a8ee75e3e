// A form's menu bar: the native menus built from the model's items, the
// command id of each item, and the copy of captions (with their access
// keys) and states onto them.
#pragma once

#include <optional>
#include <vector>

#include "vcl.h"
#include "win32_api.h"

namespace vcl::win32 {

class MenuBar {
 public:
  // Items get command ids from first_id up.
  MenuBar(const TMainMenu& menu, UINT first_id);
  // The window it is attached to destroys its menus.
  ~MenuBar() = default;
  MenuBar(const MenuBar&) = delete;
  MenuBar& operator=(const MenuBar&) = delete;

  HMENU Handle() const { return bar_; }
  // The item a WM_COMMAND from the menu names, or nullptr.
  TMenuItem* ItemOf(UINT id) const;
  // Copies captions and enabled states; true when the bar itself changed
  // and must be redrawn.
  bool Refresh();
  // The menu's position on the bar, when it is one of the bar's.
  std::optional<int> BarIndex(const TMenuItem& menu) const;

 private:
  struct Entry {
    TMenuItem* item;
    const std::vector<TMenuItem*>* siblings;  // the item among them, at `position`
    HMENU parent;
    UINT position;
    UINT id;  // 0 for an item that opens a submenu
    UnicodeString caption;  // as shown, with its access key
    bool enabled;
  };
  void AppendAll(HMENU parent, const std::vector<TMenuItem*>& items);
  void Append(HMENU parent, const std::vector<TMenuItem*>& siblings, TMenuItem& item, const UnicodeString& caption);

  const TMainMenu& menu_;
  HMENU bar_;
  UINT next_id_;
  std::vector<Entry> entries_;
};

}  // namespace vcl::win32
