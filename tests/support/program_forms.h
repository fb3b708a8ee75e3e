// The program's two forms on the Win32 backend, made as its entry point makes
// them, for tests that look at the real windows; and their end, so that the
// next test starts with a fresh application.
#pragma once

#include <vector>

#include "Unit1.h"
#include "Unit3.h"
#include "fresh_application.h"
#include "vcl.h"
#include "win32_backend.h"

inline std::vector<TForm*> CreateProgramForms() {
  Application->Initialize();
  Application->MainFormOnTaskBar = true;
  Application->CreateForm(Form1);
  Application->CreateForm(Form3);
  return {Form1, Form3};
}

inline void ShowProgramForms(const std::vector<TForm*>& forms) {
  for (TForm* form : forms) form->Show();
  vcl::win32::ProcessMessages();
}

inline void EndProgramForms() {
  vcl::test::ResetApplication();
  vcl::win32::ProcessMessages();
  Form1 = nullptr;
  Form3 = nullptr;
}
