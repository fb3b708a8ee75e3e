// The window layer on FLTK: real windows on an X11 desktop.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_PNG_Image.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "backend.h"
#include "dialogs.h"
#include "forms.h"
#include "look.h"
#include "window_hints.h"

namespace vcl {
namespace {

using fltk::FormWindow;

// How long a window manager may take to frame and map a new window.
constexpr std::chrono::seconds kMapTimeout{3};

void SetApplicationIcon() {
  const std::optional<std::string_view> png = FindResource("MAINICON");
  if (!png) return;
  const Fl_PNG_Image icon(nullptr, reinterpret_cast<const unsigned char*>(png->data()),
                          static_cast<int>(png->size()));
  // FLTK keeps a copy.
  if (icon.w() > 0 && icon.h() > 0) Fl_Window::default_icon(&icon);
}

// The layer writes the automation file when ShowForm returns: by then the
// window manager has framed and placed the window, so its place is final.
void WaitUntilMapped(Fl_Window& window) {
  const auto deadline = std::chrono::steady_clock::now() + kMapTimeout;
  const auto viewable = [&window] {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(fl_display, fl_xid(&window), &attributes) && attributes.map_state == IsViewable;
  };
  while (window.shown() && !viewable() && std::chrono::steady_clock::now() < deadline) Fl::wait(0.02);
}

class FltkBackend final : public Backend {
 public:
  FltkBackend() {
    Fl::scheme("gtk+");
    Fl::background(fltk::kButtonFaceGrey, fltk::kButtonFaceGrey, fltk::kButtonFaceGrey);
    Fl::set_color(FL_SELECTION_COLOR, fltk::kHighlightRgb[0], fltk::kHighlightRgb[1], fltk::kHighlightRgb[2]);
    SetApplicationIcon();
  }

  void ShowForm(TForm& form) override {
    FormWindow* shown = Find(form);
    if (shown == nullptr) shown = windows_.emplace_back(&form, std::make_unique<FormWindow>(form)).second.get();
    FormWindow& view = *shown;
    Fl_Double_Window& window = view.FlWindow();
    if (window.shown()) {
      view.Refresh();
      window.show();  // raises it
      return;
    }
    Place(form, window);
    // Before the window exists: FLTK then draws it first when the server
    // exposes it, and loads its fonts only then.
    view.Refresh();
    const TForm* owner = OwnerForm(form);
    fltk::ShowWithRole(window, fltk::RoleOf(form, owner != nullptr), owner != nullptr ? WindowOf(*owner) : nullptr);
    WaitUntilMapped(window);
    // Sizes the labels to their captions before that first drawing.
    view.Refresh();
  }

  void HideForm(TForm& form) override {
    if (FormWindow* view = Find(form)) view->FlWindow().hide();
  }

  void FormDestroyed(TForm& form) override {
    std::erase_if(windows_, [&form](const auto& entry) { return entry.first == &form; });
  }

  void Refresh() override {
    for (auto& [form, view] : windows_) view->Refresh();
  }

  void RunLoop() override {
    while (!quit_ && Fl::first_window()) Fl::wait();
  }

  void Quit() override {
    quit_ = true;
    for (auto& [form, view] : windows_) view->FlWindow().hide();
  }

  void MessageBox(const UnicodeString& title, const UnicodeString& text) override {
    fltk::RunMessageBox(title, text, FrontWindow());
  }

  std::optional<UnicodeString> ChooseFile(const TOpenDialog& dialog) override {
    return fltk::RunFileChooser(dialog);
  }

  ScreenRect ClientRect(const TForm& form) const override {
    if (const FormWindow* view = Find(form)) return view->ClientRect();
    return {form.Left, form.Top, form.ClientWidth, form.ClientHeight};
  }

  std::optional<ScreenRect> MenuRect(const TMenuItem& menu) const override {
    for (const auto& [form, view] : windows_) {
      if (auto rect = view->MenuRect(menu)) return rect;
    }
    return std::nullopt;
  }

 private:
  // The first showing goes where the form asks; later ones where it was.
  static void Place(const TForm& form, Fl_Window& window) {
    if (form.HasBeenShown()) {
      window.position(window.x(), window.y());
    } else if (form.Position == poScreenCenter) {
      fltk::CenterOnScreen(window);
    } else if (form.Position == poDesigned) {
      window.position(form.Left, form.Top);
    }
  }

  FormWindow* Find(const TForm& form) const {
    const auto found =
        std::find_if(windows_.begin(), windows_.end(), [&form](const auto& entry) { return entry.first == &form; });
    return found == windows_.end() ? nullptr : found->second.get();
  }

  // The form's window, when it has been shown.
  Fl_Window* WindowOf(const TForm& form) const {
    const FormWindow* view = Find(form);
    return view != nullptr ? &view->FlWindow() : nullptr;
  }

  // The shown form that last had an event: FLTK keeps its windows in that order.
  Fl_Window* FrontWindow() const {
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) {
      for (const auto& [form, view] : windows_) {
        if (&view->FlWindow() == window) return window;
      }
    }
    return nullptr;
  }

  // A program shows a few forms, so they are searched in a row.
  std::vector<std::pair<const TForm*, std::unique_ptr<FormWindow>>> windows_;
  bool quit_ = false;
};

}  // namespace

Backend& CurrentBackend() {
  // Never destroyed: forms may still be freed, and tell it, after the
  // statics of this file are gone.
  static FltkBackend* const backend = new FltkBackend;
  return *backend;
}

}  // namespace vcl
