// The application, forms and event dispatch, driven as a user would.
#include "headless.h"
#include "headless_reset.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "probe_form.h"
#include "vcl.h"

namespace headless = vcl::headless;

namespace {

void ResetAll() {
  vcl::test::ResetHeadless();
  ProbeForm = nullptr;
  SecondForm = nullptr;
}

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
};

TEST_F(ApplicationTest, FirstCreatedFormIsTheMainForm) {
  Application->CreateForm(ProbeForm);
  Application->CreateForm(SecondForm);
  EXPECT_EQ(Application->MainForm(), ProbeForm);
  EXPECT_EQ(Application->Forms(), (std::vector<TForm*>{ProbeForm, SecondForm}));
  EXPECT_EQ(ProbeForm->Owner, Application);
}

class TSelfCheckingForm : public TForm {
 public:
  explicit TSelfCheckingForm(TComponent* Owner);
  bool global_was_set = false;
};
TSelfCheckingForm* SelfCheckingForm = nullptr;
TSelfCheckingForm::TSelfCheckingForm(TComponent* Owner) : TForm(Owner), global_was_set(SelfCheckingForm == this) {}

TEST_F(ApplicationTest, GlobalIsSetBeforeTheConstructorRuns) {
  Application->CreateForm(SelfCheckingForm);
  EXPECT_TRUE(SelfCheckingForm->global_was_set);
  SelfCheckingForm = nullptr;
}

class TFailingForm : public TForm {
 public:
  explicit TFailingForm(TComponent* Owner) : TForm(Owner) { throw Exception(u"cannot build"); }
};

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
  EXPECT_EQ(Application->Title, u"vcl_tests");
}

TEST_F(ApplicationTest, RunShowsTheMainFormOnly) {
  Application->CreateForm(ProbeForm);
  Application->CreateForm(SecondForm);
  Application->Run();
  EXPECT_TRUE(ProbeForm->Visible);
  EXPECT_TRUE(ProbeForm->HasBeenShown());
  EXPECT_FALSE(SecondForm->Visible);
  EXPECT_EQ(headless::FrontForm(), ProbeForm);
}

TEST_F(ApplicationTest, WithTheMainFormOnTheTaskBarTheOtherFormsBelongToIt) {
  Application->CreateForm(ProbeForm);
  Application->CreateForm(SecondForm);
  EXPECT_EQ(vcl::OwnerForm(*SecondForm), nullptr) << "the main form is not on the task bar";
  Application->MainFormOnTaskBar = true;
  EXPECT_EQ(vcl::OwnerForm(*SecondForm), ProbeForm);
  EXPECT_EQ(vcl::OwnerForm(*ProbeForm), nullptr);
}

// A form made outside CreateForm leaves the application without a main form.
TEST_F(ApplicationTest, WithoutAMainFormNoFormBelongsToAnother) {
  Application->MainFormOnTaskBar = true;
  const auto* lone = new TProbeForm(Application);
  ASSERT_EQ(Application->MainForm(), nullptr);
  EXPECT_EQ(vcl::OwnerForm(*lone), nullptr);
}

TEST_F(ApplicationTest, ResetDestroysTheFormsAndStartsAFreshApplication) {
  Application->CreateForm(ProbeForm);
  Application->Run();
  vcl::test::ResetHeadless();
  EXPECT_TRUE(Application->Forms().empty());
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_FALSE(Application->Terminated());
  EXPECT_EQ(headless::FrontForm(), nullptr);
}

// Both probe forms made, the main one shown and running.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    Application->Initialize();
    Application->CreateForm(ProbeForm);
    Application->CreateForm(SecondForm);
    Application->Run();
  }
  void TearDown() override { ResetAll(); }
};

struct ClickCase {
  const char* name;
  std::function<void(TProbeForm&)> prepare;
  int delivered;
};

void PrintTo(const ClickCase& click, std::ostream* out) { *out << click.name; }

