// The application, forms and event dispatch, driven as a user would.
#include "headless.h"
#include "headless_reset.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "Sample.h"
#include "vcl.h"

namespace headless = vcl::headless;

namespace {

// Filled in by CreateForm in the same way as SampleForm. ResetAll nulls both after the reset
// destroys the forms, so no test inherits a pointer to a destroyed form.
TSampleForm* SecondForm = nullptr;

void ResetAll() {
  tarvelle::test::ResetHeadless();
  SampleForm = nullptr;
  SecondForm = nullptr;
}

class ApplicationTest : public ::testing::Test {
 protected:
  // Resetting both before and after each test keeps state left by a failed test from reaching the
  // next one.
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
};

// The main form is the first one CreateForm makes. Forms() lists the forms in creation order, and
// each form is owned by Application.
TEST_F(ApplicationTest, FirstCreatedFormIsTheMainForm) {
  Application->CreateForm(SampleForm);
  Application->CreateForm(SecondForm);
  EXPECT_EQ(Application->MainForm(), SampleForm);
  EXPECT_EQ(Application->Forms(), (std::vector<TForm*>{SampleForm, SecondForm}));
  EXPECT_EQ(SampleForm->Owner, Application);
}

// Records, from inside its own constructor, whether CreateForm had already stored the new object
// in the global SelfCheckingForm.
class TSelfCheckingForm : public TForm {
 public:
  explicit TSelfCheckingForm(TComponent* Owner);
  bool global_was_set = false;
};
TSelfCheckingForm* SelfCheckingForm = nullptr;
// The initializer compares the global with this before the body runs, so true means CreateForm
// assigned the pointer before it called the constructor.
TSelfCheckingForm::TSelfCheckingForm(TComponent* Owner) : TForm(Owner), global_was_set(SelfCheckingForm == this) {}

TEST_F(ApplicationTest, GlobalIsSetBeforeTheConstructorRuns) {
  Application->CreateForm(SelfCheckingForm);
  EXPECT_TRUE(SelfCheckingForm->global_was_set);
  // ResetAll does not know this global, so it is cleared here instead.
  SelfCheckingForm = nullptr;
}

class TFailingForm : public TForm {
 public:
  // Every construction throws, which exercises how CreateForm recovers from a failure.
  explicit TFailingForm(TComponent* Owner) : TForm(Owner) { throw Exception(u"cannot build"); }
};

// After the throw the variable stays null, and no form, component or main form is left registered
// with the application.
TEST_F(ApplicationTest, ConstructorThatThrowsLeavesTheGlobalNull) {
  TFailingForm* failing = nullptr;
  EXPECT_THROW(Application->CreateForm(failing), Exception);
  EXPECT_EQ(failing, nullptr);
  EXPECT_TRUE(Application->Forms().empty());
  EXPECT_TRUE(Application->Components().empty());
  EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(ApplicationTest, InitializeTitlesTheApplicationWithTheExecutableName) {
  Application->Initialize();
  // vcl_tests is the name of the test executable, and Initialize takes the title from it.
  EXPECT_EQ(Application->Title, u"vcl_tests");
}

TEST_F(ApplicationTest, RunShowsTheMainFormOnly) {
  Application->CreateForm(SampleForm);
  Application->CreateForm(SecondForm);
  SampleForm->Hide();  // the layout showed both
  SecondForm->Hide();
  // Run shows only the main form, even though both forms were hidden beforehand.
  Application->Run();
  EXPECT_TRUE(SampleForm->Visible);
  EXPECT_TRUE(SampleForm->HasBeenShown());
  EXPECT_FALSE(SecondForm->Visible);
  EXPECT_EQ(headless::FrontForm(), SampleForm);
}

TEST_F(ApplicationTest, WithTheMainFormOnTheTaskBarTheOtherFormsBelongToIt) {
  Application->CreateForm(SampleForm);
  Application->CreateForm(SecondForm);
  EXPECT_EQ(vcl::OwnerForm(*SecondForm), nullptr) << "the main form is not on the task bar";
  Application->MainFormOnTaskBar = true;
  EXPECT_EQ(vcl::OwnerForm(*SecondForm), SampleForm);
  EXPECT_EQ(vcl::OwnerForm(*SampleForm), nullptr);
}

// A form made outside CreateForm leaves the application without a main form.
TEST_F(ApplicationTest, WithoutAMainFormNoFormBelongsToAnother) {
  Application->MainFormOnTaskBar = true;
  const auto* lone = new TSampleForm(Application);
  ASSERT_EQ(Application->MainForm(), nullptr);
  EXPECT_EQ(vcl::OwnerForm(*lone), nullptr);
}

TEST_F(ApplicationTest, ResetDestroysTheFormsAndStartsAFreshApplication) {
  Application->CreateForm(SampleForm);
  Application->Run();
  // Resetting also clears the terminated state left behind by Run.
  tarvelle::test::ResetHeadless();
  EXPECT_TRUE(Application->Forms().empty());
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_FALSE(Application->Terminated());
  EXPECT_EQ(headless::FrontForm(), nullptr);
}

// Two sample forms made, the main one shown and running, the other hidden.
class HeadlessTest : public ::testing::Test {
 protected:
  // Initialize runs first so that the title, which every recorded message carries, is vcl_tests.
  // SecondForm is hidden before Run, so only SampleForm is visible when each test starts.
  void SetUp() override {
    ResetAll();
    Application->Initialize();
    Application->CreateForm(SampleForm);
    Application->CreateForm(SecondForm);
    SecondForm->Hide();  // the layout shows it when made
    Application->Run();
  }
  void TearDown() override { ResetAll(); }
};

// prepare changes the form before the click, and delivered is how many times the button handler
// must have run afterwards.
struct ClickCase {
  const char* name;
  std::function<void(TSampleForm&)> prepare;
  int delivered;
};

// Gives gtest a readable name for each parameter in its failure output.
void PrintTo(const ClickCase& click, std::ostream* out) { *out << click.name; }

class ClickDeliveryTest : public HeadlessTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickDeliveryTest, ReachesTheHandlerOnlyWhenTheUserCouldClick) {
  GetParam().prepare(*SampleForm);
  headless::Click(*SampleForm->Button1);
  EXPECT_EQ(SampleForm->button_clicks, GetParam().delivered);
}

// Only the unchanged layout lets the click through. Disabling or hiding either the button or the
// whole form blocks it.
INSTANTIATE_TEST_SUITE_P(
    Controls, ClickDeliveryTest,
    ::testing::Values(ClickCase{"AsLaidOut", [](TSampleForm&) {}, 1},
                      ClickCase{"DisabledButton", [](TSampleForm& f) { f.Button1->Enabled = false; }, 0},
                      ClickCase{"HiddenButton", [](TSampleForm& f) { f.Button1->Visible = false; }, 0},
                      ClickCase{"DisabledForm", [](TSampleForm& f) { f.Enabled = false; }, 0},
                      ClickCase{"HiddenForm", [](TSampleForm& f) { f.Hide(); }, 0}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

// The layout starts with the box ticked, so the first click unticks it and the handler sees false,
// and the second click ticks it again, so the handler sees true.
TEST_F(HeadlessTest, CheckBoxClickTogglesBeforeItsHandler) {
  headless::Click(*SampleForm->CheckBox1);
  headless::Click(*SampleForm->CheckBox1);
  EXPECT_EQ(SampleForm->checked_at_click, (std::vector<bool>{false, true}));  // the layout ticks it
}

TEST_F(HeadlessTest, DisabledCheckBoxCannotBeToggled) {
  SampleForm->CheckBox1->Enabled = false;
  headless::Click(*SampleForm->CheckBox1);
  // Even a direct user toggle to unticked is ignored while the box is disabled.
  vcl::UserToggled(*SampleForm->CheckBox1, false);
  EXPECT_TRUE(SampleForm->CheckBox1->Checked);
  EXPECT_TRUE(SampleForm->checked_at_click.empty());
}

// The single pick that got through shows kHowtoText in a message box titled with the application
// title.
TEST_F(HeadlessTest, MenuItemIsPickedOnlyWhenEnabled) {
  headless::Pick(*SampleForm->Howto1);
  SampleForm->Howto1->Enabled = false;
  headless::Pick(*SampleForm->Howto1);
  EXPECT_EQ(SampleForm->howto_picks, 1);
  const std::vector<headless::ShownMessage> expected{{u"vcl_tests", kHowtoText}};
  EXPECT_EQ(headless::TakeMessages(), expected);
}

TEST_F(HeadlessTest, TypingReplacesTheTextOnlyWhenEnabled) {
  SampleForm->Edit1->Text = u"old";
  headless::Type(*SampleForm->Edit1, u"new");
  EXPECT_EQ(SampleForm->Edit1->Text, u"new");
  SampleForm->Edit1->Enabled = false;
  headless::Type(*SampleForm->Edit1, u"ignored");
  EXPECT_EQ(SampleForm->Edit1->Text, u"new");
}

// Showing an already visible form only raises it, so TimesMapped stays at the one mapping that Run
// made.
TEST_F(HeadlessTest, ShowOnAVisibleFormOnlyBringsItToTheFront) {
  SecondForm->Show();
  EXPECT_EQ(headless::FrontForm(), SecondForm);
  SampleForm->Show();
  EXPECT_EQ(headless::FrontForm(), SampleForm);
  EXPECT_EQ(headless::TimesMapped(*SampleForm), 1);
  EXPECT_TRUE(SecondForm->Visible);
}

// Closing a secondary form hides it without destroying it, so its edit text and check state
// survive until it is shown again.
TEST_F(HeadlessTest, ClosingASecondaryFormHidesItAndKeepsWhatItShows) {
  SecondForm->Show();
  SecondForm->Edit1->Text = u"kept";
  SecondForm->CheckBox1->Checked = false;
  headless::CloseBox(*SecondForm);
  EXPECT_FALSE(SecondForm->Visible);
  EXPECT_EQ(headless::FrontForm(), SampleForm);
  EXPECT_FALSE(Application->Terminated());
  SecondForm->Show();
  EXPECT_EQ(SecondForm->Edit1->Text, u"kept");
  EXPECT_FALSE(SecondForm->CheckBox1->Checked);
  EXPECT_EQ(headless::TimesMapped(*SecondForm), 3);  // made, shown, shown again
}

TEST_F(HeadlessTest, ClosingTheMainFormTerminates) {
  headless::CloseBox(*SampleForm);
  EXPECT_EQ(SampleForm->close_calls, 1);
  EXPECT_FALSE(SampleForm->Visible);
  EXPECT_TRUE(Application->Terminated());
}

// caNone holds for both the close box and a Close() call, on the main form as well as on a
// secondary one.
TEST_F(HeadlessTest, CloseActionNoneKeepsTheFormOpen) {
  SampleForm->close_action = caNone;
  headless::CloseBox(*SampleForm);
  SecondForm->close_action = caNone;
  SecondForm->Show();
  SecondForm->Close();
  EXPECT_TRUE(SampleForm->Visible);
  EXPECT_TRUE(SecondForm->Visible);
  EXPECT_FALSE(Application->Terminated());
}

// Destroying the main form clears MainForm, terminates the application and removes the form from
// Forms().
TEST_F(HeadlessTest, DestroyingTheMainFormTerminates) {
  delete SampleForm;
  SampleForm = nullptr;
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->Forms(), std::vector<TForm*>{SecondForm});
}

// The OnMessageBox callback sees each text while its box is open, even an empty one. TakeMessages
// returns the recorded messages in order and empties the record, so MessagesShown is empty
// afterwards.
TEST_F(HeadlessTest, MessageBoxesAreRecordedInOrderWithTheTitle) {
  std::vector<UnicodeString> open_texts;
  headless::OnMessageBox([&](const UnicodeString& text) { open_texts.push_back(text); });
  ShowMessage(u"first");
  ShowMessage(u"");
  const std::vector<headless::ShownMessage> expected{{u"vcl_tests", u"first"}, {u"vcl_tests", u""}};
  EXPECT_EQ(open_texts, (std::vector<UnicodeString>{u"first", u""}));
  EXPECT_EQ(headless::TakeMessages(), expected);
  EXPECT_TRUE(headless::MessagesShown().empty());
}

// Checks that the message of an Exception subclass is shown unchanged.
class EDerived : public Exception {
 public:
  using Exception::Exception;
};

struct ThrowCase {
  const char* name;
  std::function<void()> raise;
  std::u16string shown;
};

void PrintTo(const ThrowCase& thrown, std::ostream* out) { *out << thrown.name; }

class HandlerExceptionTest : public HeadlessTest, public ::testing::WithParamInterface<ThrowCase> {};

// After the handler throws, the next pick is still handled, which shows that the exception did not
// end the event loop.
TEST_P(HandlerExceptionTest, IsShownByShowExceptionAndTheLoopGoesOn) {
  SampleForm->on_button = GetParam().raise;
  headless::Click(*SampleForm->Button1);
  const std::vector<headless::ShownMessage> expected{{u"vcl_tests", GetParam().shown}};
  EXPECT_EQ(headless::TakeMessages(), expected);
  headless::Pick(*SampleForm->Howto1);
  EXPECT_EQ(SampleForm->howto_picks, 1);
}

// The what() text of a std exception is read as UTF-8, so the bytes C3 BC become U+00FC. A thrown
// value that is not an exception is shown with empty text.
INSTANTIATE_TEST_SUITE_P(
    Handlers, HandlerExceptionTest,
    ::testing::Values(ThrowCase{"Exception", [] { throw Exception(u"boom"); }, u"boom"},
                      ThrowCase{"DerivedException", [] { throw EDerived(u"derived \uFF01"); }, u"derived \uFF01"},
                      ThrowCase{"StdException", [] { throw std::runtime_error("bad \xC3\xBC"); }, u"bad \u00FC"},
                      ThrowCase{"AnythingElse", [] { throw 42; }, u""}),
    [](const ::testing::TestParamInfo<ThrowCase>& info) { return std::string(info.param.name); });

// An empty message stays empty and is not replaced by any default text.
TEST_F(HeadlessTest, ShowExceptionKeepsAnEmptyMessageEmpty) {
  const Exception empty{UnicodeString()};
  Application->ShowException(&empty);
  const std::vector<headless::ShownMessage> expected{{u"vcl_tests", u""}};
  EXPECT_EQ(headless::TakeMessages(), expected);
}

// The button handler runs the dialog and records its result. FileName is preset so that the tests
// can tell whether Execute changed it.
class OpenDialogTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    SampleForm->OpenDialog1->FileName = u"/before.psr";
    SampleForm->on_button = [this] { accepted = SampleForm->OpenDialog1->Execute(); };
  }
  bool accepted = false;
};

