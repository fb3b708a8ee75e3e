// The program on the headless backend as a user finds it: the main window
// shown, from a fresh application and a driver that remembers nothing.
#pragma once

#include "headless_reset.h"
#include "program_forms.h"

namespace tarvelle::test {

inline void StartHeadlessProgram() {
  ResetHeadless();
  CreateProgramForms();
  Form1->Show();
}

inline void EndHeadlessProgram() {
  EndProgramForms();
  vcl::headless::Forget();
}

}  // namespace tarvelle::test
