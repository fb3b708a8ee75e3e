/*
 * Builds the native menu bar from the model's items and records each non-separator item. Each menu
 * is filled by a single AppendAll, so every item's position equals its index among its siblings.
 * ShownCaptions computes captions per sibling list, and Refresh recomputes them for each entry,
 * pushing any caption or enabled state that differs.
 */
#include "menus.h"

#include <algorithm>
#include <string>

#include "backend.h"
#include "frame.h"

namespace vcl::win32 {
namespace {

// A caption of a single dash is a separator line, as in the window library.
bool IsSeparator(const TMenuItem& item) { return item.Caption == u"-"; }

UINT StateFlags(const TMenuItem& item) { return item.Enabled ? MF_ENABLED : MF_GRAYED; }

}  // namespace

MenuBar::MenuBar(const TMainMenu& menu, UINT first_id) : menu_(menu), bar_(::CreateMenu()), next_id_(first_id) {
  AppendAll(bar_, menu.Items);
}

void MenuBar::AppendAll(HMENU parent, const std::vector<TMenuItem*>& items) {
  // Captions are computed for the whole list at once, and captions[i] belongs to items[i].
  const std::vector<UnicodeString> captions = ShownCaptions(items);
  for (std::size_t i = 0; i < items.size(); ++i) Append(parent, items, *items[i], captions[i]);
}

void MenuBar::Append(HMENU parent, const std::vector<TMenuItem*>& siblings, TMenuItem& item,
                     const UnicodeString& caption) {
  // The menu is fresh and gets exactly one item per Append, separators included, so this position
  // is also the item's index in siblings, which Refresh relies on.
  const UINT position = static_cast<UINT>(::GetMenuItemCount(parent));
  const std::wstring text = Wide(caption);
  if (IsSeparator(item)) {
    ::AppendMenuW(parent, MF_SEPARATOR, 0, nullptr);
    return;
  }
  if (item.Items.empty()) {
    const UINT id = next_id_++;
    ::AppendMenuW(parent, MF_STRING | StateFlags(item), id, text.c_str());
    entries_.push_back({&item, &siblings, parent, position, id, caption, item.Enabled});
    return;
  }
  HMENU popup = ::CreatePopupMenu();
  // The popup is filled before it is attached, and its children's ids come before those of later
  // siblings.
  AppendAll(popup, item.Items);
  ::AppendMenuW(parent, MF_POPUP | StateFlags(item), reinterpret_cast<UINT_PTR>(popup), text.c_str());
  entries_.push_back({&item, &siblings, parent, position, 0, caption, item.Enabled});
}

TMenuItem* MenuBar::ItemOf(UINT id) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  // Submenu entries share id 0, and rejecting 0 keeps a lookup from landing on one.
  return found != entries_.end() && id != 0 ? found->item : nullptr;
}

bool MenuBar::Refresh() {
  bool bar_changed = false;
  for (Entry& entry : entries_) {
    // A sibling's new caption may move this one's key.
    const UnicodeString caption = ShownCaptions(*entry.siblings)[entry.position];
    const bool changed = entry.caption != caption || entry.enabled != entry.item->Enabled;
    if (!changed) continue;
    if (entry.caption != caption) {
      entry.caption = caption;
      std::wstring text = Wide(entry.caption);
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_STRING;
      info.dwTypeData = text.data();
      ::SetMenuItemInfoW(entry.parent, entry.position, TRUE, &info);
    }
    if (entry.enabled != entry.item->Enabled) {
      entry.enabled = entry.item->Enabled;
      ::EnableMenuItem(entry.parent, entry.position, MF_BYPOSITION | StateFlags(*entry.item));
    }
    // Only changes to top-level items make the bar report itself changed.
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
