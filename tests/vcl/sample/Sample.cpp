/*
 * Builds the sample form from kSampleLayout. The constructor binds twelve component fields and six
 * handlers by name. Each handler then leaves a visible trace: a counter, the recorded sender or
 * checkbox state, or captions and texts from Sample.h that tests look for.
 */
#include "Sample.h"

#include "Sample.dfm.h"

TSampleForm* SampleForm = nullptr;

TSampleForm::TSampleForm(TComponent* Owner) : TForm(Owner) {
  LoadLayout(kSampleLayout, LayoutBindings()
                                .Component("Label1", Label1)
                                .Component("Edit1", Edit1)
                                .Component("Button1", Button1)
                                .Component("Button2", Button2)
                                .Component("Button3", Button3)
                                .Component("CheckBox1", CheckBox1)
                                .Component("StatusBar1", StatusBar1)
                                .Component("OpenDialog1", OpenDialog1)
                                .Component("MainMenu1", MainMenu1)
                                .Component("F1", F1)
                                .Component("Howto1", Howto1)
                                .Component("Exit1", Exit1)
                                .Handler("Button1Click", this, &TSampleForm::Button1Click)
                                .Handler("Button2Click", this, &TSampleForm::Button2Click)
                                .Handler("Button3Click", this, &TSampleForm::Button3Click)
                                .Handler("CheckBox1Click", this, &TSampleForm::CheckBox1Click)
                                .Handler("Howto1Click", this, &TSampleForm::Howto1Click)
                                .Handler("FormClose", this, &TSampleForm::FormClose));
}

// Sets the label and status texts before on_button runs, so the callback sees the connected state.
void TSampleForm::Button1Click(TObject*) {
  ++button_clicks;
  Label1->Caption = kConnectedCaption;
  StatusBar1->SimpleText = kMergedStatus;
  if (on_button) on_button();
}

// Button2 is disabled: a caption the roads can see if a click gets through.
void TSampleForm::Button2Click(TObject*) { Label1->Caption = kDisabledClickedCaption; }

// Edit1 changes only when Execute returns true; a cancelled dialog leaves its text as it was.
void TSampleForm::Button3Click(TObject*) {
  if (OpenDialog1->Execute()) Edit1->Text = OpenDialog1->FileName;
}

void TSampleForm::CheckBox1Click(TObject*) { checked_at_click.push_back(CheckBox1->Checked); }

// Counts the pick first, then shows kHowtoText as a message.
void TSampleForm::Howto1Click(TObject*) {
  ++howto_picks;
  ShowMessage(kHowtoText);
}

// Records the sender and answers with close_action, caHide unless a test changes it.
void TSampleForm::FormClose(TObject* Sender, TCloseAction& Action) {
  ++close_calls;
  close_sender = Sender;
  Action = close_action;
}
