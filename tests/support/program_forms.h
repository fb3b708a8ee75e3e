// The program's two forms, made as its entry point makes them, and their
// end, so that the next test starts with a fresh application.
#pragma once

#include <vector>

#include "Unit1.h"
#include "Unit3.h"
#include "fresh_application.h"
#include "vcl.h"

namespace tarvelle::test {

inline std::vector<TForm*> CreateProgramForms() {
  Application->Initialize();
  Application->MainFormOnTaskBar = true;
  Application->CreateForm(Form1);
  Application->CreateForm(Form3);
  return {Form1, Form3};
}

inline void EndProgramForms() {
  ResetApplication();
  Form1 = nullptr;
  Form3 = nullptr;
}

}  // namespace tarvelle::test
