#include "dialogs.h"

#include <algorithm>
#include <string>

#include "frame.h"

namespace vcl::win32 {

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
  if (!::GetOpenFileNameW(&request)) return std::nullopt;
  return FromWide(file.c_str());
}

}  // namespace vcl::win32
