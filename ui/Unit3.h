// The Device Info dialog: what Read Info found on the headset.
#pragma once

#include "vcl.h"

class TForm3 : public TForm {
 public:  // components, in the order the layout binds them
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TEdit* Edit1 = nullptr;
  TEdit* Edit2 = nullptr;
  TButton* Button1 = nullptr;
  TEdit* Edit3 = nullptr;
  TEdit* Edit4 = nullptr;
  TLabel* Label3 = nullptr;
  TEdit* Edit5 = nullptr;
  TCheckBox* CheckBox1 = nullptr;
  // Hidden: the names that screen readers speak for the address's second and
  // third boxes, which have no label of their own on the screen.
  TLabel* Label4 = nullptr;
  TLabel* Label5 = nullptr;

  void Button1Click(TObject* Sender);

  explicit TForm3(TComponent* Owner);
};

extern TForm3* Form3;
