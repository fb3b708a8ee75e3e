/*
 * Builds the Device Info window from its stored layout and hooks up its close button. The main
 * window's Read Info fills its boxes and check box, then shows it.
 */
#include "Unit3.h"

#include "Unit3.dfm.h"

// The main window's Read Info writes through this pointer, so it must point at a created form
// before Read Info runs.
TForm3* Form3 = nullptr;

TForm3::TForm3(TComponent* Owner) : TForm(Owner) {
  // Each string names an entry in kUnit3Layout and pairs it with the field or handler of the same
  // name.
  LoadLayout(kUnit3Layout, LayoutBindings()
                               .Component("Label1", Label1)
                               .Component("Label2", Label2)
                               .Component("Edit1", Edit1)
                               .Component("Edit2", Edit2)
                               .Component("Button1", Button1)
                               .Component("Edit3", Edit3)
                               .Component("Edit4", Edit4)
                               .Component("Label3", Label3)
                               .Component("Edit5", Edit5)
                               .Component("CheckBox1", CheckBox1)
                               .Component("Label4", Label4)
                               .Component("Label5", Label5)
                               .Handler("Button1Click", this, &TForm3::Button1Click));
}

// Closing this secondary window hides it; what it shows stays for next time.
void TForm3::Button1Click(TObject* /*Sender*/) { Close(); }
