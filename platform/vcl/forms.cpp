#ifdef _WIN32
#include "windows_api.h"
#else
#include <unistd.h>
#endif

#include <cstdlib>
#include <memory>
#include <string>

#include "automation.h"
#include "backend.h"

namespace {

std::unique_ptr<TApplication>& ApplicationObject() {
  static auto application = std::make_unique<TApplication>();
  return application;
}

void DestroyApplication() {
  ApplicationObject().reset();
  Application = nullptr;
}

// Forms must go while the backend that shows them still exists. The backend
// is a static made on first use; an exit handler registered after it runs
// before it is destroyed.
void DestroyFormsBeforeBackend() {
  static const bool registered = [] {
    vcl::CurrentBackend();
    return std::atexit(DestroyApplication) == 0;
  }();
  (void)registered;
}

#ifdef _WIN32
// As the window library titles it: the file name without ".exe".
UnicodeString ExecutableName() {
  std::wstring path(32768, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return UnicodeString();
  UnicodeString name(path.begin(), path.begin() + length);
  name = name.substr(name.find_last_of(u"\\/:") + 1);
  const std::size_t dot = name.rfind(u'.');
  if (dot != UnicodeString::npos && dot != 0) name.resize(dot);
  return name;
}
#else
UnicodeString ExecutableName() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return UnicodeString();
  path.resize(static_cast<std::size_t>(length));
  return ansi::FromUtf8(path.substr(path.rfind('/') + 1));
}
#endif

}  // namespace

TApplication* Application = ApplicationObject().get();

TApplication::TApplication() : TComponent(nullptr) {}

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
  if (main_form_ == nullptr || terminated_) return;
  main_form_->Show();
  vcl::CurrentBackend().RunLoop();
}

void TApplication::Terminate() {
  terminated_ = true;
  vcl::CurrentBackend().Quit();
}

void TApplication::FormCreated(TForm* form) {
  forms_.push_back(form);
  if (main_form_ == nullptr) main_form_ = form;
  if (form->Visible) form->Show();  // the layout asked for it
}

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

namespace vcl {

void ModelChanged() {
  if (Application == nullptr) return;
  for (const auto& observer : Application->Observers()) observer->ModelChanged();
}

TForm* OwnerForm(const TForm& form) {
  if (Application == nullptr || !Application->MainFormOnTaskBar) return nullptr;
  TForm* main = Application->MainForm();
  return main != &form ? main : nullptr;
}

}  // namespace vcl
