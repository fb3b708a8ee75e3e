object SampleForm: TSampleForm
  Left = 12
  Top = 34
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Sample'
  ClientHeight = 215
  ClientWidth = 479
  Color = clWindow
  Font.Charset = ANSI_CHARSET
  Font.Color = clWindowText
  Font.Height = -16
  Font.Name = 'Consolas'
  Font.Style = []
  FormStyle = fsStayOnTop
  Menu = MainMenu1
  Position = poScreenCenter
  Visible = True
  OnClose = FormClose
  PixelsPerInch = 120
  TextHeight = 19
  object Label1: TLabel
    Left = 8
    Top = 16
    Width = 369
    Height = 19
    Caption = 'Please select ' +
      'the file'
    Font.Charset = ANSI_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = 'Consolas'
    Font.Style = [fsBold, fsItalic]
    ParentFont = False
  end
  object Edit1: TEdit
    Left = 8
    Top = 57
    Width = 377
    Height = 35
    AutoSize = False
    TabOrder = 2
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
    TabOrder = 4
    OnClick = Button2Click
  end
  object Button3: TButton
    Left = 391
    Top = 57
    Width = 76
    Height = 35
    Caption = 'OPEN'
    TabOrder = 3
    OnClick = Button3Click
  end
  object CheckBox1: TCheckBox
    Left = 360
    Top = 126
    Width = 110
    Height = 17
    Caption = 'Pre-AMP '
    Checked = True
    TabOrder = 6
    OnClick = CheckBox1Click
  end
  object StatusBar1: TStatusBar
    Left = 0
    Top = 176
    Width = 479
    Height = 39
    Panels = <>
    SimplePanel = True
  end
  object OpenDialog1: TOpenDialog
    Filter = '*.psr|*.psr'
    Title = 'Select the file'
    Left = 400
    Top = 112
  end
  object MainMenu1: TMainMenu
    Left = 432
    Top = 112
    object F1: TMenuItem
      Caption = 'Help'
      object Howto1: TMenuItem
        Caption = 'How to enter merge mode'
        OnClick = Howto1Click
      end
      object Exit1: TMenuItem
        Caption = 'Exit'
        Enabled = False
      end
    end
  end
end
