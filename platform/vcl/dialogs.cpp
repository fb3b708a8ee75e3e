#include "dialogs.h"

#include "automation.h"
#include "backend.h"

namespace vcl {

void RunMessageBox(const UnicodeString& text) {
  Backend& backend = CurrentBackend();
  backend.Refresh();
  const UnicodeString title = Application != nullptr ? Application->Title : UnicodeString();
  const automation::MessageBoxScope open(title, text);
  backend.MessageBox(title, text);
}

}  // namespace vcl

void ShowMessage(const UnicodeString& Msg) { vcl::RunMessageBox(Msg); }

void TApplication::ShowException(const Exception* E) {
  vcl::RunMessageBox(E != nullptr ? E->Message : UnicodeString());
}

bool TOpenDialog::Execute() {
  vcl::Backend& backend = vcl::CurrentBackend();
  backend.Refresh();
  std::optional<UnicodeString> chosen;
  {
    const vcl::automation::OpenDialogScope open;
    chosen = backend.ChooseFile(*this);
  }
  if (!chosen) return false;
  FileName = std::move(*chosen);
  return true;
}
