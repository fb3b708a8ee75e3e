/*
 * Routes user actions from a backend into the model. Each dispatcher checks that the target can
 * take input, then runs the handler so that an escaping exception is shown rather than propagated.
 * It then refreshes the backend from the model and signals the change. ShowCurrentException
 * rethrows, so it must be called inside a catch block.
 */
#include <exception>

#include "backend.h"

namespace vcl {
namespace {

// What the user can reach: an enabled, visible control on an enabled, visible form.
bool TakesInput(const TControl& control) {
  const TForm* form = control.ParentForm();
  return control.Enabled && control.Visible && form != nullptr && form->Enabled && form->Visible;
}

bool TakesInput(const TMenuItem& item) {
  const auto* form = dynamic_cast<const TForm*>(item.Owner);
  return item.Enabled && form != nullptr && form->Enabled && form->Visible;
}

// An exception that escapes a handler ends the event, not the program.
template <class Handler>
void RunHandler(Handler handler) {
  try {
    handler();
  } catch (...) {
    ShowCurrentException();
  }
}

void Mirror() {
  CurrentBackend().Refresh();
  ModelChanged();
}

void Notify(const TNotifyEvent& handler, TObject* sender) {
  if (handler) handler(sender);
}

}  // namespace

void ShowCurrentException() {
  try {
    // Rethrowing the active exception lets each catch pick its type: a std::exception's UTF-8
    // message is converted, and anything else is shown with empty text.
    throw;
  } catch (const Exception& exception) {
    Application->ShowException(&exception);
  } catch (const std::exception& exception) {
    const Exception shown(ansi::FromUtf8(exception.what()));
    Application->ShowException(&shown);
  } catch (...) {
    const Exception shown{UnicodeString()};
    Application->ShowException(&shown);
  }
}

void DispatchClick(TControl& control) {
  if (TakesInput(control)) {
    RunHandler([&control] {
      // The check box flips before OnClick runs, so the handler sees the new state.
      if (auto* box = dynamic_cast<TCheckBox*>(&control)) box->Checked = !box->Checked;
      Notify(control.OnClick, &control);
    });
  }
  Mirror();
}

void DispatchMenu(TMenuItem& item) {
  if (TakesInput(item)) RunHandler([&item] { Notify(item.OnClick, &item); });
  Mirror();
}

void DispatchClose(TForm& form) {
  RunHandler([&form] { form.Close(); });
  Mirror();
}

void UserEdited(TEdit& edit, const UnicodeString& text) {
  // Input to a disabled or hidden edit is dropped, and Mirror still refreshes the backend from the
  // unchanged model.
  if (TakesInput(edit)) edit.Text = text;
  Mirror();
}

void UserToggled(TCheckBox& box, bool checked) {
  if (TakesInput(box) && box.Checked != checked) {
    RunHandler([&box, checked] {
      box.Checked = checked;
      Notify(box.OnClick, &box);
    });
  }
  Mirror();
}

}  // namespace vcl
