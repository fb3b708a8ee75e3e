// The sample form of the window-layer tests: a layout that uses every
// property the shipped forms use, with handlers that count what reached them.
#pragma once

#include "vcl.h"

class TSampleForm : public TForm {
 public:
  TLabel* Label1 = nullptr;
  TEdit* Edit1 = nullptr;
  TButton* Button1 = nullptr;
  TCheckBox* CheckBox1 = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMenuItem* F1 = nullptr;
  TMenuItem* Howto1 = nullptr;
  TMenuItem* Exit1 = nullptr;

  void Button1Click(TObject* Sender);
  void Howto1Click(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);

  explicit TSampleForm(TComponent* Owner);

  int button_clicks = 0;
  int howto_picks = 0;
  int close_calls = 0;
  TObject* close_sender = nullptr;  // as the last FormClose saw it
};

extern TSampleForm* SampleForm;
