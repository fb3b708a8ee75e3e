// A small form for driving the layer as a user would: each handler records
// what it saw, and Button1 runs whatever a test puts in on_button.
#pragma once

#include <functional>
#include <vector>

#include "vcl.h"

class TProbeForm : public TForm {
 public:
  TButton* Button1 = nullptr;
  TEdit* Edit1 = nullptr;
  TCheckBox* CheckBox1 = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  TOpenDialog* OpenDialog1 = nullptr;
  TMenuItem* Howto1 = nullptr;

  void Button1Click(TObject* Sender);
  void CheckBox1Click(TObject* Sender);
  void Howto1Click(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);

  explicit TProbeForm(TComponent* Owner);

  std::function<void()> on_button;
  TCloseAction close_action = caHide;  // what FormClose answers
  int button_clicks = 0;
  int howto_picks = 0;
  int close_calls = 0;
  std::vector<bool> checked_at_click;  // CheckBox1->Checked as each click saw it
};

extern TProbeForm* ProbeForm;
extern TProbeForm* SecondForm;
