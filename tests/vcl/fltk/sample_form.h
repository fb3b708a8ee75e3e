// The sample form the FLTK tests show: a button whose handler changes the
// label and the status line, a disabled button, an edit box that OPEN fills
// from the open dialog, a check box, a status bar and a Help menu.
#pragma once

#include "vcl.h"

class TSampleForm : public TForm {
 public:
  TLabel* Label1 = nullptr;
  TEdit* Edit1 = nullptr;
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  TButton* Button3 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TCheckBox* CheckBox1 = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* Help1 = nullptr;
  TMenuItem* Howto1 = nullptr;
  TMenuItem* ReadInfo1 = nullptr;

  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Button3Click(TObject* Sender);
  void Howto1Click(TObject* Sender);
  void ReadInfo1Click(TObject* Sender);

  explicit TSampleForm(TComponent* Owner);
};

// What the handlers leave behind, for the tests to look for.
inline constexpr char16_t kConnectedCaption[] = u"Connected to the headset";
inline constexpr char16_t kDisabledClickedCaption[] = u"The disabled button was clicked";
inline constexpr char16_t kMergedStatus[] = u" Merge succeed\uFF01";
inline constexpr char16_t kInfoStatus[] = u" Read Info: HS8 v1.2";
// As long as the application's help text.
inline constexpr char16_t kHowtoText[] =
    u"Hold the power button and the volume-up button together for five seconds, until the light "
    u"flashes blue and red. The headset is then in merge mode.";
