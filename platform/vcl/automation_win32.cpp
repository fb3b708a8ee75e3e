#include "state_file.h"

#include "windows_api.h"

#include <cstdlib>
#include <cwchar>
#include <string>

#include "ansi.h"

namespace vcl::automation {
namespace {

std::wstring Wide(const std::string& utf8) {
  const UnicodeString text = ansi::FromUtf8(utf8);
  return std::wstring(text.begin(), text.end());
}

// Two programs may share one state file: each writes a file of its own.
std::wstring NewTempPath(const std::wstring& target) {
  static unsigned long count = 0;
  return target + L".tmp." + std::to_wstring(::GetCurrentProcessId()) + L"." + std::to_wstring(++count);
}

// The longest pause between tries, in milliseconds: about a second in all.
constexpr DWORD kLongestPause = 512;

bool Move(const std::wstring& from, const std::wstring& to) {
  return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// What a file's replacement meets: a reader that holds it open without
// delete sharing, which lets go in moments; no hold now (the reader let go
// since, or what refused is no hold: one more try tells); or what lasts,
// such as a folder at the path.
enum class Hold { kHeld, kFree, kRefused };

Hold HoldOn(const std::wstring& path) {
  const HANDLE file = ::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION ? Hold::kHeld : Hold::kRefused;
  ::CloseHandle(file);
  return Hold::kFree;
}

// A reader's hold passes in moments, so the move is tried again, and only
// then: anything else that refuses it lasts, and a window that waited on it
// would stand still at every change. Windows refuses a move over a held
// file with a sharing violation or with access denied, its answer for a
// folder at the path too; the file itself tells them apart.
bool MoveIntoPlace(const std::wstring& temp, const std::wstring& target) {
  for (DWORD pause = 1;; pause *= 2) {
    if (Move(temp, target)) return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      const Hold hold = HoldOn(target);
      if (hold == Hold::kRefused) return false;
      if (hold == Hold::kFree) return Move(temp, target);
    } else if (error != ERROR_SHARING_VIOLATION) {
      return false;
    }
    if (pause > kLongestPause) return false;
    ::Sleep(pause);
  }
}

}  // namespace

// Readers see the old file or the new one, never a part: the replacing
// move is atomic on one volume. The temporary file is always a new one, and
// a write that fails removes it.
bool ReplaceStateFile(const std::string& path, const std::string& text) {
  const std::wstring target = Wide(path);
  const std::wstring temp = NewTempPath(target);
  const HANDLE file =
      ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool complete =
      ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
  const bool closed = ::CloseHandle(file) != 0;
  if (complete && closed && MoveIntoPlace(temp, target)) return true;
  ::DeleteFileW(temp.c_str());
  return false;
}

// UTF-8, whatever the ANSI code page: the wide environment has the whole name.
std::string StateFilePath() {
  const wchar_t* path = ::_wgetenv(L"VCL_STATE_FILE");
  if (path == nullptr) return std::string();
  return ansi::ToUtf8(UnicodeString(path, path + std::wcslen(path)));
}

}  // namespace vcl::automation
