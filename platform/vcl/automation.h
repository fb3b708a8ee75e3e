// The automation file: what the windows show, as JSON, for end-to-end tests
// that drive the real windows and cannot look into the process.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "vcl.h"

namespace vcl::automation {

// The state file's text for the model as it is now.
std::string StateJson();

// Rewrites the file VCL_STATE_FILE names, atomically, at every change of the
// model; nothing when the variable is unset or empty.
std::unique_ptr<ModelObserver> StateFileObserver();

// While one lives, a message box with this title and text is open.
class MessageBoxScope {
 public:
  MessageBoxScope(const UnicodeString& title, const UnicodeString& text);
  ~MessageBoxScope();
  MessageBoxScope(const MessageBoxScope&) = delete;
  MessageBoxScope& operator=(const MessageBoxScope&) = delete;

 private:
  struct Box {
    UnicodeString title;
    UnicodeString text;
  };
  friend std::string StateJson();
  static std::optional<Box>& Current();
  std::optional<Box> outer_;  // a box open before this one, shown again after it
};

// While one lives, the open dialog is up.
class OpenDialogScope {
 public:
  OpenDialogScope();
  ~OpenDialogScope();
  OpenDialogScope(const OpenDialogScope&) = delete;
  OpenDialogScope& operator=(const OpenDialogScope&) = delete;

 private:
  friend std::string StateJson();
  static bool& Open();
  bool outer_;
};

}  // namespace vcl::automation
