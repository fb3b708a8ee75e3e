#include "form_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/x.H>

#include <algorithm>
#include <climits>
#include <string>

#include "control_views.h"
#include "look.h"
#include "menu_view.h"
#include "window_hints.h"

namespace vcl::fltk {
namespace {

void OnCloseBox(Fl_Widget*, void* form) {
  // FLTK sends Escape here too; on Windows it does not close a form.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  vcl::DispatchClose(*static_cast<TForm*>(form));
}

// FLTK moves the keyboard focus in child order: tab stops first, by TabOrder.
std::vector<TControl*> InTabOrder(std::vector<TControl*> controls) {
  std::stable_sort(controls.begin(), controls.end(), [](const TControl* a, const TControl* b) {
    return (a->TabOrder < 0 ? INT_MAX : a->TabOrder) < (b->TabOrder < 0 ? INT_MAX : b->TabOrder);
  });
  return controls;
}

}  // namespace

FormWindow::FormWindow(TForm& form)
    : form_(form),
      window_(new Fl_Double_Window(form.ClientWidth, form.ClientHeight + (form.Menu ? kMenuBarHeight : 0))) {
  window_->callback(OnCloseBox, &form_);
  if (RoleOf(form_, false).resizable) {
    window_->size_range(1, 1);
  } else {
    window_->size_range(window_->w(), window_->h(), window_->w(), window_->h());
  }
  if (form_.Menu) menu_ = std::make_unique<MenuView>(*form_.Menu, form_.ClientWidth);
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

int FormWindow::MenuHeight() const { return menu_ ? kMenuBarHeight : 0; }

void FormWindow::Refresh() {
  RefreshFrame();
  if (menu_) menu_->Refresh();
  for (auto& control : controls_) control->Refresh(MenuHeight());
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
