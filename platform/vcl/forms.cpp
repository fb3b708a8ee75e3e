/*
 * Keeps the one application object and the forms it creates, ties the program's end to the main
 * form, and rescales a form's layout for a display's pixels per inch. The application lives in a
 * static made on first use and is destroyed from an exit handler that the first form registers, so
 * the forms go before the backend. A form reports its showing, hiding and destruction to the
 * current backend and then to the application, and each change is passed on to the application's
 * observers.
 */
#include "forms.h"

#ifdef _WIN32
#include "windows_api.h"
#else
#include <unistd.h>
#endif

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "automation.h"
#include "backend.h"
#include "dialogs.h"
#include "scaling.h"

namespace {

// Owns the application; once DestroyApplication resets it, Application is null and ModelChanged
// and OwnerForm do nothing.
std::unique_ptr<TApplication>& ApplicationObject() {
  static auto application = std::make_unique<TApplication>();
  return application;
}

// The backend hears that the program is ending before the application, and with it every form it
// owns, is destroyed.
void DestroyApplication() {
  vcl::CurrentBackend().ProgramEnding();
  ApplicationObject().reset();
  Application = nullptr;
}

// Forms must go while the backend that shows them still exists. The backend
// is a static made on first use; an exit handler registered after it runs
// before it is destroyed.
void DestroyFormsBeforeBackend() {
  // Calling CurrentBackend() first finishes building the backend before the handler is registered,
  // which is what makes the handler run first at exit; only the first form reaches this.
  static const bool registered = [] {
    vcl::CurrentBackend();
    return std::atexit(DestroyApplication) == 0;
  }();
  (void)registered;
}

#ifdef _WIN32
// As the window library titles it: the file name without ".exe".
UnicodeString ExecutableName() {
  // Sized to the longest path Windows allows; a result of 0, or one that fills the buffer and may
  // be cut short, gives an empty title.
  std::wstring path(32768, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return UnicodeString();
  UnicodeString name(path.begin(), path.begin() + length);
  // With no separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  name = name.substr(name.find_last_of(u"\\/:") + 1);
  const std::size_t dot = name.rfind(u'.');
  if (dot != UnicodeString::npos && dot != 0) name.resize(dot);
  return name;
}
#else
UnicodeString ExecutableName() {
  std::string path(4096, '\0');
  // readlink does not terminate the text; the length it returns sets the size.
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return UnicodeString();
  path.resize(static_cast<std::size_t>(length));
  return ansi::FromUtf8(path.substr(path.rfind('/') + 1));
}
#endif

}  // namespace

TApplication* Application = ApplicationObject().get();

TApplication::TApplication() : TComponent(nullptr) {}

// DestroyComponents destroys the owned forms, and each form's destructor calls FormDestroyed here.
TApplication::~TApplication() {
  main_form_ = nullptr;  // its end is the program's end now, not a reason to terminate
  DestroyComponents();
}

void TApplication::Initialize() {
  Title = ExecutableName();
  if (auto state_file = vcl::automation::StateFileObserver()) AddObserver(std::move(state_file));
}

void TApplication::AddObserver(std::unique_ptr<vcl::ModelObserver> observer) {
  observers_.push_back(std::move(observer));
}

void TApplication::Run() {
  // Without a main form, or after Terminate, nothing is shown and no loop runs.
  if (main_form_ == nullptr || terminated_) return;
  main_form_->Show();
  vcl::CurrentBackend().RunLoop();
}

void TApplication::Terminate() {
  terminated_ = true;
  vcl::CurrentBackend().Quit();
}

void TApplication::ShowException(const Exception* E) { ShowMessage(E != nullptr ? E->Message : UnicodeString()); }

void TApplication::FormCreated(TForm* form) {
  forms_.push_back(form);
  if (main_form_ == nullptr) main_form_ = form;
  if (form->Visible) form->Show();  // the layout asked for it
}

// Destroying the main form ends the program; any other form only leaves the list.
void TApplication::FormDestroyed(TForm* form) {
  std::erase(forms_, form);
  if (form != main_form_) return;
  main_form_ = nullptr;
  Terminate();
}

TForm::TForm(TComponent* AOwner) : TComponent(AOwner) { DestroyFormsBeforeBackend(); }

TForm::~TForm() {
  vcl::CurrentBackend().FormDestroyed(*this);
  if (Application != nullptr) Application->FormDestroyed(this);
}

// ShowForm runs each time, visible or not, so a visible form is brought to the front.
void TForm::Show() {
  Visible = true;
  vcl::CurrentBackend().ShowForm(*this);
  shown_before_ = true;  // after ShowForm, which places the form on its first showing
  vcl::ModelChanged();
}

void TForm::Hide() {
  Visible = false;
  vcl::CurrentBackend().HideForm(*this);
  vcl::ModelChanged();
}

void TForm::Close() {
  // OnClose may change the action; caNone keeps the form open, and every other action hides it.
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  Hide();
  if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
}

// Components that are not controls are skipped.
std::vector<TControl*> TForm::Controls() const {
  std::vector<TControl*> controls;
  for (TComponent* component : Components()) {
    if (auto* control = dynamic_cast<TControl*>(component)) controls.push_back(control);
  }
  return controls;
}

void TForm::ScaleForPPI(int NewPPI) {
  // A non-positive or unchanged scale does nothing.
  if (NewPPI <= 0 || NewPPI == CurrentPPI) return;
  // The first scale records each value at the scale it is in then; every later scale starts from
  // those records.
  if (!layout_sizes_) {
    LayoutSizes sizes{CurrentPPI, {}};
    const auto keep = [&sizes](int& value) { sizes.values.push_back({&value, value}); };
    keep(ClientWidth);
    keep(ClientHeight);
    keep(Font.Height);
    for (TControl* control : Controls()) {
      keep(control->Left);
      keep(control->Top);
      keep(control->Width);
      keep(control->Height);
      // Its own font too when it uses the form's: it may stop doing so.
      keep(control->Font.Height);
    }
    layout_sizes_ = std::move(sizes);
  }
  // For example, a Width of 100 recorded at 96 becomes 125 at 120, and 100 again at 96, computed
  // from the record and not from 125.
  for (const LayoutValue& value : layout_sizes_->values) {
    *value.now = vcl::MulDiv(value.designed, NewPPI, layout_sizes_->ppi);
  }
  CurrentPPI = NewPPI;
}

namespace vcl {

void ModelChanged() {
  // After the application is destroyed there is no one to tell.
  if (Application == nullptr) return;
  for (const auto& observer : Application->Observers()) observer->ModelChanged();
}

TForm* OwnerForm(const TForm& form) {
  // Only with MainFormOnTaskBar does the main form own the others; the main form itself, or no
  // main form, gives nullptr.
  if (Application == nullptr || !Application->MainFormOnTaskBar) return nullptr;
  TForm* main = Application->MainForm();
  return main != &form ? main : nullptr;
}

}  // namespace vcl
