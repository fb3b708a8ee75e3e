// The state file that end-to-end tests read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "headless.h"
#include "headless_reset.h"
#include "probe_form.h"
#include "temp_dir.h"
#include "vcl.h"

namespace headless = vcl::headless;

namespace {

// VCL_STATE_FILE names a file in a fresh directory; the probe form runs.
class AutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.emplace("vcl_state_");
    path_ = dir_->Path() / "state.json";
    vcl_test::SetEnvironment("VCL_STATE_FILE", path_);
    vcl::test::ResetHeadless();
    Application->Initialize();
    Application->CreateForm(ProbeForm);
    Application->Run();
  }
  void TearDown() override {
    vcl::test::ResetHeadless();
    ProbeForm = nullptr;
    vcl_test::SetEnvironment("VCL_STATE_FILE", {});
    dir_.reset();
  }

  std::string State() const {
    std::ifstream file(path_);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  std::vector<std::string> Entries() const {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir_->Path())) {
      entries.push_back(entry.path().filename().string());
    }
    return entries;
  }

  std::optional<vcl_test::TempDir> dir_;
  std::filesystem::path path_;
};

TEST_F(AutomationTest, AfterAClickTheFileShowsTheNewState) {
  ProbeForm->on_button = [] {
    ProbeForm->Button1->Enabled = false;
    ProbeForm->StatusBar1->SimpleText = u"Done";
  };
  headless::Click(*ProbeForm->Button1);
  headless::Click(*ProbeForm->CheckBox1);
  EXPECT_EQ(State(),
            "{\"forms\": [{\"name\": \"ProbeForm\", \"class\": \"TProbeForm\", \"caption\": \"Probe\", "
            "\"visible\": true, \"x\": 100, \"y\": 50, \"width\": 300, \"height\": 200, \"controls\": ["
            "{\"name\": \"Button1\", \"class\": \"TButton\", \"text\": \"Go\", \"enabled\": false, "
            "\"visible\": true, \"checked\": false, \"x\": 110, \"y\": 70, \"width\": 80, \"height\": 25}, "
            "{\"name\": \"Edit1\", \"class\": \"TEdit\", \"text\": \"\", \"enabled\": true, "
            "\"visible\": true, \"checked\": false, \"x\": 110, \"y\": 110, \"width\": 200, \"height\": 24}, "
            "{\"name\": \"CheckBox1\", \"class\": \"TCheckBox\", \"text\": \"Option\", \"enabled\": true, "
            "\"visible\": true, \"checked\": true, \"x\": 110, \"y\": 150, \"width\": 120, \"height\": 17}, "
            "{\"name\": \"StatusBar1\", \"class\": \"TStatusBar\", \"text\": \"Done\", \"enabled\": true, "
            "\"visible\": true, \"checked\": false, \"x\": 100, \"y\": 230, \"width\": 300, \"height\": 20}], "
            "\"menu\": [{\"name\": \"F1\", \"caption\": \"Help\", \"x\": 100, \"y\": 25, \"width\": 40, "
            "\"height\": 25, \"items\": [{\"name\": \"Howto1\", \"caption\": \"How\", \"enabled\": true}]}]}], "
            "\"messageBox\": null, \"openDialog\": false}\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"state.json"});  // no temporary file left behind
}

TEST_F(AutomationTest, HidingAFormIsWrittenAtOnce) {
  ProbeForm->Hide();
  EXPECT_NE(State().find("\"caption\": \"Probe\", \"visible\": false"), std::string::npos);
}

TEST_F(AutomationTest, MessageBoxIsInTheFileOnlyWhileItIsOpen) {
  std::string while_open;
  headless::OnMessageBox([&](const UnicodeString&) { while_open = State(); });
  ProbeForm->on_button = [] { ShowMessage(u"Please select a file"); };
  headless::Click(*ProbeForm->Button1);
  EXPECT_NE(while_open.find("\"messageBox\": {\"title\": \"vcl_tests\", \"text\": \"Please select a file\"}"),
            std::string::npos);
  EXPECT_NE(State().find("\"messageBox\": null"), std::string::npos);
}

TEST_F(AutomationTest, TextsAreEscapedForJson) {
  ProbeForm->Caption = u"say \"hi\"\\\n\t\x01 \uFF01 \U0001F600";
  ProbeForm->Hide();
  EXPECT_NE(State().find("\"caption\": \"say \\\"hi\\\"\\\\\\n\\t\\u0001 \xEF\xBC\x81 \xF0\x9F\x98\x80\""),
            std::string::npos);
}

}  // namespace
