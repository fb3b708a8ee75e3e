// The headless backend and a driver that acts as the user, for tests. Nothing
// is drawn; the model is the screen. Events go through the same dispatch as
// real input, so what a user could not reach is not delivered.
//
// Application->Run() shows the main form and returns at once: RunLoop()
// does not wait, the test drives the events afterwards.
#pragma once

#include <functional>
#include <vector>

#include "backend.h"
#include "vcl.h"

namespace vcl::headless {

// A click on the control, a check box's included.
void Click(TControl& control);
// Choosing the menu item.
void Pick(TMenuItem& item);
// Replacing the edit box's whole text, as typing over it would.
void Type(TEdit& edit, const UnicodeString& text);
// The close box in the form's title bar.
void CloseBox(TForm& form);

// The answer for the next open dialog: accept this path, or cancel. A dialog
// with no answer queued throws std::logic_error from inside the handler,
// and again from the driver call that caused it, so the test fails.
void AnswerOpenDialog(const UnicodeString& path);
void CancelOpenDialog();

struct ShownMessage {
  UnicodeString title;
  UnicodeString text;
  bool operator==(const ShownMessage&) const = default;
};
// The message boxes shown since the last Forget() or TakeMessages(), in order.
const std::vector<ShownMessage>& MessagesShown();
std::vector<ShownMessage> TakeMessages();
// Called with the text while each message box is open, before the user dismisses it.
void OnMessageBox(std::function<void(const UnicodeString& text)> hook);

// The next form shown calls raise instead, which throws: a start-up that fails.
void FailNextShow(std::function<void()> raise);

// The visible form in front of the others, or nullptr.
TForm* FrontForm();
// How often the form went from hidden to shown; raising a visible one does not count.
int TimesMapped(const TForm& form);

// Forgets all the above: the messages, the queued answers, what was mapped.
void Forget();

}  // namespace vcl::headless
