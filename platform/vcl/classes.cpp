#include <algorithm>

#include "backend.h"

Exception::Exception(UnicodeString message) : Message(std::move(message)), utf8_(ansi::ToUtf8(Message)) {}

const char* Exception::what() const noexcept { return utf8_.c_str(); }

TComponent::TComponent(TComponent* AOwner) : Owner(AOwner) {
  if (Owner != nullptr) Owner->Insert(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (Owner != nullptr) Owner->Remove(this);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();  // first, so that its Remove() finds nothing
    delete last;
  }
}

void TComponent::Insert(TComponent* component) { components_.push_back(component); }

void TComponent::Remove(TComponent* component) {
  const auto found = std::find(components_.begin(), components_.end(), component);
  if (found != components_.end()) components_.erase(found);
}

TForm* TControl::ParentForm() const { return dynamic_cast<TForm*>(Owner); }

const TFont& TControl::EffectiveFont() const {
  const TForm* form = ParentForm();
  return ParentFont && form != nullptr ? form->Font : Font;
}

std::vector<UnicodeString> TOpenDialog::Patterns() const {
  const std::size_t start = Filter.find(u'|');
  if (start == UnicodeString::npos) return {};
  const std::u16string_view entry = std::u16string_view(Filter).substr(start + 1);
  const std::u16string_view patterns = entry.substr(0, entry.find(u'|'));
  std::vector<UnicodeString> result;
  std::size_t begin = 0;
  while (begin <= patterns.size()) {
    const std::size_t end = std::min(patterns.find(u';', begin), patterns.size());
    const std::u16string_view pattern = patterns.substr(begin, end - begin);
    if (!pattern.empty()) result.emplace_back(pattern);
    begin = end + 1;
  }
  return result;
}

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
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  Hide();
  if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
}

std::vector<TControl*> TForm::Controls() const {
  std::vector<TControl*> controls;
  for (TComponent* component : Components()) {
    if (auto* control = dynamic_cast<TControl*>(component)) controls.push_back(control);
  }
  return controls;
}
