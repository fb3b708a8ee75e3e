// The entry point: the main window and the Device Info dialog, then the message loop.
#include "Unit1.h"
#include "Unit3.h"
#include "vcl.h"

int main() {
  try {
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(Form1);
    Application->CreateForm(Form3);
    Application->Run();
  } catch (Exception& exception) {
    Application->ShowException(&exception);
  } catch (...) {
    // Whatever else escaped is shown as an error without a message.
    try {
      throw Exception(UnicodeString());
    } catch (Exception& exception) {
      Application->ShowException(&exception);
    }
  }
  return 0;
}
