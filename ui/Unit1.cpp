#include "Unit1.h"

#include <cstdint>

#include "Unit1.dfm.h"
#include "Unit3.h"
#include "device_info.h"

TForm1* Form1 = nullptr;

namespace {

using device::BDADDR_CAPACITY;
using device::KEY_BDADDR;
using device::KEY_MIC_SETTINGS;
using device::MIC_SETTINGS_CAPACITY;

// Every text of the window is narrow and shown through the ANSI code page,
// but for the merge outcomes below.
UnicodeString Shown(const AnsiString& narrow) { return ansi::ToUnicode(narrow); }

// Wide, so that their full-width mark reads the same under every code page:
// as narrow bytes it would be that mark under 950 only.
const UnicodeString kMergeSucceeded = u"Merge succeed\uFF01";
const UnicodeString kMergeFailed = u"Merge failed\uFF01";

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
  LoadLayout(kUnit1Layout, LayoutBindings()
                               .Component("Button1", Button1)
                               .Component("StatusBar1", StatusBar1)
                               .Component("OpenDialog1", OpenDialog1)
                               .Component("Button2", Button2)
                               .Component("Edit1", Edit1)
                               .Component("Button3", Button3)
                               .Component("Label1", Label1)
                               .Component("MainMenu1", MainMenu1)
                               .Component("F1", F1)
                               .Component("Exit1", Exit1)
                               .Component("Howto1", Howto1)
                               .Component("ReadInfo1", ReadInfo1)
                               .Component("Postmergereset1", Postmergereset1)
                               .Handler("Button1Click", this, &TForm1::Button1Click)
                               .Handler("Button2Click", this, &TForm1::Button2Click)
                               .Handler("Button3Click", this, &TForm1::Button3Click)
                               .Handler("FormClose", this, &TForm1::FormClose)
                               .Handler("Exit1Click", this, &TForm1::Exit1Click)
                               .Handler("Howto1Click", this, &TForm1::Howto1Click)
                               .Handler("ReadInfo1Click", this, &TForm1::ReadInfo1Click)
                               .Handler("Postmergereset1Click", this, &TForm1::Postmergereset1Click));
  Button2->Caption = Shown("OPEN");
  Button1->Caption = Shown("Connect");
  Button3->Caption = Shown("Merge start");
  Label1->Caption = Shown("Please select the file to merge(psr only)");
  OpenDialog1->Filter = Shown("*.psr|*.psr");
  Form1->Caption = Shown("Tarvelle v0.3 For HS8/ROM");
  MainMenu1->Items[0]->Items[0]->Caption = Shown("How to enter merge mode");
  Button3->Enabled = false;
  Button1->Enabled = false;
}

// OPEN: choose the file to merge.
void TForm1::Button2Click(TObject* /*Sender*/) {
  if (!OpenDialog1->Execute()) return;
  FilePath = ansi::ToAnsi(OpenDialog1->FileName);
  Edit1->Text = ExtractFileName(Shown(FilePath));
  Button1->Enabled = true;
}

// Connect: open a connection to the headset.
void TForm1::Button1Click(TObject* /*Sender*/) {
  if (Edit1->Text.empty()) {
    ShowMessage(Shown("Please select a file"));
    return;
  }
  const bool connected = Link.Connect();
  StatusBar1->SimpleText = UnicodeString();
  if (connected) {
    StatusBar1->SimpleText = Shown(" Device connected");
    Button3->Enabled = true;
    Button1->Enabled = false;
  } else {
    StatusBar1->SimpleText = Shown("No Connection error: ");
  }
}

// Merge start: merge the file last accepted in the dialog, then let go of the device.
void TForm1::Button3Click(TObject* /*Sender*/) {
  if (!Link.IsConnected()) {
    StatusBar1->SimpleText = Shown("Device not connected");
    return;
  }
  const UnicodeString path = OpenDialog1->FileName;
  if (FileExists(path)) {
    if (Link.MergeFile(path)) {
      StatusBar1->SimpleText = kMergeSucceeded;
      Button3->Enabled = false;
      if (!Link.ReadDeviceName()) ShowMessage(Shown("Read name Failed.."));
    } else {
      StatusBar1->SimpleText = kMergeFailed;
    }
  }
  Link.Disconnect();
  Button1->Enabled = true;
}

void TForm1::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {
  if (Link.IsConnected()) Link.Disconnect();
}

void TForm1::Exit1Click(TObject* /*Sender*/) { Form1->Close(); }

void TForm1::Howto1Click(TObject* /*Sender*/) {
  ShowMessage(
      Shown("To enter DFU mode, plug in USB cable to the device, press PTT and answer key at the same time and "
            "hold for 2 seconds until red LED turns off."));
}

void TForm1::Postmergereset1Click(TObject* /*Sender*/) {
  ShowMessage(
      Shown("After merge is succeed, please unplug and plug the USB cable to the device to make the change take "
            "effect. "));
}

// Read Info: read what the headset holds about itself into the Device Info dialog.
void TForm1::ReadInfo1Click(TObject* /*Sender*/) {
  bool ok = true;
  Link.Connect();
  StatusBar1->SimpleText = UnicodeString();
  StatusBar1->SimpleText = Shown(Link.IsConnected() ? " Device connected" : "No Connection error: ");
  if (!Link.ReadDeviceName()) ok = false;

  device::KeyWords words{};  // zeroed: words the device never sent are never decoded
  std::uint16_t count = 0;
  const bool address_read = Link.ReadKey(KEY_BDADDR, BDADDR_CAPACITY, words, count);
  if (!address_read) ok = false;
  Form3->Edit1->Text = Shown(Link.DeviceName());
  device::DeviceInfo info;
  // Without four address words there is no address to show.
  if (address_read && count >= 4) device::DecodeBdAddr(words, info);
  Form3->Edit2->Text = Shown(info.NapText);
  Form3->Edit3->Text = Shown(info.UapText);
  Form3->Edit4->Text = Shown(info.LapText);

  if (Link.ReadKey(KEY_MIC_SETTINGS, MIC_SETTINGS_CAPACITY, words, count)) {
    // Only the full 31-word value holds the microphone settings.
    if (count == 31) {
      device::DecodeMicSettings(words, UserDecimalSeparator(), info);
      Form3->CheckBox1->Checked = info.PreAmp;
      Form3->Edit5->Text = Shown(info.GainText);
    }
  } else {
    ok = false;
  }
  Link.Disconnect();

  if (ok) {
    Form3->Show();
  } else {
    ShowMessage(Shown("Read device Failed.."));
  }
}
