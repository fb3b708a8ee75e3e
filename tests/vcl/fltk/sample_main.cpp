// Shows the sample form through the FLTK backend until it is closed.
#include "sample_form.h"

namespace {
TSampleForm* SampleForm = nullptr;
}

int main() {
  Application->Initialize();
  Application->MainFormOnTaskBar = true;
  Application->CreateForm(SampleForm);
  Application->Run();
  return 0;
}
