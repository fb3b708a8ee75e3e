// The entry point, compiled from ui/main.cpp under another name.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Unit1.h"
#include "Unit3.h"
#include "ansi.h"
#include "fake_engine.h"
#include "headless.h"
#include "headless_program.h"

// The program's entry function, which each test calls directly; even a start-up that raises an
// exception is expected to return 0.
int tarvelle_main();

namespace {

namespace headless = vcl::headless;

class StartupTest : public testing::Test {
 protected:
  // Each test starts on a reset headless layer, and TearDown ends the headless program that the
  // test started.
  void SetUp() override { tarvelle::test::ResetHeadless(); }
  void TearDown() override { tarvelle::test::EndHeadlessProgram(); }

  // Its recorded calls must stay empty through the whole start-up.
  FakeEngine fake;
};

TEST_F(StartupTest, ShowsTheMainWindowWithTheDialogHidden) {
  EXPECT_EQ(tarvelle_main(), 0);
  ASSERT_NE(Form1, nullptr);
  ASSERT_NE(Form3, nullptr);
  EXPECT_EQ(Application->MainForm(), Form1);
  EXPECT_TRUE(Application->MainFormOnTaskBar);
  EXPECT_TRUE(Form1->Visible);
  EXPECT_FALSE(Form3->Visible);
  // The title is expected to follow the test binary's name, not a fixed text.
  EXPECT_EQ(ansi::ToUtf8(Application->Title), "ui_startup_tests") << "the executable's name";
  EXPECT_TRUE(headless::TakeMessages().empty());
  EXPECT_TRUE(fake.calls.empty()) << "start-up touches no device";
}

struct Failure {
  const char* name;
  std::function<void()> raise;
  std::string shown;
};

class StartupFailureTest : public StartupTest, public testing::WithParamInterface<Failure> {};

TEST_P(StartupFailureTest, IsShownInTheExceptionBoxAndStillReturnsZero) {
  // The next show of a form throws this failure, and start-up must then put up exactly one box
  // with the expected text.
  headless::FailNextShow(GetParam().raise);
  EXPECT_EQ(tarvelle_main(), 0);
  const std::vector<headless::ShownMessage> shown = headless::TakeMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(ansi::ToUtf8(shown[0].text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, StartupFailureTest,
    testing::Values(Failure{"WindowLibraryException", [] { throw Exception(u"No device library"); },
                            "No device library"},
                    Failure{"DerivedException", [] {
                              // A subclass of Exception, to check that its message reaches the box
                              // just as the base class's does.
                              struct EWindow : Exception {
                                using Exception::Exception;
                              };
                              throw EWindow(u"Cannot create window");
                            },
                            "Cannot create window"},
                    Failure{"StandardException", [] { throw std::runtime_error("out of handles"); }, ""},
                    Failure{"AnythingElse", [] { throw 42; }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
