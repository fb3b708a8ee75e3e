#include "Sample.h"

#include "Sample.dfm.h"

TSampleForm* SampleForm = nullptr;

TSampleForm::TSampleForm(TComponent* Owner) : TForm(Owner) {
  LoadLayout(kSampleLayout, LayoutBindings()
                                .Component("Label1", Label1)
                                .Component("Edit1", Edit1)
                                .Component("Button1", Button1)
                                .Component("CheckBox1", CheckBox1)
                                .Component("StatusBar1", StatusBar1)
                                .Component("OpenDialog1", OpenDialog1)
                                .Component("MainMenu1", MainMenu1)
                                .Component("F1", F1)
                                .Component("Howto1", Howto1)
                                .Component("Exit1", Exit1)
                                .Handler("Button1Click", this, &TSampleForm::Button1Click)
                                .Handler("Howto1Click", this, &TSampleForm::Howto1Click)
                                .Handler("FormClose", this, &TSampleForm::FormClose));
}

void TSampleForm::Button1Click(TObject*) { ++button_clicks; }

void TSampleForm::Howto1Click(TObject*) { ++howto_picks; }

void TSampleForm::FormClose(TObject* Sender, TCloseAction&) {
  ++close_calls;
  close_sender = Sender;
}
