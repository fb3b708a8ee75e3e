#include "dialogs.h"

#include <algorithm>
#include <utility>

#include "backend.h"
#include "forms.h"

namespace vcl {
namespace {

std::optional<MessageBoxText>& CurrentMessageBox() {
  static std::optional<MessageBoxText> current;
  return current;
}

bool& OpenDialogUp() {
  static bool up = false;
  return up;
}

// While one lives, a message box with this title and text is open.
class MessageBoxScope {
 public:
  explicit MessageBoxScope(MessageBoxText box) : outer_(std::move(CurrentMessageBox())) {
    CurrentMessageBox() = std::move(box);
    ModelChanged();
  }
  ~MessageBoxScope() {
    CurrentMessageBox() = std::move(outer_);
    ModelChanged();
  }
  MessageBoxScope(const MessageBoxScope&) = delete;
  MessageBoxScope& operator=(const MessageBoxScope&) = delete;

 private:
  std::optional<MessageBoxText> outer_;  // a box open before this one, shown again after it
};

// While one lives, the open dialog is up.
class OpenDialogScope {
 public:
  OpenDialogScope() : outer_(OpenDialogUp()) {
    OpenDialogUp() = true;
    ModelChanged();
  }
  ~OpenDialogScope() {
    OpenDialogUp() = outer_;
    ModelChanged();
  }
  OpenDialogScope(const OpenDialogScope&) = delete;
  OpenDialogScope& operator=(const OpenDialogScope&) = delete;

 private:
  bool outer_;
};

}  // namespace

const std::optional<MessageBoxText>& OpenMessageBox() { return CurrentMessageBox(); }

bool OpenDialogShown() { return OpenDialogUp(); }

}  // namespace vcl

// Mirrors the model, then shows the box titled Application->Title until the
// user dismisses it; the model tells that it is open meanwhile.
void ShowMessage(const UnicodeString& Msg) {
  vcl::Backend& backend = vcl::CurrentBackend();
  backend.Refresh();
  const UnicodeString title = Application != nullptr ? Application->Title : UnicodeString();
  const vcl::MessageBoxScope open({title, Msg});
  backend.MessageBox(title, Msg);
}

bool TOpenDialog::Execute() {
  vcl::Backend& backend = vcl::CurrentBackend();
  backend.Refresh();
  std::optional<UnicodeString> chosen;
  {
    const vcl::OpenDialogScope open;
    chosen = backend.ChooseFile(*this);
  }
  if (!chosen) return false;
  FileName = std::move(*chosen);
  return true;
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
