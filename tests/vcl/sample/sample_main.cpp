// Shows the sample form through the backend it is linked with until it is
// closed: the program the end-to-end roads drive.
#include "Sample.h"

int main() {
  Application->Initialize();
  Application->MainFormOnTaskBar = true;
  Application->CreateForm(SampleForm);
  Application->Run();
  return 0;
}
