#include "menu_view.h"

#include <FL/Fl_Menu_Bar.H>

#include <algorithm>

#include "look.h"
#include "text_faces.h"

namespace vcl::fltk {
namespace {

// Where Fl_Menu_Bar draws its first title, and what it adds to each title's text.
constexpr int kFirstTitleX = 6;
constexpr int kTitlePadding = 16;

void OnMenu(Fl_Widget*, void* item) { vcl::DispatchMenu(*static_cast<TMenuItem*>(item)); }

void AddEntries(const std::vector<TMenuItem*>& items, std::deque<std::string>& labels,
                std::vector<Fl_Menu_Item>& entries) {
  for (TMenuItem* item : items) {
    const std::string& label = labels.emplace_back(LabelText(item->Caption));
    const Face face = SystemFaceFor(label);
    Fl_Menu_Item entry{};
    entry.text = label.c_str();
    // Also kept on submenu titles, which FLTK does not call, to find their place.
    entry.user_data_ = item;
    entry.flags = item->Enabled ? 0 : FL_MENU_INACTIVE;
    entry.labelfont_ = face.font;
    entry.labelsize_ = face.size;
    entry.labelcolor_ = FL_BLACK;
    if (item->Items.empty()) {
      entry.callback_ = OnMenu;
      entries.push_back(entry);
      continue;
    }
    entry.flags |= FL_SUBMENU;
    entries.push_back(entry);
    AddEntries(item->Items, labels, entries);
    entries.push_back(Fl_Menu_Item{});
  }
}

bool SameEntry(const Fl_Menu_Item& a, const Fl_Menu_Item& b) {
  const bool same_text = (!a.text && !b.text) || (a.text && b.text && std::string_view(a.text) == b.text);
  return same_text && a.flags == b.flags && a.user_data_ == b.user_data_ && a.labelfont_ == b.labelfont_;
}

}  // namespace

MenuView::MenuView(TMainMenu& menu, int width) : menu_(menu), bar_(new Fl_Menu_Bar(0, 0, width, kMenuBarHeight)) {
  bar_->box(FL_FLAT_BOX);
  // A pick of the item picked last time is a pick too.
  bar_->when(FL_WHEN_RELEASE_ALWAYS);
  Refresh();
}

MenuView::Items MenuView::Build(const TMainMenu& menu) {
  Items items;
  AddEntries(menu.Items, items.labels, items.entries);
  items.entries.push_back(Fl_Menu_Item{});
  return items;
}

void MenuView::Refresh() {
  Items fresh = Build(menu_);
  if (std::equal(fresh.entries.begin(), fresh.entries.end(), items_.entries.begin(), items_.entries.end(),
                 SameEntry)) {
    return;
  }
  bar_->menu(fresh.entries.data());
  items_ = std::move(fresh);  // moving keeps both buffers where the bar points
  bar_->redraw();
}

std::optional<ScreenRect> MenuView::TitleRect(const TMenuItem& menu) const {
  int x = bar_->x() + kFirstTitleX;
  for (const Fl_Menu_Item* title = bar_->menu(); title && title->text; title = title->next()) {
    const int width = title->measure(nullptr, bar_) + kTitlePadding;
    if (title->user_data_ == &menu) return ScreenRect{x, bar_->y(), width, bar_->h()};
    x += width;
  }
  return std::nullopt;
}

}  // namespace vcl::fltk
