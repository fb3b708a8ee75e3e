#include "forms.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/x.H>

#include <algorithm>
#include <string>

#include "stdctrls.h"
#include "look.h"
#include "menus.h"
#include "window_hints.h"

namespace vcl::fltk {
namespace {

void OnCloseBox(Fl_Widget*, void* form) {
  // FLTK sends Escape here too; on Windows it does not close a form.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  vcl::DispatchClose(*static_cast<TForm*>(form));
}

}  // namespace

// The keys a Windows form answers itself: F10, and Alt pressed and released
// alone, select the menu bar. When the window gets the focus back, the
// control that had it last takes it again, as on Windows.
class KeyWindow final : public Fl_Double_Window {
 public:
  KeyWindow(int width, int height) : Fl_Double_Window(width, height) {}

  void Menu(MenuView* menu) { menu_ = menu; }
  void Remember(Fl_Widget* focused) { last_focus_ = focused; }

  int handle(int event) override {
    switch (event) {
      case FL_KEYBOARD: {
        const int key = Fl::event_key();
        const bool alt = key == FL_Alt_L || key == FL_Alt_R;
        alt_alone_ = alt && (Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_META)) == 0;
        if (menu_ && key == FL_F + 10 && (Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META)) == 0) {
          menu_->SelectByKeyboard();
          return 1;
        }
        if (alt) return 1;
        break;
      }
      case FL_KEYUP:
        if (alt_alone_ && (Fl::event_key() == FL_Alt_L || Fl::event_key() == FL_Alt_R)) {
          alt_alone_ = false;
          if (menu_) menu_->SelectByKeyboard();
          return 1;
        }
        break;
      case FL_PUSH:
      case FL_UNFOCUS:
        alt_alone_ = false;
        break;
      case FL_FOCUS:
        if (last_focus_ && contains(last_focus_) && last_focus_ != this && last_focus_->take_focus()) return 1;
        break;
      default:
        break;
    }
    return Fl_Double_Window::handle(event);
  }

 private:
  MenuView* menu_ = nullptr;
  Fl_Widget* last_focus_ = nullptr;  // one of this window's widgets, which live as long as it
  bool alt_alone_ = false;           // Alt is down and no other key came since
};

FormWindow::FormWindow(TForm& form)
    : form_(form), window_(new KeyWindow(form.ClientWidth, form.ClientHeight + (form.Menu ? kMenuBarHeight : 0))) {
  window_->callback(OnCloseBox, &form_);
  if (RoleOf(form_, false).resizable) {
    window_->size_range(1, 1);
  } else {
    window_->size_range(window_->w(), window_->h(), window_->w(), window_->h());
  }
  if (form_.Menu) {
    menu_ = std::make_unique<MenuView>(*form_.Menu, form_.ClientWidth);
    window_->Menu(menu_.get());
  }
  for (TControl* control : InTabOrder(form_.Controls())) {
    auto view = MakeControlView(*control);
    if (control->TabOrder < 0) view->Widget().clear_visible_focus();
    controls_.push_back(std::move(view));
  }
  window_->end();
  RefreshFrame();  // the title, before the window manager reads it
}

FormWindow::~FormWindow() {
  window_->hide();
  // It may be the window whose callback is running.
  Fl::delete_widget(window_);
}

Fl_Double_Window& FormWindow::FlWindow() const { return *window_; }

int FormWindow::MenuHeight() const { return menu_ ? kMenuBarHeight : 0; }

void FormWindow::Refresh() {
  RefreshFrame();
  if (menu_) menu_->Refresh();
  Fl_Widget* const focused = Fl::focus();
  const ControlView* had_focus = nullptr;
  for (auto& control : controls_) {
    if (&control->Widget() == focused) had_focus = control.get();
    control->Refresh(MenuHeight());
  }
  if (had_focus && Fl::focus() != focused) PassFocusOn(*had_focus);
  // Every event ends here, and a modal box refreshes before it opens: the
  // focus seen now is the one to come back to.
  if (Fl::focus() && Fl::focus() != window_ && window_->contains(Fl::focus())) window_->Remember(Fl::focus());
}

// To the next control in tab order that can take it, as Windows does.
void FormWindow::PassFocusOn(const ControlView& lost) {
  const auto at = std::find_if(controls_.begin(), controls_.end(), [&lost](const auto& c) { return c.get() == &lost; });
  const std::size_t start = static_cast<std::size_t>(at - controls_.begin());
  for (std::size_t step = 1; step < controls_.size(); ++step) {
    Fl_Widget& next = controls_[(start + step) % controls_.size()]->Widget();
    if (next.visible_focus() && next.take_focus()) return;
  }
}

void FormWindow::RefreshFrame() {
  const std::string caption = ansi::ToUtf8(form_.Caption);
  if (caption != (window_->label() ? window_->label() : "")) window_->copy_label(caption.c_str());
  const Fl_Color color = ToFlColor(form_.Color);
  if (window_->color() != color) {
    window_->color(color);
    window_->redraw();
  }
}

ScreenRect FormWindow::ClientRect() const {
  int x = window_->x();
  int y = window_->y();
  // Asked of the server: FLTK learns of the window manager's moves only
  // when it next reads events.
  if (window_->shown()) {
    Window child = 0;
    XTranslateCoordinates(fl_display, fl_xid(window_), RootWindow(fl_display, fl_screen), 0, 0, &x, &y, &child);
  }
  return {x, y + MenuHeight(), form_.ClientWidth, form_.ClientHeight};
}

std::optional<ScreenRect> FormWindow::MenuRect(const TMenuItem& menu) const {
  if (!menu_) return std::nullopt;
  std::optional<ScreenRect> title = menu_->TitleRect(menu);
  if (!title) return std::nullopt;
  const ScreenRect client = ClientRect();
  title->x += client.x;
  title->y += client.y - MenuHeight();
  return title;
}

}  // namespace vcl::fltk