class ClickDeliveryTest : public HeadlessTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickDeliveryTest, ReachesTheHandlerOnlyWhenTheUserCouldClick) {
  GetParam().prepare(*ProbeForm);
  headless::Click(*ProbeForm->Button1);
  EXPECT_EQ(ProbeForm->button_clicks, GetParam().delivered);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, ClickDeliveryTest,
    ::testing::Values(ClickCase{"AsLaidOut", [](TProbeForm&) {}, 1},
                      ClickCase{"DisabledButton", [](TProbeForm& f) { f.Button1->Enabled = false; }, 0},
                      ClickCase{"HiddenButton", [](TProbeForm& f) { f.Button1->Visible = false; }, 0},
                      ClickCase{"DisabledForm", [](TProbeForm& f) { f.Enabled = false; }, 0},
                      ClickCase{"HiddenForm", [](TProbeForm& f) { f.Hide(); }, 0}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(HeadlessTest, CheckBoxClickTogglesBeforeItsHandler) {
  headless::Click(*ProbeForm->CheckBox1);
  headless::Click(*ProbeForm->CheckBox1);
  EXPECT_EQ(ProbeForm->checked_at_click, (std::vector<bool>{true, false}));
}

TEST_F(HeadlessTest, DisabledCheckBoxCannotBeToggled) {
  ProbeForm->CheckBox1->Enabled = false;
  headless::Click(*ProbeForm->CheckBox1);
  vcl::UserToggled(*ProbeForm->CheckBox1, true);
  EXPECT_FALSE(ProbeForm->CheckBox1->Checked);
  EXPECT_TRUE(ProbeForm->checked_at_click.empty());
}

TEST_F(HeadlessTest, MenuItemIsPickedOnlyWhenEnabled) {
  headless::Pick(*ProbeForm->Howto1);
  ProbeForm->Howto1->Enabled = false;
  headless::Pick(*ProbeForm->Howto1);
  EXPECT_EQ(ProbeForm->howto_picks, 1);
}

TEST_F(HeadlessTest, TypingReplacesTheTextOnlyWhenEnabled) {
  ProbeForm->Edit1->Text = u"old";
  headless::Type(*ProbeForm->Edit1, u"new");
  EXPECT_EQ(ProbeForm->Edit1->Text, u"new");
  ProbeForm->Edit1->Enabled = false;
  headless::Type(*ProbeForm->Edit1, u"ignored");
  EXPECT_EQ(ProbeForm->Edit1->Text, u"new");
}

TEST_F(HeadlessTest, ShowOnAVisibleFormOnlyBringsItToTheFront) {
  SecondForm->Show();
  EXPECT_EQ(headless::FrontForm(), SecondForm);
  ProbeForm->Show();
  EXPECT_EQ(headless::FrontForm(), ProbeForm);
  EXPECT_EQ(headless::TimesMapped(*ProbeForm), 1);
  EXPECT_TRUE(SecondForm->Visible);
}

TEST_F(HeadlessTest, ClosingASecondaryFormHidesItAndKeepsWhatItShows) {
  SecondForm->Show();
  SecondForm->Edit1->Text = u"kept";
  SecondForm->CheckBox1->Checked = true;
  headless::CloseBox(*SecondForm);
  EXPECT_FALSE(SecondForm->Visible);
  EXPECT_EQ(headless::FrontForm(), ProbeForm);
  EXPECT_FALSE(Application->Terminated());
  SecondForm->Show();
  EXPECT_EQ(SecondForm->Edit1->Text, u"kept");
  EXPECT_TRUE(SecondForm->CheckBox1->Checked);
  EXPECT_EQ(headless::TimesMapped(*SecondForm), 2);
}

TEST_F(HeadlessTest, ClosingTheMainFormTerminates) {
  headless::CloseBox(*ProbeForm);
  EXPECT_EQ(ProbeForm->close_calls, 1);
  EXPECT_FALSE(ProbeForm->Visible);
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(HeadlessTest, CloseActionNoneKeepsTheFormOpen) {
  ProbeForm->close_action = caNone;
  headless::CloseBox(*ProbeForm);
  SecondForm->close_action = caNone;
  SecondForm->Show();
  SecondForm->Close();
  EXPECT_TRUE(ProbeForm->Visible);
  EXPECT_TRUE(SecondForm->Visible);
  EXPECT_FALSE(Application->Terminated());
}

TEST_F(HeadlessTest, DestroyingTheMainFormTerminates) {
  delete ProbeForm;
  ProbeForm = nullptr;
  EXPECT_EQ(Application->MainForm(), nullptr);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->Forms(), std::vector<TForm*>{SecondForm});
}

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

TEST_P(HandlerExceptionTest, IsShownByShowExceptionAndTheLoopGoesOn) {
  ProbeForm->on_button = GetParam().raise;
  headless::Click(*ProbeForm->Button1);
  const std::vector<headless::ShownMessage> expected{{u"vcl_tests", GetParam().shown}};
  EXPECT_EQ(headless::TakeMessages(), expected);
  headless::Pick(*ProbeForm->Howto1);
  EXPECT_EQ(ProbeForm->howto_picks, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, HandlerExceptionTest,
    ::testing::Values(ThrowCase{"Exception", [] { throw Exception(u"boom"); }, u"boom"},
                      ThrowCase{"DerivedException", [] { throw EDerived(u"derived \uFF01"); }, u"derived \uFF01"},
                      ThrowCase{"StdException", [] { throw std::runtime_error("bad \xC3\xBC"); }, u"bad \u00FC"},
                      ThrowCase{"AnythingElse", [] { throw 42; }, u""}),
    [](const ::testing::TestParamInfo<ThrowCase>& info) { return std::string(info.param.name); });

TEST_F(HeadlessTest, ShowExceptionKeepsAnEmptyMessageEmpty) {
  const Exception empty{UnicodeString()};
  Application->ShowException(&empty);
  const std::vector<headless::ShownMessage> expected{{u"vcl_tests", u""}};
  EXPECT_EQ(headless::TakeMessages(), expected);
}

class OpenDialogTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ProbeForm->OpenDialog1->FileName = u"/before.psr";
    ProbeForm->on_button = [this] { accepted = ProbeForm->OpenDialog1->Execute(); };
  }
  bool accepted = false;
};

TEST_F(OpenDialogTest, AcceptSetsTheFileName) {
  headless::AnswerOpenDialog(u"/data/chosen.psr");
  headless::Click(*ProbeForm->Button1);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(ProbeForm->OpenDialog1->FileName, u"/data/chosen.psr");
}

TEST_F(OpenDialogTest, CancelChangesNothing) {
  accepted = true;
  headless::CancelOpenDialog();
  headless::Click(*ProbeForm->Button1);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(ProbeForm->OpenDialog1->FileName, u"/before.psr");
}

TEST_F(OpenDialogTest, DialogWithNoAnswerQueuedFailsLoudly) {
  EXPECT_THROW(headless::Click(*ProbeForm->Button1), std::logic_error);
}

struct PatternCase {
  const char* filter;
  std::vector<UnicodeString> patterns;
};

void PrintTo(const PatternCase& filter, std::ostream* out) { *out << '"' << filter.filter << '"'; }

class OpenDialogPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(OpenDialogPatternTest, ComeFromTheFirstEntry) {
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
