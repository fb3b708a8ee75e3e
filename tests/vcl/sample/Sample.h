// The sample form of the window-layer tests, on every backend: a layout that
// uses every property the shipped forms use, with handlers that record what
// reached them and leave texts behind for the end-to-end roads to read.
#pragma once

#include <functional>
#include <vector>

#include "vcl.h"

class TSampleForm : public TForm {
 public:
  TLabel* Label1 = nullptr;
  TEdit* Edit1 = nullptr;
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  TButton* Button3 = nullptr;
  TCheckBox* CheckBox1 = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* F1 = nullptr;
  TMenuItem* Howto1 = nullptr;
  TMenuItem* Exit1 = nullptr;

  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void Button3Click(TObject* Sender);
  void CheckBox1Click(TObject* Sender);
  void Howto1Click(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);

  explicit TSampleForm(TComponent* Owner);

  std::function<void()> on_button;     // what Button1Click runs last
  TCloseAction close_action = caHide;  // what FormClose answers
  int button_clicks = 0;
  int howto_picks = 0;
  int close_calls = 0;
  TObject* close_sender = nullptr;     // as the last FormClose saw it
  std::vector<bool> checked_at_click;  // CheckBox1->Checked as each click saw it
};

extern TSampleForm* SampleForm;

// What the handlers leave behind, for the tests to look for.
inline constexpr char16_t kConnectedCaption[] = u"Connected to the headset";
inline constexpr char16_t kDisabledClickedCaption[] = u"The disabled button was clicked";
inline constexpr char16_t kMergedStatus[] = u" Merge succeed\uFF01";
// As long as the application's help text.
inline constexpr char16_t kHowtoText[] =
    u"Hold the power button and the volume-up button together for five seconds, until the light "
    u"flashes blue and red. The headset is then in merge mode.";
