// The system's Open dialog from comdlg32.dll, loaded when it is first asked
// for: linked, the library and those it pulls in would load at every
// start of a program that may never open a file.
#pragma once

#include <stdexcept>

#include "win32_api.h"

namespace vcl::win32 {

// GetOpenFileNameW's result; throws when the system's library or the
// function is missing, which no dialog can then tell the user.
inline BOOL RunOpenFileDialog(OPENFILENAMEW& request) {
  using GetOpenFileNameFunction = BOOL(WINAPI*)(OPENFILENAMEW*);
  static const GetOpenFileNameFunction get_open_file_name = [] {
    const HMODULE library = ::LoadLibraryW(L"comdlg32.dll");
    const FARPROC found = library != nullptr ? ::GetProcAddress(library, "GetOpenFileNameW") : nullptr;
    return reinterpret_cast<GetOpenFileNameFunction>(reinterpret_cast<void*>(found));
  }();
  if (get_open_file_name == nullptr) {
    throw std::runtime_error("cannot show the Open dialog: comdlg32.dll or its GetOpenFileNameW is missing");
  }
  return get_open_file_name(&request);
}

}  // namespace vcl::win32
