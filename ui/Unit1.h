// The main window: choose a .psr file, connect, merge it into the headset.
#pragma once

#include "ansi.h"
#include "device_link.h"
#include "vcl.h"

class TForm1 : public TForm {
 public:  // components, in the order the layout binds them
  TButton* Button1 = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TButton* Button2 = nullptr;
  TEdit* Edit1 = nullptr;
  TButton* Button3 = nullptr;
  TLabel* Label1 = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* F1 = nullptr;
  TMenuItem* Exit1 = nullptr;
  TMenuItem* Howto1 = nullptr;
  TMenuItem* ReadInfo1 = nullptr;
  TMenuItem* Postmergereset1 = nullptr;

  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Button3Click(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  void Exit1Click(TObject* Sender);
  void Howto1Click(TObject* Sender);
  void ReadInfo1Click(TObject* Sender);
  void Postmergereset1Click(TObject* Sender);

  explicit TForm1(TComponent* Owner);

  // The full path of the file last accepted in the open dialog.
  AnsiString FilePath;
  // The one link to the device, for the window's whole life.
  device::DeviceLink Link;
};

extern TForm1* Form1;
