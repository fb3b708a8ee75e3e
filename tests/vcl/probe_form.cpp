/*
 * Builds the probe form from an embedded layout. The constructor reads kProbeLayout, fills six
 * component fields and connects four handlers by name. Each handler then only counts or records
 * what it saw, so tests can drive the form and read the fields afterwards. The ProbeForm and
 * SecondForm globals start null for tests to fill.
 */
#include "probe_form.h"

TProbeForm* ProbeForm = nullptr;
TProbeForm* SecondForm = nullptr;

namespace {

// MainMenu1 and F1 are not bound to fields. The form reaches the menu through Menu = MainMenu1,
// which names an object written later in the text.
constexpr LayoutText kProbeLayout{"Probe.dfm", R"(object ProbeForm: TProbeForm
  Left = 100
  Top = 50
  Caption = 'Probe'
  ClientWidth = 300
  ClientHeight = 200
  Menu = MainMenu1
  OnClose = FormClose
  object Button1: TButton
    Left = 10
    Top = 20
    Width = 80
    Height = 25
    Caption = 'Go'
    OnClick = Button1Click
  end
  object Edit1: TEdit
    Left = 10
    Top = 60
    Width = 200
    Height = 24
  end
  object CheckBox1: TCheckBox
    Left = 10
    Top = 100
    Width = 120
    Height = 17
    Caption = 'Option'
    OnClick = CheckBox1Click
  end
  object StatusBar1: TStatusBar
    Left = 0
    Top = 180
    Width = 300
    Height = 20
    SimplePanel = True
  end
  object OpenDialog1: TOpenDialog
    Filter = '*.psr|*.psr'
  end
  object MainMenu1: TMainMenu
    object F1: TMenuItem
      Caption = 'Help'
      object Howto1: TMenuItem
        Caption = 'How'
        OnClick = Howto1Click
      end
    end
  end
end
)"};

}  // namespace

TProbeForm::TProbeForm(TComponent* Owner) : TForm(Owner) {
  LoadLayout(kProbeLayout, LayoutBindings()
                               .Component("Button1", Button1)
                               .Component("Edit1", Edit1)
                               .Component("CheckBox1", CheckBox1)
                               .Component("StatusBar1", StatusBar1)
                               .Component("OpenDialog1", OpenDialog1)
                               .Component("Howto1", Howto1)
                               .Handler("Button1Click", this, &TProbeForm::Button1Click)
                               .Handler("CheckBox1Click", this, &TProbeForm::CheckBox1Click)
                               .Handler("Howto1Click", this, &TProbeForm::Howto1Click)
                               .Handler("FormClose", this, &TProbeForm::FormClose));
}

// on_button runs after the count, so it sees this click already counted.
void TProbeForm::Button1Click(TObject*) {
  ++button_clicks;
  if (on_button) on_button();
}

void TProbeForm::CheckBox1Click(TObject*) { checked_at_click.push_back(CheckBox1->Checked); }

void TProbeForm::Howto1Click(TObject*) { ++howto_picks; }

// Answers with whatever the test put in close_action, caHide unless changed.
void TProbeForm::FormClose(TObject*, TCloseAction& Action) {
  ++close_calls;
  Action = close_action;
}
