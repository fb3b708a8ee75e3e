/*
 * Builds a native menu bar from the model's item tree and gives each leaf a command id counting up
 * from first_id. Each non-separator item is recorded with its parent menu and position. ItemOf
 * maps a command id back to its item, and Refresh updates only the captions and enabled states
 * that changed.
 */
#include "menu_bar.h"

#include <algorithm>
#include <string>

#include "frame.h"

namespace vcl::win32 {
namespace {

// A caption of a single dash is a separator line, as in the window library.
bool IsSeparator(const TMenuItem& item) { return item.Caption == u"-"; }

UINT StateFlags(const TMenuItem& item) { return item.Enabled ? MF_ENABLED : MF_GRAYED; }

}  // namespace

MenuBar::MenuBar(const TMainMenu& menu, UINT first_id) : menu_(menu), bar_(::CreateMenu()), next_id_(first_id) {
  for (TMenuItem* item : menu.Items) Append(bar_, *item);
}

void MenuBar::Append(HMENU parent, TMenuItem& item) {
  // Read before appending, so it is the index this item will occupy; separators take positions
  // too.
  const UINT position = static_cast<UINT>(::GetMenuItemCount(parent));
  const std::wstring caption = Wide(item.Caption);
  // Separators get no entry and no id, so Refresh never touches them.
  if (IsSeparator(item)) {
    ::AppendMenuW(parent, MF_SEPARATOR, 0, nullptr);
    return;
  }
  if (item.Items.empty()) {
    const UINT id = next_id_++;
    ::AppendMenuW(parent, MF_STRING | StateFlags(item), id, caption.c_str());
    entries_.push_back({&item, parent, position, id, item.Caption, item.Enabled});
    return;
  }
  HMENU popup = ::CreatePopupMenu();
  // Children are appended before the popup itself, so their ids are smaller than those of later
  // siblings, and the popup's own entry follows theirs.
  for (TMenuItem* sub : item.Items) Append(popup, *sub);
  ::AppendMenuW(parent, MF_POPUP | StateFlags(item), reinterpret_cast<UINT_PTR>(popup), caption.c_str());
  entries_.push_back({&item, parent, position, 0, item.Caption, item.Enabled});
}

TMenuItem* MenuBar::ItemOf(UINT id) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  // Popup entries carry id 0, so the id != 0 test keeps a lookup of 0 from returning a popup item.
  return found != entries_.end() && id != 0 ? found->item : nullptr;
}

bool MenuBar::Refresh() {
  bool bar_changed = false;
  for (Entry& entry : entries_) {
    const bool changed = entry.caption != entry.item->Caption || entry.enabled != entry.item->Enabled;
    if (!changed) continue;
    if (entry.caption != entry.item->Caption) {
      entry.caption = entry.item->Caption;
      std::wstring caption = Wide(entry.caption);
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_STRING;
      info.dwTypeData = caption.data();
      ::SetMenuItemInfoW(entry.parent, entry.position, TRUE, &info);
    }
    if (entry.enabled != entry.item->Enabled) {
      entry.enabled = entry.item->Enabled;
      ::EnableMenuItem(entry.parent, entry.position, MF_BYPOSITION | StateFlags(*entry.item));
    }
    // Only changes to top-level items count, since those are drawn on the bar itself.
    if (entry.parent == bar_) bar_changed = true;
  }
  return bar_changed;
}

std::optional<int> MenuBar::BarIndex(const TMenuItem& menu) const {
  const auto found = std::find(menu_.Items.begin(), menu_.Items.end(), &menu);
  if (found == menu_.Items.end()) return std::nullopt;
  return static_cast<int>(found - menu_.Items.begin());
}

}  // namespace vcl::win32
