// The window layer on Win32: native windows and the system's own controls
// and dialogs.
#include "win32_backend.h"

#include <map>
#include <memory>
#include <vector>

#include "backend.h"
#include "dialogs.h"
#include "forms.h"
#include "gdi_cache.h"

namespace vcl::win32 {
namespace {

class Win32Backend final : public Backend {
 public:
  Win32Backend() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_BAR_CLASSES | ICC_STANDARD_CLASSES;
    ::InitCommonControlsEx(&controls);
  }

  void ShowForm(TForm& form) override { Ensure(form).Show(!form.HasBeenShown()); }

  void HideForm(TForm& form) override {
    if (FormWindow* view = Find(form)) view->Hide();
  }

  void FormDestroyed(TForm& form) override {
    const auto found = windows_.find(&form);
    if (found == windows_.end()) return;
    if (ending_) found->second->LeaveToSystem();
    windows_.erase(found);
  }

  // The system destroys a thread's windows when it ends, without a message
  // to them; destroying them here, each child with its own messages, would
  // only make the close slower.
  void ProgramEnding() override { ending_ = true; }

  void Refresh() override {
    for (auto& [form, view] : windows_) {
      if (view->Handle() != nullptr) view->Refresh();
    }
  }

  void RunLoop() override {
    running_ = true;
    MSG message{};
    while (!quit_ && ::GetMessageW(&message, nullptr, 0, 0) > 0) Deliver(message);
    running_ = false;
  }

  void Quit() override {
    quit_ = true;
    for (auto& [form, view] : windows_) {
      if (view->Handle() != nullptr) view->Hide();
    }
    // Only a running loop takes it; a waiting one would end the next modal box.
    if (running_) ::PostQuitMessage(0);
  }

  void MessageBox(const UnicodeString& title, const UnicodeString& text) override {
    const HWND owner = ModalOwner();
    const ModalScope modal(*this, owner);
    RunMessageBox(owner, title, text);
  }

  std::optional<UnicodeString> ChooseFile(const TOpenDialog& dialog) override {
    const HWND owner = ModalOwner();
    const ModalScope modal(*this, owner);
    return RunOpenDialog(owner, dialog);
  }

  ScreenRect ClientRect(const TForm& form) const override {
    if (const FormWindow* view = Find(form)) return view->ClientRect();
    return {form.Left, form.Top, form.ClientWidth, form.ClientHeight};
  }

  std::optional<ScreenRect> MenuRect(const TMenuItem& menu) const override {
    const auto* form = dynamic_cast<const TForm*>(menu.Owner);
    const FormWindow* view = form != nullptr ? Find(*form) : nullptr;
    return view != nullptr ? view->MenuRect(menu) : std::nullopt;
  }

  void Deliver(MSG& message) const {
    if (DialogKey(message)) return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }

  // The form's live window, or nullptr.
  FormWindow* Find(const TForm& form) const {
    const auto found = windows_.find(&form);
    return found == windows_.end() || found->second->Handle() == nullptr ? nullptr : found->second.get();
  }

 private:
  // While it lives, the forms other than the box's owner take no input; the
  // box itself disables its owner.
  class ModalScope {
   public:
    ModalScope(Win32Backend& backend, HWND owner) {
      for (auto& [form, view] : backend.windows_) {
        const HWND window = view->Handle();
        if (window != nullptr && window != owner && ::IsWindowEnabled(window)) {
          ::EnableWindow(window, FALSE);
          disabled_.push_back(window);
        }
      }
    }
    ~ModalScope() {
      for (const HWND window : disabled_) {
        if (::IsWindow(window)) ::EnableWindow(window, TRUE);
      }
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

   private:
    std::vector<HWND> disabled_;
  };

  FormWindow& Ensure(TForm& form) {
    if (FormWindow* view = Find(form)) return *view;
    TForm* owner_form = OwnerForm(form);
    const HWND owner = owner_form != nullptr ? Ensure(*owner_form).Handle() : nullptr;
    auto view = std::make_unique<FormWindow>(form, owner, gdi_);
    FormWindow& made = *view;
    windows_[&form] = std::move(view);
    return made;
  }

  // The active form, else the main form, else any shown form.
  HWND ModalOwner() const {
    HWND candidate = nullptr;
    const HWND active = ::GetActiveWindow();
    for (const auto& [form, view] : windows_) {
      const HWND window = view->Handle();
      if (window == nullptr || !::IsWindowVisible(window)) continue;
      if (window == active) return window;
      if (candidate == nullptr || (Application != nullptr && form == Application->MainForm())) candidate = window;
    }
    return candidate;
  }

  // Tab, the arrow keys and Return move and click as in a dialog.
  bool DialogKey(MSG& message) const {
    if (message.hwnd == nullptr) return false;
    const HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
    for (const auto& [form, view] : windows_) {
      if (view->Handle() == root) return ::IsDialogMessageW(root, &message) != 0;
    }
    return false;
  }

  GdiCache gdi_;
  std::map<const TForm*, std::unique_ptr<FormWindow>> windows_;
  bool quit_ = false;
  bool running_ = false;
  bool ending_ = false;
};

Win32Backend& TheBackend() {
  // Never destroyed: forms may still be freed, and tell it, after the
  // statics of this file are gone.
  static Win32Backend* const backend = new Win32Backend;
  return *backend;
}

}  // namespace

HWND FormHandle(const TForm& form) {
  const FormWindow* view = TheBackend().Find(form);
  return view != nullptr ? view->Handle() : nullptr;
}

HWND ControlHandle(const TControl& control) {
  const TForm* form = control.ParentForm();
  const FormWindow* view = form != nullptr ? TheBackend().Find(*form) : nullptr;
  return view != nullptr ? view->ControlHandle(control) : nullptr;
}

void ProcessMessages() {
  MSG message{};
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;  // the loop's business, not this one's
    TheBackend().Deliver(message);
  }
}

}  // namespace vcl::win32

vcl::Backend& vcl::CurrentBackend() { return win32::TheBackend(); }
