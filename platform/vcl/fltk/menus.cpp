#include "menus.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <algorithm>

#include "look.h"
#include "text_faces.h"

namespace vcl::fltk {
namespace {

// Where Fl_Menu_Bar draws its first title, and what it adds to each title's text.
constexpr int kFirstTitleX = 6;
constexpr int kTitlePadding = 16;

void OnMenu(Fl_Widget*, void* item) { vcl::DispatchMenu(*static_cast<TMenuItem*>(item)); }

// Each caption with its access key, which FLTK underlines and matches in either case.
void AddEntries(const std::vector<TMenuItem*>& items, std::deque<std::string>& labels,
                std::vector<Fl_Menu_Item>& entries) {
  const std::vector<UnicodeString> captions = ShownCaptions(items);
  for (std::size_t i = 0; i < items.size(); ++i) {
    TMenuItem* item = items[i];
    const std::string& label = labels.emplace_back(LabelText(captions[i]));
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

// A menu bar that the keyboard can select, as Windows' is: while selected it
// has the keyboard focus and draws its current title highlighted; Down,
// Up or Return open that title's menu with its first item highlighted, Left
// and Right move between titles, and Escape or any other key leaves the bar
// to the control that had the focus. A title's access key opens its menu
// the same way, with Alt or while the bar is selected; in an open menu an
// item's key alone picks it (FLTK's own menu loop, which tries a letter in
// both cases).
class KeyboardMenuBar final : public Fl_Menu_Bar {
 public:
  explicit KeyboardMenuBar(int width) : Fl_Menu_Bar(0, 0, width, kMenuBarHeight) {}

  void Select(int title = 0) {
    if (!menu() || !menu()->text) return;
    if (Fl::focus() != this) previous_ = Fl::focus();
    title_ = title;
    Fl::focus(this);
    redraw();
  }

  int handle(int event) override {
    if (title_ >= 0) {
      if (event == FL_KEYBOARD) return Key(Fl::event_key());
      if (event == FL_UNFOCUS) Deselect();
      if (event == FL_PUSH) Leave();
    }
    if (event == FL_SHORTCUT && Fl::event_state(FL_ALT) && OpenKeyed()) return 1;
    return Fl_Menu_Bar::handle(event);
  }

 protected:
  void draw() override {
    Fl_Menu_Bar::draw();
    if (title_ < 0) return;
    int x_title = x() + kFirstTitleX;
    int index = 0;
    for (const Fl_Menu_Item* title = menu(); title && title->text; title = title->next(), ++index) {
      const int width = title->measure(nullptr, this) + kTitlePadding;
      if (index == title_) title->draw(x_title, y(), width, h(), this, 1);
      x_title += width;
    }
  }

 private:
  int Titles() const {
    int count = 0;
    for (const Fl_Menu_Item* title = menu(); title && title->text; title = title->next()) ++count;
    return count;
  }

  int Key(int key) {
    switch (key) {
      case FL_Down:
      case FL_Up:
      case FL_Enter:
      case FL_KP_Enter:
        Open();
        return 1;
      case FL_Left:
      case FL_Right:
        title_ = (title_ + (key == FL_Right ? 1 : Titles() - 1)) % Titles();
        redraw();
        return 1;
      default:
        if (OpenKeyed()) return 1;
        // Alt again leaves the bar, as does Escape; another key leaves it and does what it does there.
        Leave();
        return key == FL_Escape || key == FL_Alt_L || key == FL_Alt_R || key == FL_F + 10 ? 1 : 0;
    }
  }

  // The enabled title whose access key was typed, in either case, or -1.
  int KeyedTitle() const {
    if (Fl::event_length() != 1) return -1;
    const unsigned typed = UpperCase(static_cast<unsigned char>(Fl::event_text()[0]));
    int index = 0;
    for (const Fl_Menu_Item* title = menu(); title && title->text; title = title->next(), ++index) {
      if (title->active() && UpperCase(Fl_Widget::label_shortcut(title->text)) == typed) return index;
    }
    return -1;
  }

  static unsigned UpperCase(unsigned c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

  bool OpenKeyed() {
    const int title = KeyedTitle();
    if (title < 0 || !visible_r()) return false;
    Select(title);
    Open();
    return true;
  }

  void Deselect() {
    title_ = -1;
    redraw();
  }

  // Back to the control that had the focus, if it can still take it.
  void Leave() {
    Fl_Widget* previous = previous_;
    previous_ = nullptr;
    Deselect();
    if (previous && window() && window()->contains(previous) && previous->take_focus()) return;
    Fl::focus(window());
  }

  void Open() {
    const Fl_Menu_Item* title = menu()->next(title_);
    // FLTK opens a menu off a bar with nothing highlighted. Once the menu
    // is on the screen and the pointer's crossings that the menu's grab
    // caused are handled (they take the highlight away), a Down highlights
    // its first item, as a menu opened by the keyboard shows on Windows.
    if (title->submenu()) Fl::add_timeout(0, HighlightFirstItem);
    const Fl_Menu_Item* chosen = menu()->pulldown(x(), y(), w(), h(), title, this, nullptr, 1);
    Fl::remove_timeout(HighlightFirstItem);
    // The command runs with the focus where it was before the bar was selected.
    Leave();
    picked(chosen);
  }

  static constexpr double kMenuPoll = 0.01;  // seconds

  static void HighlightFirstItem(void*) {
    Fl_Window* bar = Fl::grab();
    if (!bar) return;
    if (!MenuOnScreen() || Fl::ready()) {
      Fl::repeat_timeout(kMenuPoll, HighlightFirstItem);
      return;
    }
    const int key = Fl::e_keysym;
    Fl::e_keysym = FL_Down;
    Fl::handle(FL_KEYBOARD, bar);
    Fl::e_keysym = key;
  }

  static bool MenuOnScreen() {
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) {
      if (!window->menu_window() || !window->shown()) continue;
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(fl_display, fl_xid(window), &attributes) && attributes.map_state == IsViewable) {
        return true;
      }
    }
    return false;
  }

  int title_ = -1;  // the selected title, or -1
  Fl_Widget* previous_ = nullptr;
};

MenuView::MenuView(TMainMenu& menu, int width) : menu_(menu), bar_(new KeyboardMenuBar(width)) {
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

void MenuView::SelectByKeyboard() { bar_->Select(); }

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
