object Form1: TForm1
  Caption = 'abc
  Left = 99999999999