TEST_F(OpenDialogTest, AcceptSetsTheFileName) {
  // The answer is queued before the click, because Execute consumes it while the handler runs.
  headless::AnswerOpenDialog(u"/data/chosen.psr");
  headless::Click(*SampleForm->Button1);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(SampleForm->OpenDialog1->FileName, u"/data/chosen.psr");
}

TEST_F(OpenDialogTest, CancelChangesNothing) {
  // accepted is preset to true so that reading false afterwards proves Execute returned false.
  accepted = true;
  headless::CancelOpenDialog();
  headless::Click(*SampleForm->Button1);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(SampleForm->OpenDialog1->FileName, u"/before.psr");
}

TEST_F(OpenDialogTest, DialogWithNoAnswerQueuedFailsLoudly) {
  // With no answer queued, Execute throws std::logic_error. Unlike the runtime_error in
  // HandlerExceptionTest, this error escapes Click instead of being shown.
  EXPECT_THROW(headless::Click(*SampleForm->Button1), std::logic_error);
}

struct PatternCase {
  const char* filter;
  std::vector<UnicodeString> patterns;
};

void PrintTo(const PatternCase& filter, std::ostream* out) { *out << '"' << filter.filter << '"'; }

class OpenDialogPatternTest : public ::testing::TestWithParam<PatternCase> {};

// The patterns come from the second field of the filter, split at semicolons with empty pieces
// dropped. For example, Layouts|*.dfm;*.txt|All|*.* gives *.dfm and *.txt, a trailing semicolon
// adds nothing, and a filter without a bar gives none.
TEST_P(OpenDialogPatternTest, ComeFromTheFirstEntry) {
  // A null owner makes the dialog a stand-alone stack object that belongs to no form.
  TOpenDialog dialog(nullptr);
  dialog.Filter = ansi::FromUtf8(GetParam().filter);
  EXPECT_EQ(dialog.Patterns(), GetParam().patterns);
}

INSTANTIATE_TEST_SUITE_P(Filters, OpenDialogPatternTest,
                         ::testing::Values(PatternCase{"*.psr|*.psr", {u"*.psr"}},
                                           PatternCase{"Layouts|*.dfm;*.txt|All|*.*", {u"*.dfm", u"*.txt"}},
                                           PatternCase{"Text|*.txt;", {u"*.txt"}}, PatternCase{"No patterns", {}},
                                           PatternCase{"", {}}));

}  // namespace
