/*
 * Builds the sample form from a layout embedded as form-description text, then reacts to its
 * buttons and menu. The constructor passes LoadLayout the text together with bindings that tie
 * each object name to a member pointer and each OnClick name to a member handler, so the pointers
 * are set only once LoadLayout returns. The handlers then write the caption, status and message
 * constants declared beside the class into those controls, where the tests look for them.
 */
#include "sample_form.h"

namespace {

// The layout fixes what the tests expect: a 479 by 215 client area, Button2 disabled with TabOrder
// 3 between Button3 and CheckBox1, a font height of -16, the status bar as one simple panel, and a
// Help menu whose items call Howto1Click and ReadInfo1Click.
constexpr LayoutText kSampleLayout{"FltkSample.dfm", R"(object SampleForm: TSampleForm
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Tarvelle FLTK sample'
  ClientHeight = 215
  ClientWidth = 479
  Color = clBtnFace
  Font.Charset = ANSI_CHARSET
  Font.Color = clWindowText
  Font.Height = -16
  Font.Name = 'Consolas'
  Font.Style = []
  FormStyle = fsStayOnTop
  Menu = MainMenu1
  Position = poScreenCenter
  PixelsPerInch = 96
  TextHeight = 19
  object Label1: TLabel
    Left = 8
    Top = 16
    Width = 369
    Height = 19
    Caption = 'Please select the file to merge(psr only)'
    Font.Charset = ANSI_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'Consolas'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Button1: TButton
    Left = 8
    Top = 114
    Width = 185
    Height = 41
    Caption = 'Connect'
    TabOrder = 0
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 199
    Top = 114
    Width = 150
    Height = 41
    Caption = 'Merge start'
    Enabled = False
    TabOrder = 3
    OnClick = Button2Click
  end
  object StatusBar1: TStatusBar
    Left = 0
    Top = 176
    Width = 479
    Height = 39
    SimplePanel = True
  end
  object Edit1: TEdit
    Left = 8
    Top = 57
    Width = 377
    Height = 35
    AutoSize = False
    TabOrder = 1
  end
  object Button3: TButton
    Left = 391
    Top = 57
    Width = 76
    Height = 35
    Caption = 'OPEN'
    TabOrder = 2
    OnClick = Button3Click
  end
  object CheckBox1: TCheckBox
    Left = 360
    Top = 126
    Width = 110
    Height = 17
    Caption = 'Pre-AMP'
    TabOrder = 4
  end
  object OpenDialog1: TOpenDialog
    Filter = '*.psr|*.psr'
  end
  object MainMenu1: TMainMenu
    object Help1: TMenuItem
      Caption = 'Help'
      object Howto1: TMenuItem
        Caption = 'How to enter merge mode'
        OnClick = Howto1Click
      end
      object ReadInfo1: TMenuItem
        Caption = 'Read Info'
        OnClick = ReadInfo1Click
      end
    end
  end
end
)"};

}  // namespace

// Names are matched as strings, so renaming an object or an OnClick handler in the layout needs
// the same change here.
TSampleForm::TSampleForm(TComponent* Owner) : TForm(Owner) {
  LoadLayout(kSampleLayout, LayoutBindings()
                                .Component("Label1", Label1)
                                .Component("Edit1", Edit1)
                                .Component("Button1", Button1)
                                .Component("Button2", Button2)
                                .Component("Button3", Button3)
                                .Component("OpenDialog1", OpenDialog1)
                                .Component("CheckBox1", CheckBox1)
                                .Component("StatusBar1", StatusBar1)
                                .Component("MainMenu1", MainMenu1)
                                .Component("Help1", Help1)
                                .Component("Howto1", Howto1)
                                .Component("ReadInfo1", ReadInfo1)
                                .Handler("Button1Click", this, &TSampleForm::Button1Click)
                                .Handler("Button2Click", this, &TSampleForm::Button2Click)
                                .Handler("Button3Click", this, &TSampleForm::Button3Click)
                                .Handler("Howto1Click", this, &TSampleForm::Howto1Click)
                                .Handler("ReadInfo1Click", this, &TSampleForm::ReadInfo1Click));
}

// Sets both the caption and the status line, so a test can check either one.
void TSampleForm::Button1Click(TObject*) {
  Label1->Caption = kConnectedCaption;
  StatusBar1->SimpleText = kMergedStatus;
}

// Button2 starts disabled, so this caption lets a test see that a click still reached it.
void TSampleForm::Button2Click(TObject*) { Label1->Caption = kDisabledClickedCaption; }

// Edit1 changes only when Execute reports true, so a cancelled dialog keeps whatever was typed.
void TSampleForm::Button3Click(TObject*) {
  if (OpenDialog1->Execute()) Edit1->Text = OpenDialog1->FileName;
}

void TSampleForm::Howto1Click(TObject*) { ShowMessage(kHowtoText); }

void TSampleForm::ReadInfo1Click(TObject*) { StatusBar1->SimpleText = kInfoStatus; }
