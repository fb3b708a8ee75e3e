#include "dialogs.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "frame.h"

namespace vcl::win32 {
namespace {

// comdlg32.dll is loaded when the Open dialog is first asked for: linked, it
// and the libraries it pulls in would load at every start of a program that
// may never open a file. Throws when the library or the function is missing,
// which no dialog can then tell the user.
BOOL GetOpenFileNameAtFirstUse(OPENFILENAMEW& request) {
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

}  // namespace

void RunMessageBox(HWND owner, const UnicodeString& title, const UnicodeString& text) {
  ::MessageBoxW(owner, Wide(text).c_str(), Wide(title).c_str(), MB_OK | (owner == nullptr ? MB_TASKMODAL : 0));
}

std::optional<UnicodeString> RunOpenDialog(HWND owner, const TOpenDialog& dialog) {
  const std::wstring filter = FilterList(dialog.Filter);
  const std::wstring title = Wide(dialog.Title);
  std::wstring file(32768, L'\0');
  if (dialog.FileName.size() < file.size()) std::copy(dialog.FileName.begin(), dialog.FileName.end(), file.begin());
  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = owner;
  request.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  request.nFilterIndex = 1;
  request.lpstrFile = file.data();
  request.nMaxFile = static_cast<DWORD>(file.size());
  request.lpstrTitle = title.empty() ? nullptr : title.c_str();
  // The window library's default options: no read-only box, resizable. A
  // typed name is taken as it is, whether or not such a file exists.
  request.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
  if (!GetOpenFileNameAtFirstUse(request)) return std::nullopt;
  return FromWide(file.c_str());
}

}  // namespace vcl::win32
