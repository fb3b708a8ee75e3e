/*
 * Drives the main window through the fake library that UiTest provides, and checks what the window
 * shows and which library functions it called. A table of rows, each naming only what differs from
 * Row's defaults, is played step by step by Play. Play turns each Act into a click, a typed text,
 * a menu pick or a file removal, and UserActionsGiveTheseStates then checks every observable state
 * against the row. Separate tests cover the window's fixed texts, layout and menu, where Merge
 * takes its path from, whether the name-read failure box comes before the close, how a chosen path
 * is cut to a file name, and whether the run really has the code page it asks for.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "ansi.h"
#include "ui_fixture.h"

namespace {

namespace headless = vcl::headless;
using tarvelle::test::Utf8;
using device::KEY_DEVICE_NAME;
using Functions = std::vector<std::string>;
using Texts = std::vector<std::string>;

// The two long Help texts are named so that rows, and the row text model_row.cpp writes, can refer
// to them by name. They must match the window's message boxes byte for byte, including the space
// at the end of kPostMerge.
const char kHowto[] =
    "To enter DFU mode, plug in USB cable to the device, press PTT and answer key at the same time and hold for 2 "
    "seconds until red LED turns off.";
const char kPostMerge[] =
    "After merge is succeed, please unplug and plug the USB cable to the device to make the change take effect. ";
// In UTF-8: "Merge succeed！" and "Merge failed！", under every code page.
const char kMergeSucceeded[] = "Merge succeed\xef\xbc\x81";
const char kMergeFailed[] = "Merge failed\xef\xbc\x81";

// Play gives each act its UI action. Only Open and Type read Step::text; every other act ignores
// it, so rows pass an empty string.
enum class Act { Open, Cancel, Type, Connect, Merge, DeleteFile, Howto, PostMerge, Exit, CloseBox };

struct Step {
  Act act;
  std::string text;  // the file name of Open, the text of Type
};

// A row names only what differs from these defaults.
struct Row {
  const char* name;
  // The device: what the opens give, whether the merge succeeds, whether the name reads.
  std::vector<std::int32_t> opens{};
  // Becomes fake.merge_result, 1 or 0, one answer for every merge in the row.
  bool merge_ok = true;
  // When false, the device-name key is left out of the fake, so the name read after a successful
  // merge fails and the window shows "Read name Failed..".
  bool name_readable = true;
  std::vector<Step> steps{};
  // What the window shows, texts in UTF-8, and the library saw afterwards.
  std::string status{};
  // connect_enabled is Button1 and merge_enabled is Button3; WindowCreated shows both disabled
  // before any file is chosen.
  bool connect_enabled = false;
  bool merge_enabled = false;
  std::string edit{};
  Texts messages{};
  // Names of the library functions in call order, as fake.Functions() lists them.
  Functions calls{};
  bool connected = false;
  // Whether Application->Terminated() is set, either by Exit in the menu or by the close box.
  bool ended = false;
};

// The Open step creates headset.psr through MakeFile before answering the dialog with it, so
// Connect and Merge meet a real file.
const Step kOpen{Act::Open, "headset.psr"};
const Step kConnect{Act::Connect, ""};
const Step kMerge{Act::Merge, ""};

// Rows worth reading together: MergeWhenNotConnected shows that a failed merge closes the
// connection, so the second Merge makes no call and shows "Device not connected". MergeFileDeleted
// shows that a missing file closes the connection without calling merge and leaves the status as
// it was. Merged shows that a success disables Merge again. ReopenWhileConnectedThenConnect shows
// that a new Open closes the old handle before the next connect.
const Row kRows[] = {
    {.name = "WindowCreated"},
    {.name = "OpenAccepted", .steps = {kOpen}, .connect_enabled = true, .edit = "headset.psr"},
    {.name = "OpenCancelledAtStart", .steps = {{Act::Cancel, ""}}},
    {.name = "OpenCancelledKeepsTheChoice",
     .steps = {kOpen, {Act::Cancel, ""}},
     .connect_enabled = true,
     .edit = "headset.psr"},
    {.name = "ConnectWithEditClearedByHand",
     .steps = {kOpen, {Act::Type, ""}, kConnect},
     .connect_enabled = true,
     .messages = {"Please select a file"}},
    {.name = "ConnectWithSpacesTyped",
     .opens = {4},
     .steps = {kOpen, {Act::Type, "  "}, kConnect},
     .status = " Device connected",
     .merge_enabled = true,
     .edit = "  ",
     .calls = {"open"},
     .connected = true},
    {.name = "ConnectSucceeds",
     .opens = {4},
     .steps = {kOpen, kConnect},
     .status = " Device connected",
     .merge_enabled = true,
     .edit = "headset.psr",
     .calls = {"open"},
     .connected = true},
    {.name = "ConnectFails",
     .steps = {kOpen, kConnect},
     .status = "No Connection error: ",
     .connect_enabled = true,
     .edit = "headset.psr",
     .calls = {"open"}},
    {.name = "ConnectAgainAfterAFailure",
     .opens = {0, 6},
     .steps = {kOpen, kConnect, kConnect},
     .status = " Device connected",
     .merge_enabled = true,
     .edit = "headset.psr",
     .calls = {"open", "open"},
     .connected = true},
    {.name = "MergeWhenNotConnected",
     .opens = {4},
     .merge_ok = false,
     .steps = {kOpen, kConnect, kMerge, kMerge},
     .status = "Device not connected",
     .connect_enabled = true,
     .merge_enabled = true,
     .edit = "headset.psr",
     .calls = {"open", "merge", "close"}},
    {.name = "MergeAfterAFailedConnect",
     .opens = {4},
     .merge_ok = false,
     .steps = {kOpen, kConnect, kMerge, kConnect, kMerge},
     .status = "Device not connected",
     .connect_enabled = true,
     .merge_enabled = true,
     .edit = "headset.psr",
     .calls = {"open", "merge", "close", "open"}},
    {.name = "MergeFileDeleted",
     .opens = {4},
     .steps = {kOpen, kConnect, {Act::DeleteFile, ""}, kMerge},
     .status = " Device connected",
     .connect_enabled = true,
     .merge_enabled = true,
     .edit = "headset.psr",
     .calls = {"open", "close"}},
    {.name = "MergeFailed",
     .opens = {4},
     .merge_ok = false,
     .steps = {kOpen, kConnect, kMerge},
     .status = kMergeFailed,
     .connect_enabled = true,
     .merge_enabled = true,
     .edit = "headset.psr",
     .calls = {"open", "merge", "close"}},
    {.name = "Merged",
     .opens = {4},
     .steps = {kOpen, kConnect, kMerge},
     .status = kMergeSucceeded,
     .connect_enabled = true,
     .edit = "headset.psr",
     .calls = {"open", "merge", "read", "close"}},
    {.name = "MergedButNameUnreadable",
     .opens = {4},
     .name_readable = false,
     .steps = {kOpen, kConnect, kMerge},
     .status = kMergeSucceeded,
     .connect_enabled = true,
     .edit = "headset.psr",
     .messages = {"Read name Failed.."},
     .calls = {"open", "merge", "read", "close"}},
    {.name = "ReopenWhileConnectedThenConnect",
     .opens = {4, 5},
     .steps = {kOpen, kConnect, {Act::Open, "other.psr"}, kConnect},
     .status = " Device connected",
     .merge_enabled = true,
     .edit = "other.psr",
     .calls = {"open", "close", "open"},
     .connected = true},
    {.name = "HowToEnterMergeMode",
     .opens = {4},
     .steps = {kOpen, kConnect, {Act::Howto, ""}},
     .status = " Device connected",
     .merge_enabled = true,
     .edit = "headset.psr",
     .messages = {kHowto},
     .calls = {"open"},
     .connected = true},
    {.name = "PostMergeReset", .steps = {{Act::PostMerge, ""}}, .messages = {kPostMerge}},
    {.name = "CloseBoxWhileConnected",
     .opens = {4},
     .steps = {kOpen, kConnect, {Act::CloseBox, ""}},
     .status = " Device connected",
     .merge_enabled = true,
     .edit = "headset.psr",
     .calls = {"open", "close"},
     .ended = true},
    {.name = "CloseBoxNotConnected", .steps = {{Act::CloseBox, ""}}, .ended = true},
    {.name = "ExitWhileConnected",
     .opens = {4},
     .steps = {kOpen, kConnect, {Act::Exit, ""}},
     .status = " Device connected",
     .merge_enabled = true,
     .edit = "headset.psr",
     .calls = {"open", "close"},
     .ended = true},
    {.name = "ExitAfterMerge",
     .opens = {4},
     .steps = {kOpen, kConnect, kMerge, {Act::Exit, ""}},
     .status = kMergeSucceeded,
     .connect_enabled = true,
     .edit = "headset.psr",
     .calls = {"open", "merge", "read", "close"},
     .ended = true},
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class MainWindowTable : public UiTest, public testing::WithParamInterface<Row> {
 protected:
  // Runs one step on the live forms through the headless toolkit; a row's steps all run against
  // the same fixture, so each step sees what the earlier ones left.
  void Play(const Step& step) {
    switch (step.act) {
      case Act::Open: Open(MakeFile(step.text)); break;
      case Act::Cancel: {
        // The dialog is set to cancel, OPEN is clicked, and FilePath is compared on the spot. This
        // way a Cancel anywhere in a row is checked, not only one at the end.
        const AnsiString chosen = Form1->FilePath;
        headless::CancelOpenDialog();
        headless::Click(*Form1->Button2);
        EXPECT_EQ(Form1->FilePath, chosen) << "a cancelled OPEN keeps the file chosen before";
        break;
      }
      case Act::Type: headless::Type(*Form1->Edit1, ansi::FromUtf8(step.text)); break;
      case Act::Connect: Connect(); break;
      case Act::Merge: MergeStart(); break;
      // Removes the file the dialog last returned and leaves FilePath and the edit box as they
      // were, so a later Merge meets a missing file.
      case Act::DeleteFile: std::filesystem::remove(ansi::ToUtf8(Form1->OpenDialog1->FileName)); break;
      case Act::Howto: headless::Pick(*Form1->Howto1); break;
      case Act::PostMerge: headless::Pick(*Form1->Postmergereset1); break;
      case Act::Exit: headless::Pick(*Form1->Exit1); break;
      // Closes the form as the title bar's box would; Exit reaches the same end through the Help
      // menu item instead.
      case Act::CloseBox: headless::CloseBox(*Form1); break;
    }
  }
};

TEST_P(MainWindowTable, UserActionsGiveTheseStates) {
  const Row& row = GetParam();
  // The fake takes one result from this list for each open, so the list's length and order must
  // match the row's Connect steps.
  fake.open_results = row.opens;
  fake.merge_result = row.merge_ok ? 1 : 0;
  // The key is set before any step, so the name read that follows a successful merge can find it.
  if (row.name_readable) fake.keys[KEY_DEVICE_NAME] = FakeKey{1, NameWords("Tarvelle Demo")};
  for (const Step& step : row.steps) Play(step);

  EXPECT_EQ(Status(), row.status);
  EXPECT_EQ(Form1->Button1->Enabled, row.connect_enabled);
  EXPECT_EQ(Form1->Button3->Enabled, row.merge_enabled);
  // OPEN is never disabled, whatever a row does.
  EXPECT_TRUE(Form1->Button2->Enabled);
  EXPECT_EQ(Utf8(Form1->Edit1->Text), row.edit);
  EXPECT_EQ(Messages(), row.messages);
  EXPECT_EQ(fake.Functions(), row.calls);
  EXPECT_EQ(Form1->Link.IsConnected(), row.connected);
  EXPECT_EQ(Application->Terminated(), row.ended);
  // No act picks Read Info, so the info dialog must stay hidden whatever the row did.
  EXPECT_FALSE(Form3->Visible);
}

// Each test is named after its row, so row names must be unique and usable as gtest names.
INSTANTIATE_TEST_SUITE_P(StateTable, MainWindowTable, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

using MainWindowTest = UiTest;

TEST_F(MainWindowTest, StartsWithTheTextsAndLayoutOfTheWindow) {
  EXPECT_EQ(Utf8(Form1->Caption), "Tarvelle v0.3 For HS8/ROM");
  EXPECT_EQ(Utf8(Form1->Button2->Caption), "OPEN");
  EXPECT_EQ(Utf8(Form1->Button1->Caption), "Connect");
  EXPECT_EQ(Utf8(Form1->Button3->Caption), "Merge start");
  EXPECT_EQ(Utf8(Form1->Label1->Caption), "Please select the file to merge(psr only)");
  EXPECT_EQ(Utf8(Form1->OpenDialog1->Filter), "*.psr|*.psr");
  EXPECT_EQ(Form1->OpenDialog1->Patterns(), std::vector<UnicodeString>{u"*.psr"});
  EXPECT_TRUE(Form1->FilePath.empty());
  EXPECT_EQ(Form1->Link.Handle(), 0);
  EXPECT_TRUE(Form1->Link.DeviceName().empty());

  EXPECT_EQ(Form1->ClientWidth, 479);
  EXPECT_EQ(Form1->ClientHeight, 215);
  EXPECT_EQ(Form1->BorderStyle, bsSingle);
  EXPECT_EQ(Form1->BorderIcons, (TBorderIcons{biSystemMenu, biMinimize}));
  EXPECT_EQ(Form1->FormStyle, fsStayOnTop);
  EXPECT_EQ(Form1->Position, poScreenCenter);
  EXPECT_EQ(Form1->Color, clBtnFace);
  EXPECT_EQ(Form1->PixelsPerInch, 96);
  EXPECT_EQ(Form1->TextHeight, 19);
  EXPECT_EQ(Form1->Font, (TFont{u"Consolas", -16, clWindowText, ANSI_CHARSET, {}}));
  EXPECT_EQ(Form1->Label1->EffectiveFont(), (TFont{u"Consolas", -16, clWindowText, ANSI_CHARSET, {fsBold}}));
  EXPECT_EQ(Form1->Button1->EffectiveFont(), Form1->Font);
  EXPECT_EQ(Form1->Edit1->EffectiveFont(), Form1->Font);
  EXPECT_FALSE(Form1->StatusBar1->ParentFont) << "the status bar keeps the system's font";
  EXPECT_TRUE(Form1->StatusBar1->SimplePanel);
  EXPECT_FALSE(Form1->Edit1->AutoSize);
  EXPECT_TRUE(Form1->Label1->AutoSize);
  EXPECT_EQ(Form1->Menu, Form1->MainMenu1);
  EXPECT_EQ(Application->MainForm(), Form1);
}

struct Place {
  const char* name;
  int left, top, width, height, tab_order;
};

TEST_F(MainWindowTest, ControlsSitWhereTheLayoutPutsThem) {
  // A width of -1 skips the width check; Label1 is auto-sized, so its width follows its caption
  // and font. A tab order of -1 is what the label and the status bar report.
  const Place places[] = {{"Label1", 8, 16, -1, 19, -1},    {"Edit1", 8, 57, 377, 35, 2},
                          {"Button2", 391, 57, 76, 35, 1},  {"Button1", 8, 114, 185, 41, 0},
                          {"Button3", 199, 114, 186, 41, 3}, {"StatusBar1", 0, 176, 479, 39, -1}};
  const std::vector<TControl*> controls = Form1->Controls();
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    // Controls are looked up by Name, so the list need not follow the form's child order. A name
    // that is not found stops the test, and SCOPED_TRACE names the control.
    const auto found = std::find_if(controls.begin(), controls.end(),
                                    [&](TControl* c) { return Utf8(c->Name) == place.name; });
    ASSERT_NE(found, controls.end());
    const TControl& control = **found;
    EXPECT_EQ(control.Left, place.left);
    EXPECT_EQ(control.Top, place.top);
    if (place.width >= 0) {
      EXPECT_EQ(control.Width, place.width);
    }
    EXPECT_EQ(control.Height, place.height);
    EXPECT_EQ(control.TabOrder, place.tab_order);
  }
}

// Screen readers speak the label's caption as the edit box's name.
TEST_F(MainWindowTest, TheLabelAboveTheFileBoxNamesIt) { EXPECT_EQ(Form1->Label1->FocusControl, Form1->Edit1); }

TEST_F(MainWindowTest, TheHelpMenuHoldsFourItemsInOrder) {
  // The bar has a single top-level item, F1, which holds the four entries; their captions are then
  // compared in the same order as the pointers.
  ASSERT_EQ(Form1->MainMenu1->Items.size(), 1u);
  EXPECT_EQ(Form1->MainMenu1->Items[0], Form1->F1);
  EXPECT_EQ(Utf8(Form1->F1->Caption), "Help");
  const std::vector<TMenuItem*> expected = {Form1->Howto1, Form1->ReadInfo1, Form1->Postmergereset1, Form1->Exit1};
  EXPECT_EQ(Form1->F1->Items, expected);
  Texts captions;
  for (TMenuItem* item : Form1->F1->Items) {
    captions.push_back(Utf8(item->Caption));
    EXPECT_TRUE(item->Enabled);
  }
  EXPECT_EQ(captions, (Texts{"How to enter merge mode", "Read Info", "Post-merge reset", "Exit"}));
}

TEST_F(MainWindowTest, MergeTakesThePathFromTheDialogNotFromTheEditBox) {
  fake.open_results = {4};
  const auto chosen = MakeFile("chosen.psr");
  MakeFile("typed.psr");
  Open(chosen);
  headless::Type(*Form1->Edit1, u"typed.psr");
  Connect();
  MergeStart();
  // calls[0] is the open, so calls[1] is the merge. typed.psr exists too, so a merge that took the
  // edit box's text would not fail on a missing file and would only show up in this path check.
  ASSERT_EQ(fake.CallsOf("merge"), 1);
  EXPECT_EQ(fake.calls[1].text, chosen.string());
  EXPECT_EQ(Form1->FilePath, chosen.string());
}

TEST_F(MainWindowTest, TheNameReadBackIsKeptInTheLink) {
  fake.open_results = {4};
  fake.keys[KEY_DEVICE_NAME] = FakeKey{1, NameWords("Tarvelle Demo")};
  Open(MakeFile("headset.psr"));
  Connect();
  MergeStart();
  EXPECT_EQ(Form1->Link.DeviceName(), "Tarvelle Demo");
}

TEST_F(MainWindowTest, NameFailureIsReportedWhileTheConnectionIsStillOpen) {
  fake.open_results = {4};
  Open(MakeFile("headset.psr"));
  Connect();
  bool open_during_box = false;
  // No name key is set, so the read after the merge fails. The callback runs while the failure box
  // is up and records whether the link was still connected and no close had been made yet.
  headless::OnMessageBox([&](const UnicodeString&) {
    open_during_box = Form1->Link.IsConnected() && fake.CallsOf("close") == 0;
  });
  MergeStart();
  EXPECT_TRUE(open_during_box);
  EXPECT_EQ(fake.CallsOf("close"), 1);
}

struct NameCase {
  std::string path;
  std::string shown;
};

class FileNameTest : public UiTest, public testing::WithParamInterface<NameCase> {};

// Connect must be enabled for every case, including a path whose shown name is empty.
TEST_P(FileNameTest, EditShowsTheFileNamePartOfThePath) {
  headless::AnswerOpenDialog(ansi::FromUtf8(GetParam().path));
  headless::Click(*Form1->Button2);
  EXPECT_EQ(Utf8(Form1->Edit1->Text), GetParam().shown);
  EXPECT_TRUE(Form1->Button1->Enabled);
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Paths, FileNameTest,
                         testing::Values(NameCase{"C:\\data\\headset.psr", "headset.psr"},
                                         NameCase{"C:headset.psr", "headset.psr"},
                                         NameCase{"headset.psr", "headset.psr"}));
#else
// Off Windows only '/' separates, so a backslash path is shown whole, and a path ending in '/'
// shows an empty name.
INSTANTIATE_TEST_SUITE_P(Paths, FileNameTest,
                         testing::Values(NameCase{"/data/headset.psr", "headset.psr"},
                                         NameCase{"C:\\data\\headset.psr", "C:\\data\\headset.psr"},
                                         NameCase{"headset.psr", "headset.psr"},
                                         NameCase{"/data/", ""}));
#endif

TEST_F(MainWindowTest, ACharacterOutsideTheCodePageShowsAsItsSubstitute) {
  if (ansi::SystemCodePage() == ansi::kUtf8CodePage) GTEST_SKIP() << "UTF-8 represents every character";
#ifdef _WIN32
  const std::u16string folder = u"C:\\data\\";
#else
  const std::u16string folder = u"/data/";
#endif
  // U+1F3A7 lies outside the Basic Multilingual Plane, so in UTF-16 it is a surrogate pair. Both
  // halves become a single '?', in the edit box and in FilePath alike, while the folder converts
  // unchanged.
  headless::AnswerOpenDialog(folder + u"\U0001F3A7 headset.psr");
  headless::Click(*Form1->Button2);
  EXPECT_EQ(Utf8(Form1->Edit1->Text), "? headset.psr");
  EXPECT_EQ(Form1->FilePath, ansi::ToAnsi(folder) + "? headset.psr");
}

// A run under another code page must really have it, or its cases prove nothing.
TEST(SystemCodePage, IsTheOneThisRunAsksFor) {
  const char* expected = std::getenv("TARVELLE_EXPECTED_CODEPAGE");
  if (expected == nullptr) GTEST_SKIP() << "run without TARVELLE_EXPECTED_CODEPAGE";
  // The variable is read as a decimal code page number and compared with the code page the process
  // actually has.
  EXPECT_EQ(ansi::SystemCodePage(), std::strtoul(expected, nullptr, 10));
}

}  // namespace
