// The forms against the real simulated library: a headset plugged in with
// testengine-sim, in a device folder of the test's own.
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Unit1.h"
#include "Unit3.h"
#include "ansi.h"
#include "headless.h"

namespace {

namespace headless = vcl::headless;

std::string Utf8(const UnicodeString& text) { return ansi::ToUtf8(text); }

class LibraryRoadTest : public testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::temp_directory_path() / ("tarvelle-road-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_);
    setenv("TESTENGINE_HOME", home_.c_str(), 1);
    headless::Reset();
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->CreateForm(Form3);
    Form1->Show();
  }
  void TearDown() override {
    headless::Reset();
    Form1 = nullptr;
    Form3 = nullptr;
    std::filesystem::remove_all(home_);
    unsetenv("LC_NUMERIC");
  }

  // Runs testengine-sim with the arguments and returns what it printed.
  static std::string Sim(const std::string& arguments) {
    const std::string command = std::string(TESTENGINE_SIM) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    std::array<char, 512> chunk{};
    while (size_t read = fread(chunk.data(), 1, chunk.size(), pipe)) output.append(chunk.data(), read);
    EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0) << command << "\n" << output;
    return output;
  }

 private:
  std::filesystem::path home_;
};

TEST_F(LibraryRoadTest, OpenConnectMergeRenamesTheHeadset) {
  Sim("plug");
  headless::AnswerOpenDialog(ansi::FromUtf8(TARVELLE_EXAMPLES "/headset.psr"));
  headless::Click(*Form1->Button2);
  headless::Click(*Form1->Button1);
  EXPECT_EQ(Utf8(Form1->StatusBar1->SimpleText), " Device connected");
  headless::Click(*Form1->Button3);
  EXPECT_EQ(Utf8(Form1->StatusBar1->SimpleText), "Merge succeed\xef\xbc\x81");
  EXPECT_EQ(Form1->Link.DeviceName(), "Tarvelle Demo");
  EXPECT_TRUE(headless::TakeMessages().empty());
  const std::string shown = Sim("show");
  EXPECT_NE(shown.find("Tarvelle Demo"), std::string::npos) << shown;
}

TEST_F(LibraryRoadTest, ABrokenFileFailsAndTheHeadsetKeepsItsName) {
  Sim("plug");
  headless::AnswerOpenDialog(ansi::FromUtf8(TARVELLE_EXAMPLES "/broken.psr"));
  headless::Click(*Form1->Button2);
  headless::Click(*Form1->Button1);
  headless::Click(*Form1->Button3);
  EXPECT_EQ(Utf8(Form1->StatusBar1->SimpleText), "Merge failed\xef\xbc\x81");
  EXPECT_NE(Sim("show").find("Tarvelle BT"), std::string::npos);
}

TEST_F(LibraryRoadTest, ConnectWithoutAHeadsetFails) {
  headless::AnswerOpenDialog(ansi::FromUtf8(TARVELLE_EXAMPLES "/headset.psr"));
  headless::Click(*Form1->Button2);
  headless::Click(*Form1->Button1);
  EXPECT_EQ(Utf8(Form1->StatusBar1->SimpleText), "No Connection error: ");
  EXPECT_TRUE(Form1->Button1->Enabled);
}

struct GainLocale {
  const char* label;
  const char* numeric_locale;
  const char* gain;
};

class ReadInfoRoadTest : public LibraryRoadTest, public testing::WithParamInterface<GainLocale> {};

TEST_P(ReadInfoRoadTest, TheDialogShowsWhatThePluggedHeadsetHolds) {
  if (GetParam().numeric_locale != nullptr) {
    const locale_t numeric = newlocale(LC_NUMERIC_MASK, GetParam().numeric_locale, static_cast<locale_t>(0));
    ASSERT_NE(numeric, static_cast<locale_t>(0)) << "scripts/install-deps.sh generates this locale";
    freelocale(numeric);
    unsetenv("LC_ALL");  // it would win over LC_NUMERIC
    setenv("LC_NUMERIC", GetParam().numeric_locale, 1);
  }
  Sim("plug --name \"Bench 7\" --bdaddr 0012:AB:5A0007 --gain 0xD6 --preamp on");
  headless::Pick(*Form1->ReadInfo1);
  EXPECT_TRUE(headless::TakeMessages().empty());
  ASSERT_TRUE(Form3->Visible);
  EXPECT_EQ(Utf8(Form3->Edit1->Text), "Bench 7");
  EXPECT_EQ(Utf8(Form3->Edit2->Text), "0012");
  EXPECT_EQ(Utf8(Form3->Edit3->Text), "AB");
  EXPECT_EQ(Utf8(Form3->Edit4->Text), "5A0007");
  EXPECT_EQ(Utf8(Form3->Edit5->Text), GetParam().gain);
  EXPECT_TRUE(Form3->CheckBox1->Checked);
  EXPECT_EQ(Utf8(Form1->StatusBar1->SimpleText), " Device connected");
  EXPECT_FALSE(Form1->Link.IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Locales, ReadInfoRoadTest,
                         testing::Values(GainLocale{"FullStop", nullptr, "39.5"},
                                         GainLocale{"GermanComma", "de_DE.UTF-8", "39,5"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
