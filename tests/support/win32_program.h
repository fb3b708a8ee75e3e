// The program's forms on the Win32 backend, for tests that look at the real
// windows: the windows exist once their messages are handled.
#pragma once

#include <vector>

#include "program_forms.h"
#include "win32_backend.h"

namespace tarvelle::test {

inline void ShowProgramForms(const std::vector<TForm*>& forms) {
  for (TForm* form : forms) form->Show();
  vcl::win32::ProcessMessages();
}

inline void EndWin32ProgramForms() {
  EndProgramForms();
  vcl::win32::ProcessMessages();
}

}  // namespace tarvelle::test
