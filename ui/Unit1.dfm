object Form1: TForm1
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Tarvelle v0.3 For HS8/ROM'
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
  OnClose = FormClose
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
    FocusControl = Edit1
  end
  object Button1: TButton
    Left = 8
    Top = 114
    Width = 185
    Height = 41
    Caption = 'Connect'
    Enabled = False
    TabOrder = 0
    OnClick = Button1Click
  end
  object StatusBar1: TStatusBar
    Left = 0
    Top = 176
    Width = 479
    Height = 39
    Panels = <>
    ParentFont = False
    SimplePanel = True
  end
  object Button2: TButton
    Left = 391
    Top = 57
    Width = 76
    Height = 35
    Caption = 'OPEN'
    TabOrder = 1
    OnClick = Button2Click
  end
  object Edit1: TEdit
    Left = 8
    Top = 57
    Width = 377
    Height = 35
    AutoSize = False
    TabOrder = 2
  end
  object Button3: TButton
    Left = 199
    Top = 114
    Width = 186
    Height = 41
    Caption = 'Merge start'
    Enabled = False
    TabOrder = 3
    OnClick = Button3Click
  end
  object OpenDialog1: TOpenDialog
    Filter = '*.psr|*.psr'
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
      object ReadInfo1: TMenuItem
        Caption = 'Read Info'
        OnClick = ReadInfo1Click
      end
      object Postmergereset1: TMenuItem
        Caption = 'Post-merge reset'
        OnClick = Postmergereset1Click
      end
      object Exit1: TMenuItem
        Caption = 'Exit'
        OnClick = Exit1Click
      end
    end
  end
end
