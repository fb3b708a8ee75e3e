/*
 * Checks the Read Info menu item through the fake library: what the Device Info dialog shows for
 * given key contents, whether it appears, which failure box comes and which calls are made. Plug
 * loads a Device into the fake, replacing every key, and ReadInfo then picks the menu item. The
 * table checks a single read from a fresh window, while later tests read twice to show what a
 * failed or unusable read leaves from the first. Other tests cover a read after Connect, whether
 * the close comes before the failure box, and the dialog's layout, labels and disabled Pre-AMP
 * box.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ansi.h"
#include "ui_fixture.h"

namespace {

namespace headless = vcl::headless;
using tarvelle::test::Utf8;
using device::KEY_BDADDR;
using device::KEY_DEVICE_NAME;
using device::KEY_MIC_SETTINGS;
using Functions = std::vector<std::string>;
using Texts = std::vector<std::string>;

// Gives count zero words, with word6 at index 6 when there is room for it. The rows vary count
// because only a 31-word key is decoded, as the 30- and 32-word rows show.
std::vector<std::uint16_t> MicWords(std::size_t count, std::uint16_t word6) {
  std::vector<std::uint16_t> words(count, 0);
  if (count > 6) words[6] = word6;
  return words;
}

// NAP comes from the fourth word, UAP from the third, and LAP from the first two, in upper-case
// hex: 0x0012 gives "0012", 0xAB gives "AB", and 0x5A then 0x0007 give "5A0007".
const std::vector<std::uint16_t> kAddress = {0x5A, 0x0007, 0xAB, 0x0012};

// What the dialog shows, in its control order.
struct Shown {
  std::string name, nap, uap, lap, gain;
  bool preamp;

  bool operator==(const Shown&) const = default;
};

// Reads the boxes whether or not the dialog is visible, so tests can check what a hidden dialog
// holds.
Shown DialogShows() {
  return {Utf8(Form3->Edit1->Text), Utf8(Form3->Edit2->Text), Utf8(Form3->Edit3->Text),
          Utf8(Form3->Edit4->Text), Utf8(Form3->Edit5->Text), Form3->CheckBox1->Checked};
}

void PrintTo(const Shown& s, std::ostream* os) {
  *os << "{" << s.name << "|" << s.nap << "|" << s.uap << "|" << s.lap << "|" << s.gain << "|" << s.preamp << "}";
}

// The default device reads fully and gives handle 4 to its one open. Rows override single fields
// with designated initializers, and std::nullopt leaves a key out so that its read fails.
struct Device {
  std::vector<std::int32_t> opens = {4};
  std::optional<std::string> name = "Bench 7";
  std::optional<std::vector<std::uint16_t>> address = kAddress;
  std::optional<std::vector<std::uint16_t>> mic = MicWords(31, 0x80D6);
};

void Plug(FakeEngine& fake, const Device& device) {
  fake.open_results = device.opens;
  // Clearing first means a second Plug in one test drops any key the new Device lacks instead of
  // keeping the earlier one.
  fake.keys.clear();
  if (device.name) fake.keys[KEY_DEVICE_NAME] = FakeKey{1, NameWords(*device.name)};
  if (device.address) fake.keys[KEY_BDADDR] = FakeKey{1, *device.address};
  if (device.mic) fake.keys[KEY_MIC_SETTINGS] = FakeKey{1, *device.mic};
}

struct Row {
  const char* name;
  Device device;
  std::string status;
  // When false, the table also expects the "Read device Failed.." box.
  bool shown;
  Shown dialog;
};

// Word 6 of 0x80D6 shows 39.5 with pre-amp ticked, 0x00C9 shows 0 unticked, and 0x80BF gives no
// gain text but keeps pre-amp. A three-word address still counts as read and shows the dialog with
// empty address boxes, while any missing key keeps the dialog hidden.
const Row kRows[] = {
    {"EverythingRead", {}, " Device connected", true, {"Bench 7", "0012", "AB", "5A0007", "39.5", true}},
    {"PreAmpOff", {.mic = MicWords(31, 0x00C9)}, " Device connected", true,
     {"Bench 7", "0012", "AB", "5A0007", "0", false}},
    {"MicKeyOf30Words", {.mic = MicWords(30, 0x80D6)}, " Device connected", true,
     {"Bench 7", "0012", "AB", "5A0007", "", false}},
    {"MicKeyOf32Words", {.mic = MicWords(32, 0x80D6)}, " Device connected", true,
     {"Bench 7", "0012", "AB", "5A0007", "", false}},
    {"GainCodeWithoutTableEntry", {.mic = MicWords(31, 0x80BF)}, " Device connected", true,
     {"Bench 7", "0012", "AB", "5A0007", "", true}},
    {"AddressOfThreeWords", {.address = std::vector<std::uint16_t>{0x5A, 0x0007, 0xAB}}, " Device connected", true,
     {"Bench 7", "", "", "", "39.5", true}},
    {"AddressMissing", {.address = std::nullopt}, " Device connected", false, {"Bench 7", "", "", "", "39.5", true}},
    {"NameMissing", {.name = std::nullopt}, " Device connected", false, {"", "0012", "AB", "5A0007", "39.5", true}},
    {"MicMissing", {.mic = std::nullopt}, " Device connected", false, {"Bench 7", "0012", "AB", "5A0007", "", false}},
    {"NoConnection", {.opens = {}, .name = std::nullopt, .address = std::nullopt, .mic = std::nullopt},
     "No Connection error: ", false, {"", "", "", "", "", false}},
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class ReadInfoTable : public UiTest, public testing::WithParamInterface<Row> {};

TEST_P(ReadInfoTable, DeviceContentsGiveThisDialog) {
  const Row& row = GetParam();
  Plug(fake, row.device);
  ReadInfo();
  EXPECT_EQ(Status(), row.status);
  EXPECT_EQ(Form3->Visible, row.shown);
  EXPECT_EQ(Messages(), row.shown ? Texts{} : Texts{"Read device Failed.."});
  EXPECT_EQ(DialogShows(), row.dialog);
  EXPECT_FALSE(Form1->Link.IsConnected());
  // Read Info makes one open, three reads and one close even when the open fails, as NoConnection
  // shows. calls[2] and calls[3] are the address and mic reads, with buffers of 20 and 32.
  EXPECT_EQ(fake.Functions(), (Functions{"open", "read", "read", "read", "close"}));
  EXPECT_EQ(fake.calls[2].key, KEY_BDADDR);
  EXPECT_EQ(fake.calls[2].capacity, 20);
  EXPECT_EQ(fake.calls[3].key, KEY_MIC_SETTINGS);
  EXPECT_EQ(fake.calls[3].capacity, 32);
}

INSTANTIATE_TEST_SUITE_P(Devices, ReadInfoTable, testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

using ReadInfoTest = UiTest;

TEST_F(ReadInfoTest, WithoutAConnectionTheReadsAndTheCloseUseHandleZero) {
  ReadInfo();
  // With no handle from the open, the reads and the close all go to handle 0.
  for (const EngineCall& call : fake.calls) EXPECT_EQ(call.handle, 0) << call.function;
  EXPECT_FALSE(Form3->Visible);
}

TEST_F(ReadInfoTest, AFailedReadLeavesAVisibleDialogVisibleWithWhatWasWritten) {
  Plug(fake, {});
  ReadInfo();
  ASSERT_TRUE(Form3->Visible);
  // The second read lacks the mic key: the dialog stays visible, the name becomes Bench 8, and
  // gain and pre-amp keep the first read's values.
  Plug(fake, {.name = "Bench 8", .mic = std::nullopt});
  ReadInfo();
  EXPECT_TRUE(Form3->Visible);
  EXPECT_EQ(Messages(), Texts{"Read device Failed.."});
  EXPECT_EQ(DialogShows(), (Shown{"Bench 8", "0012", "AB", "5A0007", "39.5", true}));
}

TEST_F(ReadInfoTest, AFailedNameReadShowsTheNameHeldFromBefore) {
  Plug(fake, {});
  ReadInfo();
  headless::Click(*Form3->Button1);
  // The dialog is hidden by OK, then a read with no name key follows. It stays hidden, the address
  // boxes take the new words, and the name box keeps Bench 7.
  Plug(fake, {.name = std::nullopt, .address = std::vector<std::uint16_t>{0x78, 0x9ABC, 0x56, 0x1234}});
  ReadInfo();
  EXPECT_FALSE(Form3->Visible);
  EXPECT_EQ(Messages(), Texts{"Read device Failed.."});
  EXPECT_EQ(DialogShows(), (Shown{"Bench 7", "1234", "56", "789ABC", "39.5", true}));
}

TEST_F(ReadInfoTest, AMicKeyThatIsNotUsableKeepsTheGainAndPreAmpShownBefore) {
  Plug(fake, {});
  ReadInfo();
  // A 30-word key and a missing key both leave the earlier 39.5 and pre-amp in place. In a fresh
  // window the same keys give empty boxes, as the table rows do.
  for (const Device& device : {Device{.mic = MicWords(30, 0x00C0)}, Device{.mic = std::nullopt}}) {
    Plug(fake, device);
    ReadInfo();
    EXPECT_EQ(Utf8(Form3->Edit5->Text), "39.5");
    EXPECT_TRUE(Form3->CheckBox1->Checked);
  }
}

TEST_F(ReadInfoTest, ReadInfoWhileVisibleReplacesTheContentsAndRaisesTheDialog) {
  Plug(fake, {});
  ReadInfo();
  Form1->Show();  // the user goes back to the main window, the dialog still open
  ASSERT_EQ(headless::FrontForm(), Form1);
  Plug(fake, {.name = "Bench 9", .mic = MicWords(31, 0x00C1)});
  ReadInfo();
  EXPECT_TRUE(Form3->Visible);
  EXPECT_EQ(headless::FrontForm(), Form3);
  // TimesMapped staying at 1 shows that the second read brings the visible dialog to the front
  // without showing it anew; 0x00C1 reads as -23.5 without pre-amp.
  EXPECT_EQ(headless::TimesMapped(*Form3), 1) << "raised, not shown anew";
  EXPECT_EQ(DialogShows(), (Shown{"Bench 9", "0012", "AB", "5A0007", "-23.5", false}));
}

TEST_F(ReadInfoTest, OkAndTheCloseBoxHideItAndALaterReadShowsItAgain) {
  Plug(fake, {});
  ReadInfo();
  headless::Click(*Form3->Button1);
  EXPECT_FALSE(Form3->Visible);
  EXPECT_EQ(Utf8(Form3->Edit1->Text), "Bench 7") << "hiding keeps what the dialog shows";
  Plug(fake, {.name = "Bench 10"});
  ReadInfo();
  EXPECT_TRUE(Form3->Visible);
  EXPECT_EQ(Utf8(Form3->Edit1->Text), "Bench 10");
  headless::CloseBox(*Form3);
  EXPECT_FALSE(Form3->Visible);
  EXPECT_FALSE(Application->Terminated());
}

TEST_F(ReadInfoTest, AfterConnectTheLinkEndsClosedAndMergeFindsNoConnection) {
  // Read Info closes the connected handle 4 before opening its own handle 5, and closes that too.
  // The link therefore ends closed while the status and buttons still say connected, and the next
  // Merge finds no connection and makes no call.
  Plug(fake, {.opens = {4, 5}});
  Open(MakeFile("headset.psr"));
  Connect();
  ReadInfo();
  EXPECT_FALSE(Form1->Link.IsConnected());
  EXPECT_EQ(Status(), " Device connected");
  EXPECT_FALSE(Form1->Button1->Enabled);
  EXPECT_TRUE(Form1->Button3->Enabled);
  EXPECT_EQ(fake.Functions(), (Functions{"open", "close", "open", "read", "read", "read", "close"}));
  EXPECT_EQ(fake.calls[1].handle, 4);
  EXPECT_EQ(fake.calls.back().handle, 5);
  MergeStart();
  EXPECT_EQ(Status(), "Device not connected");
  EXPECT_EQ(fake.CallsOf("merge"), 0);
}

TEST_F(ReadInfoTest, TheFailureBoxComesAfterTheConnectionIsClosed) {
  Plug(fake, {.mic = std::nullopt});
  bool closed_before_box = false;
  // The callback must see exactly one close, so the failure box comes only after the connection is
  // closed.
  headless::OnMessageBox([&](const UnicodeString&) { closed_before_box = fake.CallsOf("close") == 1; });
  ReadInfo();
  EXPECT_TRUE(closed_before_box);
}

TEST_F(ReadInfoTest, TheDialogHasItsLayout) {
  EXPECT_EQ(Utf8(Form3->Caption), "Device Info");
  EXPECT_EQ(Form3->ClientWidth, 425);
  EXPECT_EQ(Form3->ClientHeight, 233);
  EXPECT_EQ(Form3->BorderStyle, bsSingle);
  EXPECT_EQ(Form3->BorderIcons, TBorderIcons{biSystemMenu});
  EXPECT_EQ(Form3->Position, poScreenCenter);
  EXPECT_EQ(Form3->Color, clBtnFace);
  EXPECT_EQ(Form3->PixelsPerInch, 96);
  EXPECT_EQ(Form3->TextHeight, 19);
  EXPECT_EQ(Form3->Font, (TFont{u"Consolas", -16, clWindowText, ANSI_CHARSET, {}}));
  EXPECT_FALSE(Form3->Visible);
  EXPECT_FALSE(Form3->CheckBox1->Enabled);
  EXPECT_FALSE(Form3->CheckBox1->Checked);
  struct Place {
    TControl* control;
    int left, top, width, height, tab_order;
    const char* text;
  };
  // Tab order runs Edit1, Edit2, OK, Edit3, Edit4, Edit5, CheckBox1; the labels report -1.
  const Place places[] = {
      {Form3->Label1, 24, 24, 108, 19, -1, "Device Name "}, {Form3->Label2, 24, 73, 63, 19, -1, "BD Addr"},
      {Form3->Label3, 24, 137, 72, 19, -1, "Mic GAIN"},     {Form3->Edit1, 138, 21, 255, 27, 0, ""},
      {Form3->Edit2, 138, 70, 63, 27, 1, ""},               {Form3->Button1, 24, 176, 75, 25, 2, "OK"},
      {Form3->Edit3, 207, 70, 63, 27, 3, ""},               {Form3->Edit4, 276, 70, 117, 27, 4, ""},
      {Form3->Edit5, 138, 134, 95, 27, 5, ""},              {Form3->CheckBox1, 256, 139, 97, 17, 6, "Pre-AMP "}};
  for (const Place& place : places) {
    SCOPED_TRACE(Utf8(place.control->Name));
    EXPECT_EQ(place.control->Left, place.left);
    EXPECT_EQ(place.control->Top, place.top);
    EXPECT_EQ(place.control->Width, place.width);
    EXPECT_EQ(place.control->Height, place.height);
    EXPECT_EQ(place.control->TabOrder, place.tab_order);
    EXPECT_EQ(Utf8(place.control->ShownText()), place.text);
    EXPECT_EQ(place.control->EffectiveFont(), Form3->Font);
  }
}

// Screen readers speak a label's caption as the box's name; the address's
// second and third boxes have labels of their own that are never shown.
TEST_F(ReadInfoTest, EachBoxIsNamedByALabel) {
  struct Naming {
    TLabel* label;
    TEdit* box;
    const char* caption;
    bool visible;
  };
  // Label4 and Label5 are never shown but still name the second and third address boxes.
  const Naming namings[] = {{Form3->Label1, Form3->Edit1, "Device Name ", true},
                            {Form3->Label2, Form3->Edit2, "BD Addr", true},
                            {Form3->Label4, Form3->Edit3, "BD Addr UAP", false},
                            {Form3->Label5, Form3->Edit4, "BD Addr LAP", false},
                            {Form3->Label3, Form3->Edit5, "Mic GAIN", true}};
  for (const Naming& naming : namings) {
    SCOPED_TRACE(Utf8(naming.box->Name));
    EXPECT_EQ(naming.label->FocusControl, naming.box);
    EXPECT_EQ(Utf8(naming.label->Caption), naming.caption);
    EXPECT_EQ(naming.label->Visible, naming.visible);
    EXPECT_EQ(naming.label->TabOrder, -1);
  }
}

TEST_F(ReadInfoTest, TheUserCannotTickTheDisabledPreAmpBox) {
  // On the shown dialog: a hidden form takes no input whatever its boxes are.
  Plug(fake, {.mic = MicWords(31, 0x00C9)});
  ReadInfo();
  ASSERT_TRUE(Form3->Visible);
  ASSERT_FALSE(Form3->CheckBox1->Checked);
  headless::Click(*Form3->CheckBox1);
  EXPECT_FALSE(Form3->CheckBox1->Checked);
}

}  // namespace
