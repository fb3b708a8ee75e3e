/*
 * Keeps forms, message boxes and open-dialog answers in memory in place of a screen, and lets
 * tests act as the user through the same dispatch calls real input uses. One backend object, made
 * on first use, is what CurrentBackend returns, and the driver functions read and change its
 * fields directly. Each user action runs inside AsUser, which notices an open dialog that had no
 * queued answer even when a handler caught the exception.
 */
#include "headless.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vcl::headless {
namespace {

class HeadlessBackend final : public Backend {
 public:
  void ShowForm(TForm& form) override {
    // Cleared before it is called, so a raise that throws fails only this one showing, and the
    // form is neither counted nor stacked.
    if (fail_next_show_) std::exchange(fail_next_show_, {})();
    const auto found = std::find(stack_.begin(), stack_.end(), &form);
    // A form not in the stack counts one more mapping; one already there only moves to the back,
    // which is the front of the screen.
    if (found == stack_.end()) {
      ++mapped_[&form];
    } else {
      stack_.erase(found);
    }
    stack_.push_back(&form);
  }

  void HideForm(TForm& form) override { std::erase(stack_, &form); }

  void FormDestroyed(TForm& form) override {
    std::erase(stack_, &form);
    mapped_.erase(&form);
  }

  void Refresh() override {}
  void RunLoop() override {}
  void Quit() override {}

  void MessageBox(const UnicodeString& title, const UnicodeString& text) override {
    messages_.push_back({title, text});
    if (hook_) hook_(text);
  }

  std::optional<UnicodeString> ChooseFile(const TOpenDialog&) override {
    // The flag lets AsUser fail the test even when the handler caught this exception.
    if (answers_.empty()) {
      unanswered_dialog_ = true;
      throw std::logic_error("an open dialog was shown with no answer queued");
    }
    std::optional<UnicodeString> answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
  }

  ScreenRect ClientRect(const TForm& form) const override {
    return {form.Left, form.Top, form.ClientWidth, form.ClientHeight};
  }

  // The bar's menus side by side above the client area, each 40 × 25.
  std::optional<ScreenRect> MenuRect(const TMenuItem& menu) const override {
    const auto* form = dynamic_cast<const TForm*>(menu.Owner);
    // Only menus owned by a form whose menu bar lists them have a place; others give nullopt.
    if (form == nullptr || form->Menu == nullptr) return std::nullopt;
    const auto& bar = form->Menu->Items;
    const auto found = std::find(bar.begin(), bar.end(), &menu);
    if (found == bar.end()) return std::nullopt;
    const int index = static_cast<int>(found - bar.begin());
    // For example, the third menu of a form at (100, 50) gets x = 100 + 40 × 2 = 180, y = 50 − 25
    // = 25, and size 40 × 25.
    return ScreenRect{form->Left + kMenuWidth * index, form->Top - kMenuHeight, kMenuWidth, kMenuHeight};
  }

  // Runs what the user does; throws if it met an open dialog with no answer.
  template <class Act>
  void AsUser(Act act) {
    // Cleared first, so a miss from an earlier action is not charged to this one.
    unanswered_dialog_ = false;
    act();
    if (std::exchange(unanswered_dialog_, false)) {
      throw std::logic_error("an open dialog was shown with no answer queued");
    }
  }

  // Replaces every field with a fresh backend's, the message hook and a pending failure included.
  void Forget() { *this = HeadlessBackend(); }

  std::vector<TForm*> stack_;  // visible forms, the front one last
  std::map<const TForm*, int> mapped_;
  std::vector<ShownMessage> messages_;
  std::function<void(const UnicodeString&)> hook_;
  std::function<void()> fail_next_show_;
  std::deque<std::optional<UnicodeString>> answers_;
  bool unanswered_dialog_ = false;

 private:
  static constexpr int kMenuWidth = 40;
  static constexpr int kMenuHeight = 25;
};

HeadlessBackend& Headless() {
  static HeadlessBackend backend;
  return backend;
}

}  // namespace

void Click(TControl& control) {
  Headless().AsUser([&] { DispatchClick(control); });
}

void Pick(TMenuItem& item) {
  Headless().AsUser([&] { DispatchMenu(item); });
}

void Type(TEdit& edit, const UnicodeString& text) {
  Headless().AsUser([&] { UserEdited(edit, text); });
}

void CloseBox(TForm& form) {
  Headless().AsUser([&] { DispatchClose(form); });
}

void AnswerOpenDialog(const UnicodeString& path) { Headless().answers_.emplace_back(path); }

void CancelOpenDialog() { Headless().answers_.emplace_back(std::nullopt); }

const std::vector<ShownMessage>& MessagesShown() { return Headless().messages_; }

std::vector<ShownMessage> TakeMessages() { return std::exchange(Headless().messages_, {}); }

void OnMessageBox(std::function<void(const UnicodeString& text)> hook) { Headless().hook_ = std::move(hook); }

void FailNextShow(std::function<void()> raise) { Headless().fail_next_show_ = std::move(raise); }

TForm* FrontForm() {
  const auto& stack = Headless().stack_;
  return stack.empty() ? nullptr : stack.back();
}

int TimesMapped(const TForm& form) {
  const auto found = Headless().mapped_.find(&form);
  // Zero for a form never shown, and for a destroyed one, whose count FormDestroyed erased.
  return found == Headless().mapped_.end() ? 0 : found->second;
}

void Forget() { Headless().Forget(); }

}  // namespace vcl::headless

// Every call through CurrentBackend reaches the one headless backend.
vcl::Backend& vcl::CurrentBackend() { return headless::Headless(); }
