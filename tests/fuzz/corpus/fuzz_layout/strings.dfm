object Form1: TForm1
  Caption = 'it''s '#13#10'two' +
    #128512
  object Button1: TButton
    OnClick = Button1Click
  end
end
