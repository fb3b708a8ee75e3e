// The open dialog and the message box.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "ansi.h"
#include "classes.h"

class TOpenDialog : public TComponent {
 public:
  using TComponent::TComponent;
  std::string_view ClassName() const override { return "TOpenDialog"; }

  // Modal. True when the user accepted a file; FileName then holds its full path.
  bool Execute();
  // The patterns of the first entry of Filter ("description|pattern;pattern|...").
  std::vector<UnicodeString> Patterns() const;

  UnicodeString Filter;
  UnicodeString FileName;
  UnicodeString Title;  // empty: the system's own title
};

// Modal message box with the text and one OK button, titled Application->Title.
void ShowMessage(const UnicodeString& Msg);

namespace vcl {

struct MessageBoxText {
  UnicodeString title;
  UnicodeString text;
};

// The message box open now: the last opened when one opened over another.
const std::optional<MessageBoxText>& OpenMessageBox();
// Whether the open dialog is up now.
bool OpenDialogShown();

}  // namespace vcl
