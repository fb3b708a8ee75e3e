object Form3: TForm3
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  BorderStyle = bsSingle
  Caption = 'Device Info'
  ClientHeight = 233
  ClientWidth = 425
  Color = clBtnFace
  Font.Charset = ANSI_CHARSET
  Font.Color = clWindowText
  Font.Height = -16
  Font.Name = 'Consolas'
  Font.Style = []
  Position = poScreenCenter
  Visible = False
  PixelsPerInch = 96
  TextHeight = 19
  object Label1: TLabel
    Left = 24
    Top = 24
    Width = 108
    Height = 19
    Caption = 'Device Name '
    FocusControl = Edit1
  end
  object Label2: TLabel
    Left = 24
    Top = 73
    Width = 63
    Height = 19
    Caption = 'BD Addr'
    FocusControl = Edit2
  end
  object Label3: TLabel
    Left = 24
    Top = 137
    Width = 72
    Height = 19
    Caption = 'Mic GAIN'
    FocusControl = Edit5
  end
  object Label4: TLabel
    Left = 207
    Top = 73
    Width = 99
    Height = 19
    Caption = 'BD Addr UAP'
    FocusControl = Edit3
    Visible = False
  end
  object Label5: TLabel
    Left = 276
    Top = 73
    Width = 99
    Height = 19
    Caption = 'BD Addr LAP'
    FocusControl = Edit4
    Visible = False
  end
  object Edit1: TEdit
    Left = 138
    Top = 21
    Width = 255
    Height = 27
    TabOrder = 0
  end
  object Edit2: TEdit
    Left = 138
    Top = 70
    Width = 63
    Height = 27
    TabOrder = 1
  end
  object Button1: TButton
    Left = 24
    Top = 176
    Width = 75
    Height = 25
    Caption = 'OK'
    TabOrder = 2
    OnClick = Button1Click
  end
  object Edit3: TEdit
    Left = 207
    Top = 70
    Width = 63
    Height = 27
    TabOrder = 3
  end
  object Edit4: TEdit
    Left = 276
    Top = 70
    Width = 117
    Height = 27
    TabOrder = 4
  end
  object Edit5: TEdit
    Left = 138
    Top = 134
    Width = 95
    Height = 27
    TabOrder = 5
  end
  object CheckBox1: TCheckBox
    Left = 256
    Top = 139
    Width = 97
    Height = 17
    Caption = 'Pre-AMP '
    Enabled = False
    TabOrder = 6
  end
end
