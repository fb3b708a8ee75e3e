// The seam between the window model and what shows it. Exactly one backend
// is linked into a program (see CMakeLists.txt): fltk/ for the application,
// headless/ for tests, win32/ for the Windows build. Each defines
// CurrentBackend().
#pragma once

#include <optional>
#include <vector>

#include "vcl.h"

namespace vcl {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Creates the native window on first show, maps it and raises it.
  virtual void ShowForm(TForm& form) = 0;
  virtual void HideForm(TForm& form) = 0;
  // The form is being destroyed; drop what the backend holds for it.
  virtual void FormDestroyed(TForm& form) = 0;
  // The program is ending and its forms are freed next. A backend whose
  // windows the system takes with the process may leave them be.
  virtual void ProgramEnding() {}
  // Copies the model of every form onto the screen.
  virtual void Refresh() = 0;
  // Runs the message loop until Quit().
  virtual void RunLoop() = 0;
  virtual void Quit() = 0;
  // Modal: returns when the user dismisses the box with OK.
  virtual void MessageBox(const UnicodeString& title, const UnicodeString& text) = 0;
  // Modal: the accepted full path, or nothing when the user cancelled.
  virtual std::optional<UnicodeString> ChooseFile(const TOpenDialog& dialog) = 0;
  // Where the form's client area is on the screen, and a menu-bar entry.
  virtual ScreenRect ClientRect(const TForm& form) const = 0;
  virtual std::optional<ScreenRect> MenuRect(const TMenuItem& menu) const = 0;
};

Backend& CurrentBackend();

// The form whose window owns this form's window: with the main form on the
// task bar, every other form belongs to it. Nothing for the main form itself,
// or while there is no main form.
TForm* OwnerForm(const TForm& form);

// The controls as the keyboard focus moves through them in both native
// toolkits, which follow creation order: tab stops first, by TabOrder, then
// the rest, each group in layout order.
std::vector<TControl*> InTabOrder(std::vector<TControl*> controls);

// What backends call when the user acts. Each runs the handler, if the
// control may take the event, catching what escapes it, then mirrors the
// model and tells its observers.
void DispatchClick(TControl& control);
void DispatchMenu(TMenuItem& item);
void DispatchClose(TForm& form);
// What the windows show, or where, has changed: a form was shown or hidden or
// moved, an event was handled, a modal box opened or closed. Every such change
// ends here, which tells the application's observers (TApplication::AddObserver).
void ModelChanged();
// Inside a catch block: shows what was thrown as ShowException does, an
// Exception with its message, anything else with what() or nothing.
void ShowCurrentException();
// The user changed an edit box's text or a check box's state.
void UserEdited(TEdit& edit, const UnicodeString& text);
void UserToggled(TCheckBox& box, bool checked);

}  // namespace vcl
